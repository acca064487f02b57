/*
 * Shows one picture by its address, moving between the states empty, loading, loaded and failed.
 * setUrl starts a new load generation, takes an already decoded picture from the cache if there is
 * one, and otherwise starts load, whose result counts only while its generation is the latest.
 * State changes go through setState, which makes and shows the matching view and asks for a
 * repaint. Painting keeps a copy scaled to device pixels until the picture, the size or the fit
 * changes. The source has to be set before the address, because setting it starts no load.
 */
#include "presentation/widgets/common/network_image.h"

#include "core/services/network_image_cache.h"

#include "presentation/widgets/common/image_state_view.h"

#include <kit/guard.h>
#include <kit/spawn.h>

#include "korvani/picture.h"

#include <QPainter>

NetworkImage::NetworkImage(QWidget *parent) : QWidget(parent) {}

void NetworkImage::setUrl(const QString &url)
{
    // Repeating the same address does nothing unless the last load failed; then it is a retry.
    if (url == m_url && m_state != State::Failed)
        return;
    m_url = url;
    // The generation moves on before the early returns below, so a load still running for the
    // previous address cannot overwrite an empty or cached result.
    const quint64 generation = m_load.start();
    m_image = QImage();
    m_scaled = QPixmap();
    if (url.isEmpty()) {
        setState(State::Empty);
        return;
    }
    // Already decoded: shown at once, without a loading frame.
    if (const QImage cached = NetworkImageCache::of(m_source).cached(url); !cached.isNull()) {
        m_image = cached;
        setState(State::Loaded);
        return;
    }
    setState(State::Loading);
    kit::spawn(load(url, generation), "network image");
}

// The address is taken by value because the coroutine outlives the reference its caller was given.
QCoro::Task<> NetworkImage::load(QString url, quint64 generation)
{
    const kit::Guard self(this);
    const QImage image = co_await NetworkImageCache::of(m_source).load(url, m_source);
    // The guard is tested first, as m_load can be read only while the widget exists. If address B
    // replaced A during the wait, A's late picture is dropped here.
    if (!self || !m_load.isLatest(generation))
        co_return;
    m_image = image;
    setState(image.isNull() ? State::Failed : State::Loaded);
}

void NetworkImage::setFit(Fit fit)
{
    m_fit = fit;
    m_scaled = QPixmap();
    update();
}

void NetworkImage::setCornerRadius(qreal radius)
{
    m_radius = radius;
    // Only ImageStateView boxes take a radius; boxes made later get it in stateView.
    for (QWidget *view : {m_placeholder.data(), m_errorView.data()}) {
        if (auto *box = qobject_cast<ImageStateView *>(view))
            box->setCornerRadius(radius);
    }
    update();
}

void NetworkImage::setStateBoxMaximum(QSize size)
{
    m_stateBoxMaximum = size;
    for (QWidget *view : {m_placeholder.data(), m_errorView.data()}) {
        if (auto *box = qobject_cast<ImageStateView *>(view))
            box->setMaximumBox(size);
    }
    placeViews();
}

void NetworkImage::setPlaceholder(QWidget *view)
{
    delete m_placeholder;
    m_placeholder = view;
    if (view) {
        view->setParent(this);
        // Clicks pass through the view to this widget.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Runs the current state again so the new view is placed and shown or hidden; with a null
    // view, a default box is made if this state needs one. The state is unchanged, so no signal
    // goes out.
    setState(m_state);
}

void NetworkImage::setErrorView(QWidget *view)
{
    delete m_errorView;
    m_errorView = view;
    if (view) {
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setState(m_state);
}

// The view of a state without a picture, made the first time it is needed.
QWidget *NetworkImage::stateView(State state)
{
    // A reference, so the box made below is stored in the member itself. Any state other than
    // Loading selects the error view.
    QPointer<QWidget> &view = state == State::Loading ? m_placeholder : m_errorView;
    if (!view) {
        auto *box = new ImageStateView(
            state == State::Loading ? ImageStateView::Kind::Loading : ImageStateView::Kind::Broken, this);
        box->setCornerRadius(m_radius);
        box->setMaximumBox(m_stateBoxMaximum);
        view = box;
    }
    return view;
}

void NetworkImage::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    if (state == State::Loading || state == State::Failed)
        stateView(state);
    placeViews();
    if (m_placeholder)
        m_placeholder->setVisible(state == State::Loading);
    if (m_errorView)
        m_errorView->setVisible(state == State::Failed);
    update();
    // Emitted last, when the views and the state already agree for whoever listens.
    if (changed)
        emit stateChanged(state);
}

void NetworkImage::placeViews()
{
    for (QWidget *view : {m_placeholder.data(), m_errorView.data()}) {
        if (!view)
            continue;
        if (auto *box = qobject_cast<ImageStateView *>(view)) {
            box->place(rect());
            continue;
        }
        // Other views keep their preferred size, cut to the widget, and are centred: an 80 x 40
        // view in a 200 x 200 widget sits at (60, 80).
        const QSize size = view->sizeHint().boundedTo(this->size());
        view->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

void NetworkImage::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    placeViews();
    QWidget::resizeEvent(event);
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    if (m_state != State::Loaded || m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = size() * ratio;
    const Qt::AspectRatioMode mode =
        m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    // For a 400 x 200 picture in a 100 x 100 widget at ratio 2 the target is 200 x 200: Cover
    // draws 400 x 200, Contain 200 x 100. In logical units Cover is then 200 x 100 with its origin
    // at x = -50, so both sides overhang equally.
    const QSize drawn = m_image.size().scaled(target, mode);
    if (m_scaled.isNull() || m_scaled.size() != drawn) {
        m_scaled = QPixmap::fromImage(picture::scaled(m_image, drawn));
        m_scaled.setDevicePixelRatio(ratio);
    }
    const QSizeF logical = QSizeF(m_scaled.size()) / ratio;
    const QPointF origin((width() - logical.width()) / 2, (height() - logical.height()) / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius <= 0) {
        painter.drawPixmap(origin, m_scaled);
        return;
    }
    // Filling the rounded shape with the picture keeps its edge smooth (a clip would not be).
    const QRectF shown = QRectF(origin, logical).intersected(QRectF(rect()));
    // Capped at half the shorter side, so a large radius gives a circle or a pill.
    const qreal radius = std::min({m_radius, shown.width() / 2, shown.height() / 2});
    QBrush brush(m_scaled);
    // A brush texture starts at the widget's corner and repeats; the shift lines it up with the
    // picture's origin.
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(shown, radius, radius);
}
