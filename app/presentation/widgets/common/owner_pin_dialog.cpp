/*
 * Asks for a code in an overlay dialog and returns its digits, or nothing when the dialog closes
 * without an answer. A completed field closes it at once, confirm closes it only with a code of
 * full length, and cancel closes it without a value. Whatever is passed to close becomes the
 * answer awaited at the end.
 */
#include "presentation/widgets/common/owner_pin_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/pin_code_field.h"

#include <kit/overlay.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

QCoro::Task<std::optional<QString>> askOwnerPin(const QWidget *context)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    auto *card = new DialogCard(Texts::accountCode(l10n));
    card->setObjectName(QStringLiteral("ownerPinDialog"));

    auto *explanation = new QLabel(Texts::enterOwnerCode(l10n));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setProperty("textStyle", "bodySmall");
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    card->addContent(explanation);

    QPointer<PinCodeField> pin = new PinCodeField(PinCodeStyle::plain(), true);
    card->addContent(pin);
    QObject::connect(pin, &PinCodeField::completed, pin,
                     [field = pin.data()](const QString &digits) { kit::Overlay::close(field, digits); });

    QPushButton *cancel = card->addTextAction(Texts::cancel(l10n));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { kit::Overlay::close(cancel); });
    QPushButton *confirm = card->addTextAction(Texts::confirm(l10n));
    // The field is held through a QPointer, so a click after its destruction reads an empty text
    // and closes nothing.
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm, pin] {
        const QString digits = pin ? pin->text().trimmed() : QString();
        if (digits.size() == PinCodeField::length)
            kit::Overlay::close(confirm, digits);
    });

    // The task starts when called, so the field can take the focus now; awaiting it first would
    // delay that until the dialog had closed.
    QCoro::Task<QVariant> shown = kit::Overlay::instance().dialog(card);
    if (pin)
        pin->setFocus(Qt::PopupFocusReason);
    const QVariant answer = co_await std::move(shown);
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}
