/*
 * Builds a boxed error message with a retry button and offers the coroutine that runs the read
 * behind it. A caller awaits attempt(), shows or hides the note according to the answer, and
 * starts the read again when tryAgainAsked is emitted. attempt() is static and touches no note, so
 * a failed read makes nothing visible here except the message bar.
 */
#include "presentation/widgets/common/read_failure_note.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/texts_common.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr char16_t kErrorOutline = 0xE001;

} // namespace

// Both arguments are taken by value, so they live in the coroutine's frame while the read is
// suspended. The owner is checked only after the read has ended, because it may be destroyed
// during the wait.
QCoro::Task<std::optional<bool>> ReadFailureNote::attempt(QPointer<QObject> owner,
                                                          std::function<QCoro::Task<>()> read)
{
    try {
        co_await read();
    } catch (...) {
        // What was shown stays; the caller notes the failure beside it.
        if (!owner)
            co_return std::nullopt;
        AppSnackbar::error(friendlyError(std::current_exception()));
        co_return false;
    }
    if (!owner)
        co_return std::nullopt;
    co_return true;
}

QWidget *ReadFailureNote::inset(const QMargins &margins)
{
    // Read before the layout takes the note in, since changing a widget's parent hides it.
    const bool shown = !isHidden();
    m_holder = new QWidget;
    m_holder->setObjectName(QStringLiteral("readFailureHolder"));
    auto *row = new QHBoxLayout(m_holder);
    row->setContentsMargins(margins);
    // Makes the holder the note's parent, so deleting the holder deletes the note too.
    row->addWidget(this);
    m_holder->setVisible(shown);
    return m_holder;
}

// QWidget's show() and hide() come through this virtual method, so they move the holder as well.
// Until inset() is called there is no holder and only the note changes.
void ReadFailureNote::setVisible(bool visible)
{
    QFrame::setVisible(visible);
    if (m_holder)
        m_holder->setVisible(visible);
}

ReadFailureNote::ReadFailureNote(const QString &text, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("readFailureNote"));
    // The pale red of the other notes that ask for the shop's attention.
    AppStyle::setBox(this, BoxFill::closeRequest, 12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(MaterialIcon::label(kErrorOutline, 20, AppTheme::error()), 0, Qt::AlignVCenter);
    m_text = new QLabel(text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("readFailureText"));
    m_text->setWordWrap(true);
    AppStyle::setText(m_text, TextSize::note, TextWeight::medium, TextTone::error);
    row->addWidget(m_text, 1);
    m_tryAgain = new QPushButton(Texts::tryAgain());
    m_tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    m_tryAgain->setCursor(Qt::PointingHandCursor);
    m_tryAgain->setMinimumHeight(34);
    m_tryAgain->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %2;"
                       " border-radius: 12px; padding: 0 12px; %3 }")
            .arg(AppTheme::white().name(), AppTheme::error().name(),
                 AppStyle::font(TextSize::body, TextWeight::medium)));
    connect(m_tryAgain, &QPushButton::clicked, this, &ReadFailureNote::tryAgainAsked);
    row->addWidget(m_tryAgain, 0, Qt::AlignVCenter);
    hide();
}
