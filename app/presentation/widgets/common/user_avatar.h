#pragma once

#include <QWidget>

class NetworkImage;

// A person's or a shop's round photo: a light disc with a thin border and the photo covering it.
// Without an address (or with an empty one) it shows the fallback icon at half the diameter and
// fetches nothing; while the photo loads, a thin spinner; when it fails, the fallback icon at
// the icon's own size.
class UserAvatar : public QWidget
{
    Q_OBJECT
public:
    // `fallbackIcon`: a MaterialIcon glyph (person outline for people, storefront for shops).
    UserAvatar(const QString &photoUrl, int size, char16_t fallbackIcon, QWidget *parent = nullptr);

    void setPhotoUrl(const QString &photoUrl);
    QString photoUrl() const;
    // The photo's view (tests read its state).
    NetworkImage *image() const { return m_image; }

    static constexpr int iconDefaultSize = 24;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    char16_t m_fallbackIcon;
    NetworkImage *m_image;
};
