#include "presentation/screens/auth/delete_account_flow.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "data/refusal.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/export_saved_notice.h"
#include "presentation/widgets/common/pin_prompt.h"

#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"

#include <QLabel>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Choice
{
    QString label;
    QVariant result;
    bool raised = false;
    bool danger = false;
};

// A dialog with a text and its buttons; answers the pressed button's result, or nothing.
QCoro::Task<QVariant> ask(const QString &title, const QString &text, const QList<Choice> &choices,
                          bool dismissible = true)
{
    auto *card = new DialogCard(title);
    card->setObjectName(u"deleteAccountDialog"_s);
    auto *body = new QLabel(text);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setProperty("textStyle", "dialogContent");
    card->addContent(body);
    for (const Choice &choice : choices) {
        QPushButton *button =
            choice.raised ? card->addRaisedAction(choice.label) : card->addTextAction(choice.label);
        if (choice.danger)
            button->setStyleSheet(
                u"QPushButton#dialogRaisedAction { min-height: 40px; padding: 0 20px;"
                " %1 background: %2; color: %3; }"_s.arg(AppStyle::font(TextSize::body, TextWeight::medium),
                                                         AppTheme::error().name(), AppTheme::white().name()));
        QObject::connect(button, &QPushButton::clicked, button,
                         [button, result = choice.result] { kit::Overlay::close(button, result); });
    }
    kit::DialogOptions options;
    options.dismissible = dismissible;
    co_return co_await kit::Overlay::instance().dialog(card, options);
}

bool isTrue(const QVariant &answer)
{
    return answer.metaType() == QMetaType::fromType<bool>() && answer.toBool();
}

// The warning: whether the person goes on.
QCoro::Task<bool> goesOnAfterWarning(const AppLocalizations &l)
{
    const QVariant goOn =
        co_await ask(Texts::deleteAccount(l), Texts::deletionArchiveNotice(l),
                     {{Texts::cancel(l), false}, {Texts::continueAction(l), true, true, true}});
    co_return isTrue(goOn);
}

// The PIN, asked over the screen that is shown; none when nothing was typed.
QCoro::Task<std::optional<QString>> askPin(const AppLocalizations &l)
{
    const QWidget *screen = kit::Router::instance().currentScreen();
    if (!screen)
        co_return std::nullopt;
    const std::optional<QString> typed = co_await PinPrompt::show(screen, Texts::enterCodeToContinue(l));
    if (!typed || typed->trimmed().isEmpty())
        co_return std::nullopt;
    co_return typed->trimmed();
}

// The PIN checked before anything is offered; a wrong one, or no answer, is said.
QCoro::Task<bool> pinVerified(QPointer<Session> session, QString pin, const AppLocalizations &l)
{
    bool verified = false;
    try {
        verified = co_await Session::of(session).verifyPin(pin);
    } catch (...) {
        AppSnackbar::error(Texts::verificationImpossible(l));
        co_return false;
    }
    if (!verified)
        AppSnackbar::error(Texts::wrongPin(l));
    co_return verified;
}

// The offer to download the data first; a failed export does not stop the deletion.
QCoro::Task<> offerExport(QPointer<Session> session, const AppLocalizations &l)
{
    const QVariant download = co_await ask(Texts::downloadYourData(l), Texts::downloadDataBeforeDeletion(l),
                                           {{Texts::skip(l), false}, {Texts::download(l), true, true}});
    if (!isTrue(download))
        co_return;
    std::optional<ExportedFile> exported;
    try {
        exported = co_await Session::of(session).exportData();
    } catch (...) {
        AppSnackbar::error(Texts::exportFailed(l));
    }
    // Said before the account goes: the file stays where it was saved.
    if (exported && !exported->shared)
        co_await showExportSaved(exported->path);
}

QString refusalText(Refusal refusal, const AppLocalizations &l)
{
    switch (refusal) {
    case Refusal::PinIncorrect:
        return Texts::wrongPin(l);
    case Refusal::HasDebt:
        return Texts::blockedByUnpaidDebt(l);
    case Refusal::HasPendingOrders:
        return Texts::blockedByOpenOrders(l);
    default:
        return Texts::operationImpossible(l);
    }
}

// The request, once a withdrawal under way has settled; the backend checks the PIN again. Whether
// the deletion is scheduled; a refusal or a failure is said.
QCoro::Task<bool> deletionScheduled(QPointer<Session> session, QString pin, const AppLocalizations &l)
{
    if (AuthController *auth = kit::Registry::instance().find<AuthController>())
        co_await auth->deletionWithdrawalSettled();
    std::optional<Refusal> refusal;
    try {
        refusal = co_await Session::of(session).requestAccountDeletion(pin);
    } catch (...) {
        AppSnackbar::error(Texts::operationImpossible(l));
        co_return false;
    }
    if (refusal)
        AppSnackbar::error(refusalText(*refusal, l));
    co_return !refusal;
}

// Said once, then signed out.
QCoro::Task<> sayScheduledAndSignOut(const AppLocalizations &l)
{
    co_await ask(Texts::deletionScheduled(l), Texts::deletionScheduledNotice(l), {{Texts::ok(l), true, true}},
                 false);
    if (AuthController *auth = kit::Registry::instance().find<AuthController>()) {
        try {
            co_await auth->logout();
        } catch (...) {
            // The flow raises nothing; the session is dropped locally by the logout itself.
        }
    }
}

} // namespace

QCoro::Task<> DeleteAccountFlow::start(Session &session)
{
    return run(&session);
}

QCoro::Task<> DeleteAccountFlow::run(QPointer<Session> session)
{
    const AppLocalizations &l = AppLocalizations::current();
    if (!co_await goesOnAfterWarning(l))
        co_return;
    const std::optional<QString> pin = co_await askPin(l);
    if (!pin || !co_await pinVerified(session, *pin, l))
        co_return;
    co_await offerExport(session, l);
    if (co_await deletionScheduled(session, *pin, l))
        co_await sayScheduledAndSignOut(l);
}
