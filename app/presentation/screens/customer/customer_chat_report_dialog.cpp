/*
 * Builds the report dialog from a list of reason labels and closes its overlay with the user's
 * answer. Cancelling closes it without a value, while sending passes back the text of the chosen
 * radio button, in the language the dialog was built with.
 */
#include "presentation/screens/customer/customer_chat_report_dialog.h"

#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shared/chat_screen_parts.h"
#include "presentation/widgets/common/dialog_card.h"

#include "kit/overlay.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CustomerChatReportDialog::CustomerChatReportDialog(bool arabic, QWidget *parent)
    : QFrame(parent), m_choices(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("chatReportDialog"));
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    auto *card = new DialogCard(Texts::reportConversation.pick(arabic));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QStringList labels = ChatScreenParts::reportReasons(arabic);
    for (int i = 0; i < labels.size(); ++i) {
        auto *radio = new QRadioButton(labels[i]);
        radio->setObjectName(QStringLiteral("reportReason%1").arg(i));
        // The button's id is its index in the label list, the same number that ends its object
        // name.
        m_choices->addButton(radio, i);
        column->addWidget(radio);
    }
    card->addContent(list);
    QPushButton *cancel = card->addTextAction(Texts::cancel.pick(arabic));
    cancel->setObjectName(QStringLiteral("reportCancel"));
    m_send = card->addRaisedAction(Texts::send.pick(arabic));
    m_send->setObjectName(QStringLiteral("reportSend"));
    m_send->setEnabled(false);
    // Nothing disables the button again: the group is exclusive by default, so once a reason is
    // picked a click can change the choice but not remove it.
    connect(m_choices, &QButtonGroup::idClicked, this, [this] { m_send->setEnabled(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    connect(m_send, &QPushButton::clicked, this, [this] {
        // checkedButton() is null when nothing is selected, in which case the dialog stays open.
        if (QAbstractButton *chosen = m_choices->checkedButton())
            kit::Overlay::close(this, chosen->text());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}
