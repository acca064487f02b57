#pragma once

#include <QImage>
#include <QString>

// The application's own logo, "images/app_logo.png" of the assets folder (beside the fonts).
class AppLogo
{
public:
    AppLogo() = delete;

    static QString path();
    // Starts reading the logo on a worker thread, for a first screen that shows it: the reading
    // then overlaps building that screen.
    static void preload();
    // Read once, premultiplied; a null image when the file is missing.
    static const QImage &image();
};
