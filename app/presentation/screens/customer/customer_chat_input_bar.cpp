/*
 * Lays out the chat composer as a row of image button, text field and send button, and reports
 * clicks as signals. It neither sends nor clears anything by itself: whoever handles sendRequested
 * reads text(), calls clear() when the text is done with, and brackets the send with setSending().
 */
#include "presentation/screens/customer/customer_chat_input_bar.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr char16_t kChatImageIcon = 0xE3F4;
constexpr char16_t kSendIcon = 0xE163;

// The button is created without a parent; the row layout it is added to hands it to the bar. The
// 44-pixel square leaves 10 pixels around the 24-pixel icon.
QToolButton *iconButton(const QString &name, char16_t glyph, const QColor &color)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(MaterialIcon::icon(glyph, 24, color, AppTheme::inkFaint()));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CustomerChatInputBar::CustomerChatInputBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("chatInputBar"));
    // The object-name selector limits the background and top border to the bar, so the field and
    // buttons inside do not inherit them.
    setStyleSheet(QStringLiteral("#chatInputBar { background: %1; border-top: 1px solid %2; }")
                      .arg(AppTheme::white().name(), AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::current();
    KvTextField::Options options;
    options.hint = Texts::send(l);
    options.keyboardType = KvKeyboardType::multiline;
    options.maxLines = 2;
    options.maxLength = maxLength;
    m_field = new KvTextField(QString(), options);
    m_field->setObjectName(QStringLiteral("chatComposer"));
    // The hint says it all: the field's (empty) label takes no room.
    for (QLabel *label : m_field->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        // Labels that carry text are left visible.
        if (label->text().isEmpty())
            label->hide();
    }
    m_image = iconButton(QStringLiteral("chatImageButton"), kChatImageIcon, AppTheme::inkMuted());
    m_send = iconButton(QStringLiteral("chatSendButton"), kSendIcon, AppTheme::accentStrong());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 8);
    row->setSpacing(6);
    // Bottom alignment keeps the buttons level with the last line when the field grows taller; the
    // field's stretch of 1 takes the spare width.
    row->addWidget(m_image, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_image, &QToolButton::clicked, this, &CustomerChatInputBar::imageRequested);
    connect(m_send, &QToolButton::clicked, this, &CustomerChatInputBar::sendRequested);
}

QString CustomerChatInputBar::text() const
{
    return m_field->text();
}

void CustomerChatInputBar::clear()
{
    m_field->setText(QString());
}

void CustomerChatInputBar::setSending(bool sending)
{
    // The field and the image button stay usable during a send.
    m_send->setEnabled(!sending);
}
