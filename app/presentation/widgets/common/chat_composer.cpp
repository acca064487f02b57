/*
 * Joins a multi-line field with an image button and a send button, and reports what the user wants
 * through two signals; sending and clearing are left to the owner. Changes to the text, its
 * layout, the editor's size or its font lead to fitToText(), which sets the editor's height from
 * its wrapped lines. An event filter on the editor handles Enter before the editor sees it. The
 * send button's enabled state is the one record of a running send, and Enter obeys it too.
 */
#include "presentation/widgets/common/chat_composer.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kComposerImageGlyph = 0xE3F4;
constexpr char16_t kComposerSendGlyph = 0xE163;
constexpr int kComposerIconSize = 24;
// The theme's field: 12 px of padding inside a 2-px border, above and below the text.
constexpr int kComposerFieldFrame = 2 * (12 + 2);

// The button has no parent yet; the row layout gives it one when it is added.
QToolButton *composerButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(kComposerIconSize, kComposerIconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("variant", QStringLiteral("icon"));
    return button;
}

} // namespace

ChatComposer::ChatComposer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("chatInputBar"));
    AppStyle::setBox(this, BoxFill::white, 0, BoxBorder::outlineTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    KvTextField::Options options;
    options.hint = Texts::send(AppLocalizations::current());
    options.keyboardType = KvKeyboardType::multiline;
    options.maxLines = maxVisibleLines;
    options.maxLength = maxLength;
    options.onChanged = [this](const QString &) { fitToText(); };
    m_field = new KvTextField(QString(), options);
    m_field->setObjectName(QStringLiteral("chatComposer"));
    // The hint says it all: the field's (empty) label takes no room.
    for (QLabel *label : m_field->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->text().isEmpty())
            label->hide();
    }
    QPlainTextEdit *edit = editor();
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // From here on fitToText() can run before the buttons exist, so it must touch nothing but the
    // field.
    edit->installEventFilter(this);
    // Rewrapping can change the number of lines without a change of text. The connection is to the
    // document's present layout object and would not follow a replacement.
    connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitToText(); });

    m_image = composerButton(QStringLiteral("chatImageButton"));
    m_image->setIcon(MaterialIcon::icon(kComposerImageGlyph, kComposerIconSize, AppTheme::inkMuted(),
                                        AppTheme::outline()));
    m_send = composerButton(QStringLiteral("chatSendButton"));
    drawSendArrow();
    connect(m_image, &QToolButton::clicked, this, &ChatComposer::imageRequested);
    connect(m_send, &QToolButton::clicked, this, &ChatComposer::sendRequested);

    // The field's own gap above its editor stands for the top margin.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(4);
    // Bottom alignment keeps the buttons level with the last line as the field grows.
    row->addWidget(m_image, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    fitToText();
}

QPlainTextEdit *ChatComposer::editor() const
{
    return m_field->plainTextEdit();
}

QString ChatComposer::text() const
{
    return m_field->text();
}

// Fits the height itself and does not count on the field's change callback for it.
void ChatComposer::setText(const QString &text)
{
    m_field->setText(text);
    fitToText();
}

void ChatComposer::clear()
{
    setText(QString());
}

void ChatComposer::setSending(bool sending)
{
    // Enter is held back by this state as well, as eventFilter() checks the button before it
    // emits.
    m_send->setEnabled(!sending);
}

void ChatComposer::fitToText()
{
    QPlainTextEdit *edit = editor();
    QTextDocument *document = edit->document();
    // The lines as laid out (wrapped at the field's width), the first few of them measured: the
    // field shows those whole, with the document's margins and the frame around them.
    int lines = 0;
    qreal shownHeight = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block); // lays out a block not laid out yet
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block without laid-out lines still counts as one line, at the font's line spacing, so
        // an empty field keeps the height of one line.
        for (int i = 0; i < std::max(1, count); ++i, ++lines) {
            if (lines < maxVisibleLines)
                shownHeight += i < count ? layout->lineAt(i).height() : edit->fontMetrics().lineSpacing();
        }
    }
    m_visibleLines = std::clamp(lines, 1, maxVisibleLines);
    // The editor scrolls once its lines and margins pass its height less one pixel.
    const int height =
        int(std::ceil(shownHeight + 2 * document->documentMargin())) + 2 + kComposerFieldFrame;
    // Setting the height resizes the editor, and the event filter answers a resize with another
    // fit; the comparison ends that circle. The minimum is checked too, because a matching height
    // may not be fixed yet.
    if (edit->height() != height || edit->minimumHeight() != height)
        edit->setFixedHeight(height);
}

void ChatComposer::drawSendArrow()
{
    // The arrow points the way the text runs: to the left in Arabic.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // The disabled picture is given explicitly, so Qt does not derive a greyed one from the green
    // arrow.
    QIcon icon;
    icon.addPixmap(
        MaterialIcon::pixmap(kComposerSendGlyph, kComposerIconSize, AppTheme::accentStrong(), 2.0, mirrored),
        QIcon::Normal);
    icon.addPixmap(
        MaterialIcon::pixmap(kComposerSendGlyph, kComposerIconSize, AppTheme::outline(), 2.0, mirrored),
        QIcon::Disabled);
    m_send->setIcon(icon);
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            fitToText();
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on the number pad carries the keypad modifier; with it masked out, both Enter
            // keys act alike.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            // Qt's own Shift+Enter puts a line separator inside the same paragraph; inserting a
            // newline starts a new block instead.
            if (enter && modifiers == Qt::ShiftModifier) {
                editor()->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (enter && modifiers == Qt::NoModifier) {
                if (m_send->isEnabled())
                    emit sendRequested();
                // The key is consumed even while a send runs, so Enter does not slip a line break
                // into the text. With other modifiers, such as Ctrl, it goes on to the editor.
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ChatComposer::changeEvent(QEvent *event)
{
    // The direction is baked into the arrow's pixmaps, so they have to be drawn again.
    if (event->type() == QEvent::LayoutDirectionChange)
        drawSendArrow();
    QFrame::changeEvent(event);
}
