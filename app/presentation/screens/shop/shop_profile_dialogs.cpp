/*
 * Builds small modal dialogs and turns the way each one closes into a typed answer. A button
 * closes the overlay with a QVariant, the awaiting coroutine receives it and converts it for the
 * caller. A dialog closed without a button's value gives an invalid variant, which is read as the
 * cancelling answer. The helpers at the top share the look of the body text and the closing of the
 * buttons.
 */
#include "presentation/screens/shop/shop_profile_dialogs.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/language_dialog.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

void paintDanger(QPushButton *button)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(AppTheme::error().name()));
}

QLabel *bodyText(const QString &text)
{
    auto *body = new QLabel(text);
    // Shown literally, so markup in a text passed to confirm is not interpreted.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setProperty("textStyle", "dialogContent");
    return body;
}

// Adds a button that closes the dialog with a fixed result. The button is returned so that the
// caller can style it.
QPushButton *closingAction(DialogCard *card, const QString &label, const QVariant &result)
{
    QPushButton *button = card->addTextAction(label);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, result] { kit::Overlay::close(button, result); });
    return button;
}

} // namespace

QCoro::Task<std::optional<QString>> ShopProfileDialogs::chooseLanguage()
{
    return LanguageDialog::choose();
}

QCoro::Task<ShopProfileDialogs::StaffPinAction> ShopProfileDialogs::manageStaffPin(bool hasStaffPin)
{
    auto *card = new DialogCard(Texts::employeeCode());
    card->setObjectName(QStringLiteral("staffPinDialog"));
    card->addContent(bodyText(Texts::employeeCodeExplanation()));
    // The enum travels through the QVariant as an int and is cast back once the dialog has
    // answered.
    closingAction(card, Texts::cancel(), int(StaffPinAction::None));
    if (hasStaffPin)
        paintDanger(closingAction(card, Texts::disable(), int(StaffPinAction::Disable)));
    closingAction(card, hasStaffPin ? Texts::changeCode() : Texts::createCode(), int(StaffPinAction::Set));
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    co_return answer.isValid() ? StaffPinAction(answer.toInt()) : StaffPinAction::None;
}

QCoro::Task<std::optional<QString>> ShopProfileDialogs::askNewStaffPin()
{
    const QString title = Texts::newEmployeeCode();
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("newStaffPinDialog"));
    KvTextFieldOptions options;
    options.hint = title;
    options.keyboardType = KvKeyboardType::number;
    options.maxLength = 6;
    options.textDirection = Qt::LeftToRight;
    auto *field = new KvTextField(QString(), options);
    field->setObjectName(QStringLiteral("newStaffPinField"));
    field->lineEdit()->setEchoMode(QLineEdit::Password);
    field->lineEdit()->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    card->addContent(field);
    // Cancelling sends an invalid variant, the same as no answer, and both become an empty
    // optional below.
    closingAction(card, Texts::cancel(), QVariant());
    // Not a closingAction: this button closes the dialog only when the code passes the check.
    QPushButton *save = card->addTextAction(Texts::save());
    QObject::connect(save, &QPushButton::clicked, save, [save, field] {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        const QString code = field->text().trimmed();
        // Spaces around the code are dropped first. "12345" leaves the dialog open, while "012345"
        // is accepted and keeps its leading zero because it stays a string.
        if (sixDigits.match(code).hasMatch())
            kit::Overlay::close(save, code);
    });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    if (!answer.isValid() || answer.toString().isEmpty())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> ShopProfileDialogs::confirm(QString title, QString text, QString confirmLabel)
{
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("profileConfirmDialog"));
    card->addContent(bodyText(text));
    closingAction(card, Texts::cancel(), false);
    paintDanger(closingAction(card, confirmLabel, true));
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // An invalid variant converts to false, so a dismissal counts as a refusal.
    co_return answer.toBool();
}
