#include "presentation/screens/auth/delete_account_flow.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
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

} // namespace

QCoro::Task<> DeleteAccountFlow::start(Session &session)
{
    return run(&session);
}

QCoro::Task<> DeleteAccountFlow::run(QPointer<Session> session)
{
    const AppLocalizations &l = AppLocalizations::current();
    const QString cancel = Texts::cancel(l);

    // 1. The warning.
    const QVariant goOn = co_await ask(Texts::deleteAccount(l), Texts::deletionArchiveNotice(l),
                                       {{cancel, false}, {Texts::continueAction(l), true, true, true}});
    if (!isTrue(goOn))
        co_return;

    // 2. The PIN, asked over the screen that is shown.
    const QWidget *screen = kit::Router::instance().currentScreen();
    if (!screen)
        co_return;
    const std::optional<QString> typed = co_await PinPrompt::show(screen, Texts::enterCodeToContinue(l));
    if (!typed || typed->trimmed().isEmpty())
        co_return;
    const QString pin = typed->trimmed();

    // 3. The PIN check, before anything is offered.
    bool verified = false;
    try {
        verified = co_await Session::of(session).verifyPin(pin);
    } catch (...) {
        AppSnackbar::error(Texts::verificationImpossible(l));
        co_return;
    }
    if (!verified) {
        AppSnackbar::error(Texts::wrongPin(l));
        co_return;
    }

    // 4. The export offer; a failed export does not stop the deletion.
    const QVariant download = co_await ask(Texts::downloadYourData(l), Texts::downloadDataBeforeDeletion(l),
                                           {{Texts::skip(l), false}, {Texts::download(l), true, true}});
    if (isTrue(download)) {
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

    // 5. The request; the backend checks the PIN again.
    if (AuthController *auth = kit::Registry::instance().find<AuthController>())
        co_await auth->deletionWithdrawalSettled();
    const QString impossible = Texts::operationImpossible(l);
    std::optional<Refusal> refusal;
    try {
        refusal = co_await Session::of(session).requestAccountDeletion(pin);
    } catch (...) {
        AppSnackbar::error(impossible);
        co_return;
    }
    if (refusal) {
        if (*refusal == Refusal::PinIncorrect)
            AppSnackbar::error(Texts::wrongPin(l));
        else if (*refusal == Refusal::HasDebt)
            AppSnackbar::error(Texts::blockedByUnpaidDebt(l));
        else if (*refusal == Refusal::HasPendingOrders)
            AppSnackbar::error(Texts::blockedByOpenOrders(l));
        else
            AppSnackbar::error(impossible);
        co_return;
    }

    // 6. Scheduled: said once, then signed out.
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
