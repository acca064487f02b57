/*
 * Builds a slide show from its JSON object and answers what there is to show of it, accepting
 * slides either as objects with captions or as a plain list of image addresses.
 */
#include "presentation/controllers/gate/onboard_config.h"

#include "presentation/controllers/gate/setting_text.h"

#include "data/models/json_reader.h"

#include <QJsonArray>

OnboardConfig OnboardConfig::fromMap(const QJsonObject &map)
{
    const JsonReader r(map, "OnboardConfig");
    OnboardConfig config;
    config.enabled = map.value(QStringLiteral("enabled")) == QJsonValue(true);
    config.rev = r.text("rev", QString());
    config.titleAr = r.text("title_ar", QString());
    config.titleFr = r.text("title_fr", QString());
    const QJsonValue slides = map.value(QStringLiteral("slides"));
    const QJsonValue images = map.value(QStringLiteral("images"));
    if (slides.isArray()) {
        for (const QJsonValue &element : slides.toArray()) {
            // An element that is no object is skipped, but an object with a text field of another
            // type throws out of the whole parse.
            if (!element.isObject())
                continue;
            OnboardSlide slide = OnboardSlide::fromMap(element.toObject());
            if (!slide.url.isEmpty())
                config.slides.append(std::move(slide));
        }
    } else if (images.isArray()) {
        for (const QJsonValue &element : images.toArray()) {
            const QString url = settingText(element);
            if (!url.isEmpty())
                config.slides.append(OnboardSlide{url, {}, {}});
        }
    }
    return config;
}

bool OnboardConfig::hasContent() const
{
    // A title alone is enough, blank titles count as none, and `enabled` is left for the caller to
    // check.
    return !slides.isEmpty() || !titleAr.trimmed().isEmpty() || !titleFr.trimmed().isEmpty();
}

QString OnboardConfig::title(bool arabic) const
{
    // No fallback to the other language: a missing title gives an empty text.
    return (arabic ? titleAr : titleFr).trimmed();
}
