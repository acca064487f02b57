#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The remote setting "force_update": whether versions below a minimum must update first, and
// what the update screen shows.
struct ForceUpdateConfig
{
    bool enabled = false;
    QString minVersion = QStringLiteral("0.0.0");
    // The address the update button opens, on every platform.
    QString androidUrl;
    QString iosUrl;
    QStringList images;
    QString videoUrl;

    // "enabled" counts only as the JSON value true; a present address or version that is not
    // text throws ModelFormatError; "images" that is not a list gives none.
    static ForceUpdateConfig fromMap(const QJsonObject &map);

    friend bool operator==(const ForceUpdateConfig &, const ForceUpdateConfig &) = default;
};
