/*
 * Builds a chat from a header, a lazily filled message list and a composer band behind the
 * suspension gate, and keeps the list in step with the feed. The feed holds the messages; its
 * changed signal reaches onFeedChanged(), which reloads one row or sets a new row count and,
 * unless a message was removed, scrolls to the end. The list asks buildRow() for widgets, which
 * looks the message up by index in that same feed and hands it to the role's bubble function. A
 * picture opens separately, in an overlay viewer that closes itself on a tap.
 */
#include "presentation/screens/shared/conversation_view.h"

#include "core/theme/app_theme.h"
#include "presentation/screens/shared/conversation_block_gate.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/picture_zoom_view.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty address counts as no image, just like a missing one.
bool carriesImage(const MessageModel &message)
{
    return message.imageUrl() && !message.imageUrl()->isEmpty();
}

// The full-screen picture: zoom with the wheel, pan by dragging; a tap (a press released where it
// started) closes it.
class ChatImageViewer : public QWidget
{
public:
    explicit ChatImageViewer(const QString &url) : m_view(new PictureZoomView(url, this))
    {
        setObjectName(QStringLiteral("chatImageViewer"));
        setAttribute(Qt::WA_TranslucentBackground);
        m_view->setObjectName(QStringLiteral("chatImageZoom"));
        m_view->setMinimumSize(0, 0);
        // The zoom view fills the whole widget and receives the mouse events, so the tap has to be
        // watched for there.
        m_view->installEventFilter(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
    QSize sizeHint() const override { return {4096, 4096}; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressedAt = static_cast<QMouseEvent *>(event)->position();
        // Less than 8 pixels of movement, across plus down, is still a tap. Released 3 across and
        // 4 down from the press, the sum is 7 and the viewer closes; at 4 and 4 it is 8 and counts
        // as a drag.
        if (event->type() == QEvent::MouseButtonRelease &&
            (static_cast<QMouseEvent *>(event)->position() - m_pressedAt).manhattanLength() < 8)
            kit::Overlay::close(this);
        // The event is passed on in either case, so the zoom view can still pan with it.
        return false;
    }

private:
    PictureZoomView *m_view;
    QPointF m_pressedAt;
};

} // namespace

// The feed takes its ids from m_options, not from the parameter, which has been moved from by
// then. This relies on m_options being declared before m_feed in the class.
ConversationView::ConversationView(Session &session, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)),
      m_feed(new ConversationFeed(m_options.shopId, m_options.customerId, this))
{
    m_header = new BackHeader(m_options.title, m_options.headerActions);

    m_list = new kit::LazyList;
    m_list->setObjectName(m_options.listName);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(12, 12, 12, 12));
    m_list->setSpacing(6);
    m_list->setEstimatedRowHeight(m_options.estimatedRowHeight);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });

    m_scroll = new kit::Tween(std::chrono::milliseconds(scrollMs), this);
    connect(m_scroll, &kit::Tween::progressed, this, [this](double t) {
        QScrollBar *bar = m_list->verticalScrollBar();
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t); // ease out
        // The maximum is read at each step, so the scroll still ends at the bottom if rows change
        // height on the way. From 200 with a maximum of 1000, t = 0.5 gives an eased 0.875 and a
        // value of 900.
        bar->setValue(m_scrollFrom + int((bar->maximum() - m_scrollFrom) * eased + 0.5));
    });

    // One of the two shows; the band is as tall as that one, down to the window's bottom edge.
    m_composer = new QWidget;
    auto *composerColumn = new QVBoxLayout(m_composer);
    composerColumn->setContentsMargins(0, 0, 0, 0);
    composerColumn->setSpacing(0);
    composerColumn->addWidget(m_options.input);
    composerColumn->addWidget(m_options.notice);
    // Maximum keeps the band from growing past its size hint, so spare height goes to the list,
    // which has the stretch. The gate needs the same policy, as it is the widget in the outer
    // column.
    m_composer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_gate = new ConversationBlockGate(session, m_options.shopId, m_options.customerId, m_composer);
    m_gate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_list, 1);
    column->addWidget(m_gate);

    connect(m_feed, &ConversationFeed::changed, this, &ConversationView::onFeedChanged);
}

ConversationView::~ConversationView()
{
    // Ends a running scroll while the list that its handler uses still exists.
    m_scroll->finish();
}

// Counted anew over the feed at each call, with the messages of both parties included.
int ConversationView::imageCount() const
{
    return int(std::count_if(messages().begin(), messages().end(), carriesImage));
}

void ConversationView::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_options.input->setVisible(!readOnly);
    m_options.notice->setVisible(readOnly);
}

void ConversationView::onFeedChanged(ConversationFeed::Change change, int row)
{
    switch (change) {
    case ConversationFeed::Change::Edited:
        m_list->reloadRow(row);
        return;
    // Neither of these touches the list, so the reader's scroll position stays as it is.
    case ConversationFeed::Change::None:
    case ConversationFeed::Change::Restamped:
        return;
    case ConversationFeed::Change::Reset:
    case ConversationFeed::Change::Added:
    case ConversationFeed::Change::Removed:
        break;
    }
    m_list->setRowCount(int(messages().size()));
    // A removal must not pull someone who is reading older messages down to the end.
    if (change != ConversationFeed::Change::Removed)
        scrollToBottom();
}

void ConversationView::scrollToBottom()
{
    // After the next frame, when the rows have their heights.
    QTimer::singleShot(0, this, [this] {
        if (m_list->verticalScrollBar()->maximum() <= 0 && messages().isEmpty())
            return;
        // Read here and not when the scroll was asked for, so the animation starts from where the
        // bar stands after layout.
        m_scrollFrom = m_list->verticalScrollBar()->value();
        m_scroll->start();
    });
}

void ConversationView::openImage(const QString &url)
{
    kit::DialogOptions options;
    options.barrier = AppTheme::imageViewerBarrier();
    options.horizontalInset = 0;
    options.verticalInset = 0;
    // The coroutine gets its values as parameters, which are copied into its frame. Captures would
    // live in the temporary lambda, which is gone while the dialog is still awaited.
    kit::spawn(
        [](QString url, kit::DialogOptions options) -> QCoro::Task<> {
            co_await kit::Overlay::instance().dialog(new ChatImageViewer(url), options);
        }(url, options),
        "chat image viewer");
}

QWidget *ConversationView::buildRow(int row)
{
    // The list's row count is a copy set in onFeedChanged(), so an index outside the current
    // messages gets an empty widget instead of an invalid read.
    if (row < 0 || row >= messages().size())
        return new QWidget;
    const MessageModel &message = messages().at(row);
    return m_options.bubble(message, isMine(message));
}
