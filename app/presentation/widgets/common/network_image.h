#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A picture from the network through NetworkImageCache, scaled to cover (or fit inside) the
// widget and clipped to rounded corners (a circle when the radius reaches half the side). While
// it loads the placeholder view shows; when it cannot be had, the error view. An empty address
// shows neither and asks for nothing.
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Failed };
    enum class Fit { Cover, Contain };

    explicit NetworkImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setCornerRadius(qreal radius);
    // Owned; shown centred.
    void setPlaceholder(QWidget *view);
    void setErrorView(QWidget *view);
    // The usual pair: a spinner while loading, a broken-picture sign when it failed, each on a
    // filled rounded box so an absent receipt still reads as a picture.
    void setBoxedViews(int iconSize);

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
    State m_state = State::Empty;
    Fit m_fit = Fit::Cover;
    qreal m_radius = 0;
    QImage m_image;
    QPixmap m_scaled; // m_image at the size it is drawn, made on the first paint at that size
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_errorView;
    quint64 m_generation = 0;
};
