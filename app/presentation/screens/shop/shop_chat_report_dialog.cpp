/*
 * Builds the report card as a column of checkable-looking buttons, one per reason from
 * ChatScreenParts, above a cancel and a send action. A row's click goes to choose(), which stores
 * the index, redraws the rows and enables or disables send. Send then closes the overlay with the
 * reason at that index, so m_rows and m_reasons have to stay in the same order.
 */
#include "presentation/screens/shop/shop_chat_report_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shared/chat_screen_parts.h"

#include "kit/overlay.h"

#include <QPushButton>
#include <QVBoxLayout>

ShopChatReportDialog::ShopChatReportDialog(bool arabic, QWidget *parent)
    : DialogCard(Texts::reportConversation.pick(arabic), parent),
      m_reasons(ChatScreenParts::reportReasons(arabic))
{
    setObjectName(QStringLiteral("chatReportDialog"));
    // Set before the rows are drawn, because choose() reads layoutDirection() to align their text.
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (int i = 0; i < m_reasons.size(); ++i) {
        auto *row = new QPushButton(QStringLiteral("○  ") + m_reasons[i]);
        row->setObjectName(QStringLiteral("reportReason%1").arg(i));
        row->setCursor(Qt::PointingHandCursor);
        connect(row, &QPushButton::clicked, this, [this, i] { choose(i); });
        column->addWidget(row);
        m_rows.append(row);
    }
    addContent(list);
    m_cancel = addTextAction(Texts::cancel.pick(arabic));
    m_cancel->setObjectName(QStringLiteral("reportCancel"));
    m_send = addRaisedAction(Texts::send.pick(arabic));
    m_send->setObjectName(QStringLiteral("reportSend"));
    m_send->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_chosen >= 0)
            kit::Overlay::close(this, m_reasons[m_chosen]);
    });
    // Gives the rows their first style through the same path as a click; -1 matches no row and
    // leaves send disabled.
    choose(-1);
}

// Expects -1 or a valid row index. The mark is rebuilt from m_reasons, so repeated choices never
// pile up marks in the text.
void ShopChatReportDialog::choose(int index)
{
    m_chosen = index;
    // The alpha survives only through name(QColor::HexArgb) below; plain name() would write an
    // opaque colour.
    QColor pale = AppTheme::accent();
    pale.setAlphaF(0.3f);
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool on = i == index;
        m_rows[i]->setText((on ? QStringLiteral("●  ") : QStringLiteral("○  ")) + m_reasons[i]);
        m_rows[i]->setStyleSheet(
            QStringLiteral("QPushButton { text-align: %1; padding: 10px 12px; border-radius: 10px;"
                           " border: 1px solid %2; background: %3; color: %4; %5 }")
                .arg(layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left"),
                     on ? AppTheme::accentStrong().name() : AppTheme::outline().name(),
                     on ? pale.name(QColor::HexArgb) : AppTheme::white().name(), AppTheme::ink().name(),
                     AppStyle::font(TextSize::body)));
    }
    m_send->setEnabled(index >= 0);
}
