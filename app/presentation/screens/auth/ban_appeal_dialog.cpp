/*
 * Shows a dialog with a text field and a live counter, and waits for its answer. The buttons close
 * the overlay with values of different types, a string for sending and a bool for cancelling, and
 * the type alone decides whether the caller gets a text.
 */
#include "presentation/screens/auth/ban_appeal_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

QCoro::Task<std::optional<QString>> BanAppealDialog::show(const QWidget *context)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *card = new DialogCard(Texts::sendNote(l));
    card->setObjectName(QStringLiteral("banAppealDialog"));

    KvTextField::Options options;
    options.keyboardType = KvKeyboardType::multiline;
    options.maxLines = 4;
    options.maxLength = maxLength;
    options.hint = Texts::explainWhyMistake(l);
    auto *field = new KvTextField(QString(), options);
    field->setObjectName(QStringLiteral("banAppealText"));
    // No label above the text: the hint says what to write.
    for (QLabel *label : field->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->text().isEmpty())
            label->hide();
    card->addContent(field);

    auto *counter = new QLabel(QStringLiteral("0/%1").arg(maxLength));
    counter->setTextFormat(Qt::PlainText);
    counter->setObjectName(QStringLiteral("banAppealCounter"));
    // Keeps "12/500" in that order in a right-to-left layout.
    counter->setLayoutDirection(Qt::LeftToRight);
    counter->setFont(AppTheme::bodySmall().font());
    AppStyle::setTextTone(counter, TextTone::inkFaint);
    card->addContent(counter, Qt::AlignTrailing);
    if (QPlainTextEdit *edit = field->plainTextEdit())
        QObject::connect(edit, &QPlainTextEdit::textChanged, counter, [counter, edit] {
            // The size is in UTF-16 units, so a character outside the basic plane counts as two.
            counter->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(maxLength));
        });

    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { kit::Overlay::close(cancel, false); });
    QPushButton *send = card->addRaisedAction(Texts::send(l));
    // A guarded pointer, because the field belongs to the card and may be gone when it is used
    // below.
    QPointer<KvTextField> text = field;
    QObject::connect(send, &QPushButton::clicked, send,
                     [send, text] { kit::Overlay::close(send, text ? text->text() : QString()); });

    QCoro::Task<QVariant> shown = kit::Overlay::instance().dialog(card);
    // The focus is set once the dialog has been opened and before waiting, since the code after
    // the wait runs only when it has closed.
    if (text && text->editor())
        text->editor()->setFocus(Qt::PopupFocusReason);
    const QVariant answer = co_await std::move(shown);
    // Testing the type rather than the content keeps an empty text that was sent apart from a
    // cancel: the first answers an empty string, the second none.
    if (answer.metaType() != QMetaType::fromType<QString>())
        co_return std::nullopt;
    co_return answer.toString();
}
