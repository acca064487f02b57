#pragma once

#include <QJsonValue>
#include <QString>

// The text form of a list element of a remote setting: a text as it is, a number or a flag as
// written, anything else as compact JSON ("null" for null).
QString settingText(const QJsonValue &value);
