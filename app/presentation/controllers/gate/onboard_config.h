#pragma once

#include "presentation/controllers/gate/onboard_slide.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The remote settings "whats_new" and "welcome": a slide show with a revision tag and a title.
struct OnboardConfig
{
    bool enabled = false;
    QString rev;
    QString titleAr;
    QString titleFr;
    QList<OnboardSlide> slides;

    // Slides come from "slides" when it is a list (even an empty one), else from "images";
    // slides without an address are dropped. A present text key holding another type throws
    // ModelFormatError.
    static OnboardConfig fromMap(const QJsonObject &map);

    bool hasContent() const;
    // The Arabic or the French title, trimmed.
    QString title(bool arabic) const;

    friend bool operator==(const OnboardConfig &, const OnboardConfig &) = default;
};
