#pragma once

#include <QString>

#include <functional>

class DesktopFrame;
class QWidget;

// The root application: theme, interface language, the route table, the two controllers that
// live for the whole process, and the frame around every screen (text scale kept between 0.85
// and 1.3, the 480-px column, the update screen in place of the navigator while required).
class KorvaniApp
{
public:
    static constexpr double minTextScale = 0.85;
    static constexpr double maxTextScale = 1.3;

    // `language` "ar" or "fr" (anything else starts in Arabic); `initialRoute` "/auth/lock" or
    // "/auth/username".
    KorvaniApp(QString language, QString initialRoute);

    const QString &language() const { return m_language; }
    const QString &initialRoute() const { return m_initialRoute; }

    // Sets the application up inside `root` (the engine's root view) and opens the first route.
    DesktopFrame *build(QWidget *root) const;

    static double clampTextScale(double systemScale);
    // The system's text scale: the screen's logical dots per inch over 96.
    static double systemTextScale();
    // The scale applied by the last build.
    static double textScale();
    // Tests: replaces the system's text scale (an empty function restores it).
    static void setTextScaleSource(std::function<double()> source);

private:
    QString m_language;
    QString m_initialRoute;
};
