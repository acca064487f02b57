/*
 * Reads one slide from its JSON object and picks its caption by language.
 */
#include "presentation/controllers/gate/onboard_slide.h"

#include "data/models/json_reader.h"

OnboardSlide OnboardSlide::fromMap(const QJsonObject &map)
{
    const JsonReader r(map, "OnboardSlide");
    OnboardSlide slide;
    slide.url = r.text("url", QString());
    slide.captionAr = r.text("caption_ar", QString());
    slide.captionFr = r.text("caption_fr", QString());
    return slide;
}

QString OnboardSlide::caption(bool arabic) const
{
    // A caption missing in the chosen language comes back empty, not replaced by the other one.
    return (arabic ? captionAr : captionFr).trimmed();
}
