#pragma once

#include <QImage>
#include <QString>

// The application's own logo, "images/app_logo.png" of the assets folder (beside the fonts).
class AppLogo
{
public:
    AppLogo() = delete;

    static QString path();
    // Read once; a null image when the file is missing.
    static const QImage &image();
};
