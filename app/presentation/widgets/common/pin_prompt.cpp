/*
 * Builds a dialog card with a masked PIN field and two buttons, and waits for whichever closes it
 * first. Each way out passes its result through the overlay, and the coroutine turns that one
 * QVariant into the optional answer.
 */
#include "presentation/widgets/common/pin_prompt.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/pin_code_field.h"

#include <kit/overlay.h>

#include <QPointer>
#include <QPushButton>

// context and title belong to the caller and are read only before the co_await; code after it must
// not rely on them.
QCoro::Task<std::optional<QString>> PinPrompt::show(const QWidget *context, const QString &title)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("pinPromptDialog"));

    QPointer<PinCodeField> pin = new PinCodeField(PinCodeStyle::filled(QSize(44, 50)), true);
    card->addContent(pin);
    QObject::connect(pin, &PinCodeField::completed, pin,
                     [field = pin.data()](const QString &digits) { kit::Overlay::close(field, digits); });

    QPushButton *cancel = card->addTextAction(Texts::cancel(l10n));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { kit::Overlay::close(cancel); });
    QPushButton *confirm = card->addRaisedAction(Texts::confirm(l10n));
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm, pin] {
        kit::Overlay::close(confirm, pin ? pin->text().trimmed() : QString());
    });

    // The task is held instead of awaited at once, so that the field can take the focus before the
    // coroutine suspends.
    QCoro::Task<QVariant> shown = kit::Overlay::instance().dialog(card);
    if (pin)
        pin->setFocus(Qt::PopupFocusReason);
    const QVariant answer = co_await std::move(shown);
    // Cancel closes without a value, which arrives as an invalid variant; an empty PIN is a valid
    // one and comes back as an empty string.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}
