/*
 * Draws dialogs, sheets and message bars as child widgets of a host and hands a dialog's or
 * sheet's answer back through a task. Each opening wraps the content in a layer, which open()
 * parents, places and shows. A tap outside, Escape and close() end in finish(), which signals
 * finished to drop the layer from m_layers and then completes the task. Message bars have a queue
 * of their own, with m_bar holding the one showing. Resizes of the host reach both through the
 * event filter.
 */
#include "kit/overlay.h"

#include "kit/completer.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace kit {

// The modal layer of one dialog or sheet: covers the host, paints the barrier, blocks what is
// underneath and owns the content.
class OverlayLayer : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Dialog, Sheet };

    OverlayLayer(Kind kind, QWidget *content, QColor barrier, bool dismissible)
        : m_kind(kind), m_content(content), m_barrier(barrier), m_dismissible(dismissible)
    {
        setFocusPolicy(Qt::StrongFocus);
        m_content->setParent(this);
        m_content->installEventFilter(this);
    }

    ~OverlayLayer() override
    {
        // A host torn down under an open dialog still answers its caller.
        m_result.complete({});
    }

    void setDialogInsets(int horizontal, int vertical)
    {
        m_hInset = horizontal;
        m_vInset = vertical;
    }
    void setMaxHeightRatio(double ratio) { m_maxHeightRatio = ratio; }

    QCoro::Task<QVariant> result() const { return m_result.task(); }
    bool isFinished() const { return m_result.isCompleted(); }

    void finish(const QVariant &value)
    {
        if (m_result.isCompleted())
            return;
        hide();
        // Deferred, since finish() also runs inside the layer's own mouse and key handlers.
        deleteLater();
        // Overlay drops the layer from m_layers here, so a caller resumed by complete() no longer
        // counts it in openCount().
        emit finished();
        m_result.complete(value); // last: the caller may open the next dialog right away
    }

    void place()
    {
        QWidget *host = parentWidget();
        if (!host)
            return;
        setGeometry(host->rect());
        const int hostW = width(), hostH = height();
        if (m_kind == Kind::Dialog) {
            const int available = std::max(0, hostW - 2 * m_hInset);
            // The upper limit is what the insets leave, the lower one 280 or less, since
            // std::clamp needs low <= high. With insets of 40, a host 400 wide leaves 320: a hint
            // of 200 becomes 280 and one of 500 becomes 320. A host 300 wide leaves 220, and both
            // limits are 220.
            const int w = std::clamp(m_content->sizeHint().width(), std::min(280, available), available);
            int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w)
                                                   : m_content->sizeHint().height();
            h = std::min(h, std::max(0, hostH - 2 * m_vInset));
            m_content->setGeometry((hostW - w) / 2, (hostH - h) / 2, w, h);
        } else {
            int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(hostW)
                                                   : m_content->sizeHint().height();
            // A sheet spans the host's width and sits at its bottom edge: with a host 600 high and
            // a ratio of 0.9, content asking for 700 gets 540 and starts at y = 60.
            h = std::min(h, int(hostH * m_maxHeightRatio));
            m_content->setGeometry(0, hostH - h, hostW, h);
        }
    }

    QWidget *content() const { return m_content; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_barrier);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses on the content never reach here; anything else is a tap outside.
        event->accept();
        if (m_dismissible && !m_content->geometry().contains(event->position().toPoint()))
            finish({});
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            if (m_dismissible)
                finish({});
            // Accepted even when the layer cannot be dismissed, so Escape does not travel on to a
            // parent that might go back.
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_content && event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    Kind m_kind;
    QWidget *m_content;
    QColor m_barrier;
    bool m_dismissible;
    int m_hInset = 40;
    int m_vInset = 24;
    double m_maxHeightRatio = 0.9;
    Completer<QVariant> m_result;
};

Overlay::Overlay(QObject *parent) : QObject(parent)
{
    connect(&Locale::instance(), &Locale::changed, this, [this] {
        cancelMessageBars();
        closeAll();
    });
}

Overlay::~Overlay()
{
    // QCoreApplication clears instance() before deleting its children, so the shared overlay
    // leaves here when the application goes.
    if (!QCoreApplication::instance())
        return;
    cancelMessageBars();
    for (auto &layer : m_layers)
        if (layer)
            layer->finish({});
}

Overlay &Overlay::instance()
{
    // The application owns the overlay; once it is deleted the pointer turns null instead of
    // dangling.
    static QPointer<Overlay> overlay;
    if (!overlay)
        overlay = new Overlay(QCoreApplication::instance());
    return *overlay;
}

void Overlay::setHost(QWidget *host)
{
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = host;
    if (m_host)
        m_host->installEventFilter(this);
}

QWidget *Overlay::host() const
{
    return m_host;
}

