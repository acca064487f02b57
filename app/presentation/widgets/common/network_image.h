#pragma once

#include "core/services/network_image_cache.h"

#include "kit/latest_load.h"

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A picture from the network through NetworkImageCache, scaled to cover (or fit inside) the
// widget and clipped to rounded corners (a circle when the radius reaches half the side). While
// it loads the placeholder view shows; when it cannot be had, the error view. Without views of
// the caller's, both are ImageStateView boxes (a spinner; a broken-picture sign with a line), so
// no picture ever stays a blank block. An empty address shows neither and asks for nothing.
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Failed };
    enum class Fit { Cover, Contain };

    explicit NetworkImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    // People's addresses by default; the app's own settings name theirs (see NetworkImageCache).
    void setSource(NetworkImageCache::Source source) { m_source = source; }
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setCornerRadius(qreal radius);
    // Owned; shown centred, in place of the state boxes.
    void setPlaceholder(QWidget *view);
    void setErrorView(QWidget *view);
    // The state boxes' largest size (a full-screen viewer shows a card, not a wall); by default
    // they fill the view.
    void setStateBoxMaximum(QSize size);
    // The state box of a picture opened over the whole window.
    static constexpr QSize viewerStateBox{280, 200};

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

signals:
    void stateChanged(NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load(QString url, quint64 generation);
    void setState(State state);
    void placeViews();

    QString m_url;
    NetworkImageCache::Source m_source = NetworkImageCache::Source::People;
    State m_state = State::Empty;
    Fit m_fit = Fit::Cover;
    qreal m_radius = 0;
    QImage m_image;
    QPixmap m_scaled; // m_image at the size it is drawn, made on the first paint at that size
    QWidget *stateView(State state);

    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_errorView;
    QSize m_stateBoxMaximum;
    kit::LatestLoad m_load;
};
