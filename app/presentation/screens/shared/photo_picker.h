#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class NetworkImage;
class Session;

// The round photo of a form: the file just picked, else the current photo's address, else a
// person outline, with a camera badge. A tap asks "Camera" or "Gallery", picks an image through
// StorageService and hands the file to the form; it uploads and stores nothing itself. Every
// pick failure is silent.
class PhotoPicker : public TapSurface
{
    Q_OBJECT
public:
    using OnPicked = std::function<void(const QString &file)>;

    // `session`: whose storage keeps the picked files (none signed out).
    PhotoPicker(Session *session, const QString &file, const QString &url, OnPicked onPicked, int size,
                QWidget *parent = nullptr);

    // What the form redraws the picker with.
    void setFile(const QString &file);
    void setUrl(const QString &url);
    // The sign shown without a picture: a person outline unless the form holds something else
    // (a product's form shows a product).
    void setFallbackGlyph(char16_t glyph);
    char16_t fallbackGlyph() const { return m_fallbackGlyph; }
    QString file() const { return m_file; }
    NetworkImage *networkImage() const { return m_network; }

    // The source sheet: true for the camera, false for the gallery, none when dismissed.
    static QCoro::Task<std::optional<bool>> chooseSource();

    static constexpr int borderWidth = 2;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> pick();
    void refresh();

    QPointer<Session> m_session;
    QString m_file;
    QImage m_fileImage;
    QString m_url;
    OnPicked m_onPicked;
    int m_size;
    char16_t m_fallbackGlyph;
    NetworkImage *m_network;
    bool m_picking = false;
};