// Tries the host that was set, then the active window, then a visible top-level one, as no window
// is active while the application is in the background.
QWidget *Overlay::resolveHost() const
{
    if (m_host)
        return m_host;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            return top;
    return nullptr;
}

QCoro::Task<QVariant> Overlay::open(OverlayLayer *layer)
{
    QWidget *host = resolveHost();
    if (!host) {
        // The content goes with the layer that adopted it, and the caller gets a task already
        // completed with an invalid QVariant.
        delete layer;
        Completer<QVariant> none;
        none.complete({});
        return none.task();
    }
    // m_host already carries the filter. Installing it again on the same window only moves it, so
    // repeated openings do not place layers twice.
    if (host != m_host)
        host->installEventFilter(this);
    layer->setParent(host);
    m_layers.append(layer);
    // A layer destroyed along with its host never signals finished; its entry stays as a null
    // QPointer, which the loops over m_layers have to skip.
    connect(layer, &OverlayLayer::finished, this, [this, layer] { m_layers.removeAll(layer); });
    layer->place();
    layer->show();
    layer->raise();
    if (m_bar)
        m_bar->raise(); // a message bar stays readable above a dialog
    layer->setFocus(Qt::PopupFocusReason);
    emit layerOpened();
    return layer->result();
}

QCoro::Task<QVariant> Overlay::dialog(QWidget *content, const DialogOptions &options)
{
    auto *layer = new OverlayLayer(OverlayLayer::Kind::Dialog, content, options.barrier, options.dismissible);
    layer->setDialogInsets(options.horizontalInset, options.verticalInset);
    return open(layer);
}

QCoro::Task<QVariant> Overlay::bottomSheet(QWidget *content, const SheetOptions &options)
{
    auto *layer = new OverlayLayer(OverlayLayer::Kind::Sheet, content, options.barrier, options.dismissible);
    layer->setMaxHeightRatio(options.maxHeightRatio);
    return open(layer);
}

bool Overlay::close(QWidget *inside, const QVariant &result)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *layer = qobject_cast<OverlayLayer *>(w)) {
            if (layer->isFinished())
                return false;
            layer->finish(result);
            return true;
        }
    }
    return false;
}

bool Overlay::closeTop(const QVariant &result)
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if (*it && !(*it)->isFinished()) {
            (*it)->finish(result);
            // finish() has changed m_layers through the finished signal, so the iterator must not
            // be used again.
            return true;
        }
    }
    return false;
}

void Overlay::closeAll()
{
    // Closing one may let its caller open the next: bounded, so such a chain cannot spin.
    for (int closed = 0; closed < 64 && closeTop(); ++closed) {
    }
}

int Overlay::openCount() const
{
    int n = 0;
    for (const auto &layer : m_layers)
        n += (layer && !layer->isFinished()) ? 1 : 0;
    return n;
}

MessageBar *Overlay::showMessageBar(QWidget *content, const MessageBarOptions &options)
{
    auto *bar = new MessageBar(content, options);
    // Done before the new bar is queued, or it would be cancelled with the others.
    if (options.replace)
        cancelMessageBars();
    connect(bar, &MessageBar::closed, this, [this, bar] {
        // A waiting bar can close too, and must not bring the next one forward.
        if (m_bar == bar) {
            m_bar = nullptr;
            showNextBar();
        }
    });
    m_waiting.push_back(bar);
    if (!m_bar)
        showNextBar();
    return bar;
}

void Overlay::showNextBar()
{
    while (!m_waiting.empty()) {
        QPointer<MessageBar> next = m_waiting.front();
        m_waiting.pop_front();
        if (!next)
            continue;
        QWidget *host = resolveHost();
        if (!host) {
            next->deleteLater();
            continue;
        }
        if (host != m_host)
            host->installEventFilter(this);
        m_bar = next;
        next->present(host);
        return;
    }
}

void Overlay::cancelMessageBars()
{
    // Waiting ones first, so closing the current one does not start them.
    auto waiting = std::move(m_waiting);
    // A moved-from deque is not guaranteed to be empty.
    m_waiting.clear();
    for (auto &bar : waiting)
        if (bar)
            bar->dismiss(false);
    if (QPointer<MessageBar> current = m_bar) {
        // Cleared before dismissing, so the closed handler no longer takes this bar for the
        // current one.
        m_bar = nullptr;
        current->dismiss(false);
    }
}

MessageBar *Overlay::currentMessageBar() const
{
    return m_bar;
}

int Overlay::waitingMessageBars() const
{
    int n = 0;
    for (const auto &bar : m_waiting)
        n += bar ? 1 : 0;
    return n;
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // Layers have no layout to follow the host, so each one over it is placed again.
        for (auto &layer : m_layers)
            if (layer && layer->parent() == watched)
                layer->place();
        if (m_bar && m_bar->parent() == watched)
            m_bar->place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit

#include "overlay.moc"
