#pragma once

#include <QJsonObject>
#include <QString>

// One slide of the what's-new or welcome show: an image with an Arabic and a French caption.
struct OnboardSlide
{
    QString url;
    QString captionAr;
    QString captionFr;

    // Missing keys give empty texts; a present value that is not text throws ModelFormatError.
    static OnboardSlide fromMap(const QJsonObject &map);

    // The Arabic or the French caption, trimmed.
    QString caption(bool arabic) const;

    friend bool operator==(const OnboardSlide &, const OnboardSlide &) = default;
};
