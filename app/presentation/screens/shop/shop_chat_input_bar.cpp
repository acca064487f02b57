/*
 * Builds the row in which a chat message is written and reports sending and image picking through
 * two callbacks. It sends nothing itself: the owner reads `text()`, and switches `setSending()` on
 * and off around its work. The enabled state of the send button is the only record of a running
 * send, and both the button and the Enter key obey it.
 */
#include "presentation/screens/shop/shop_chat_input_bar.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr char16_t kSend = 0xE163;
constexpr char16_t kImage = 0xE3F4;

// Gives both buttons the same 44 by 44 frame around a 26 pixel glyph; the caller places the button
// in a layout, which gives it a parent.
QToolButton *iconButton(const QString &name, char16_t glyph, const QColor &color)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(26, 26));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcon::icon(glyph, 26, color, AppTheme::outline()));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

ShopChatInputBar::ShopChatInputBar(std::function<void()> onSend, std::function<void()> onImage,
                                   QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("chatInputBar"));
    // The id selector limits the background and top border to the bar; a plain `QFrame` rule would
    // also reach frames inside it.
    setStyleSheet(QStringLiteral("QFrame#chatInputBar { background: %1; border-top: 1px solid %2; }")
                      .arg(AppTheme::white().name(), AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::current();
    KvTextField::Options options;
    options.hint = Texts::send(l);
    // The limit is left to the field to enforce; nothing here cuts the text.
    options.maxLength = maxLength;
    m_field = new KvTextField(QString(), options);
    m_image = iconButton(QStringLiteral("chatImageButton"), kImage, AppTheme::inkMuted());
    m_send = iconButton(QStringLiteral("chatSendButton"), kSend, AppTheme::accentStrong());
    // The arrow points away from the text, to the end of the line.
    if (l.isFrench())
        m_send->setIcon(MaterialIcon::icon(kSend, 26, AppTheme::accentStrong(), AppTheme::outline()));
    else
        m_send->setIcon(QIcon(MaterialIcon::pixmap(kSend, 26, AppTheme::accentStrong(), 2.0, true)));
    // The callbacks are copied into the connections and called unchecked, so both must be set:
    // calling an empty `std::function` throws.
    connect(m_send, &QToolButton::clicked, this, [onSend] { onSend(); });
    connect(m_image, &QToolButton::clicked, this, [onImage] { onImage(); });
    // The field may offer no line edit, and then only the button sends. Enter does not pass
    // through the button, so the handler has to ask whether it is enabled; otherwise it could
    // start a second send during the first.
    if (QLineEdit *line = m_field->lineEdit())
        connect(line, &QLineEdit::returnPressed, this, [this, onSend] {
            if (m_send->isEnabled())
                onSend();
        });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    // Bottom alignment keeps the buttons on the lower edge if the field is taller than they are.
    row->addWidget(m_image, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
}

QString ShopChatInputBar::text() const
{
    return m_field->text();
}

void ShopChatInputBar::setText(const QString &text)
{
    m_field->setText(text);
}

// Blocks Enter as well, through the check in its handler. The text and the image button stay
// usable during a send.
void ShopChatInputBar::setSending(bool sending)
{
    m_send->setEnabled(!sending);
}
