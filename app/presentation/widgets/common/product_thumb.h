#pragma once

#include <QFrame>

#include <optional>

class NetworkImage;
class QLabel;

// A product's square picture: white, a light grey border, corners rounded by 12; the photo covers
// it when there is an address, else (or when it cannot be loaded) a grey stock icon.
class ProductThumb : public QFrame
{
    Q_OBJECT
public:
    ProductThumb(const std::optional<QString> &photoUrl, double size, QWidget *parent = nullptr);

    NetworkImage *image() const { return m_image; }
    QLabel *icon() const { return m_icon; }

private:
    NetworkImage *m_image = nullptr;
    QLabel *m_icon;
};
