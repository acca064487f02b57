#pragma once

#include <QString>

class QWidget;

// A product's 48-pixel photo with rounded corners over a grey picture glyph, which shows until the
// photo has loaded (and stays without a photo).
QWidget *productPhotoBox(const QString &url, const QString &placeholderName = {});
