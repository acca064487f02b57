/*
 * Builds the forced-update settings from their JSON object, with defaults for missing keys.
 */
#include "presentation/controllers/gate/force_update_config.h"

#include "presentation/controllers/gate/setting_text.h"

#include "data/models/json_reader.h"

#include <QJsonArray>

ForceUpdateConfig ForceUpdateConfig::fromMap(const QJsonObject &map)
{
    const JsonReader r(map, "ForceUpdateConfig");
    ForceUpdateConfig config;
    // The text "true" or the number 1 leaves the update off.
    config.enabled = map.value(QStringLiteral("enabled")) == QJsonValue(true);
    config.minVersion = r.text("min_version", QStringLiteral("0.0.0"));
    config.androidUrl = r.text("android_url", QString());
    config.iosUrl = r.text("ios_url", QString());
    config.videoUrl = r.text("video_url", QString());
    const QJsonValue images = map.value(QStringLiteral("images"));
    if (images.isArray()) {
        // Elements are converted and not filtered, so the list keeps the length and order of the
        // setting.
        for (const QJsonValue &image : images.toArray())
            config.images.append(settingText(image));
    }
    return config;
}
