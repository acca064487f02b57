#pragma once

#include "../core/language_guard.h"

#include <kit/ui_locale.h>

#include <QAbstractButton>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// A 480-px column on screen in one interface language, right to left for Arabic.
class LanguageColumn
{
public:
    explicit LanguageColumn(const QString &language, int height = 800)
        : m_guard(language), m_previousDirection(QGuiApplication::layoutDirection())
    {
        QGuiApplication::setLayoutDirection(kit::Locale::directionOf(language));
        column.setLayoutDirection(kit::Locale::directionOf(language));
        column.resize(480, height);
    }
    ~LanguageColumn() { QGuiApplication::setLayoutDirection(m_previousDirection); }

    bool show()
    {
        column.show();
        return QTest::qWaitForWindowExposed(&column);
    }

    QWidget column;

private:
    LanguageGuard m_guard;
    Qt::LayoutDirection m_previousDirection;
};

// Whether a label, a button or a tooltip under `root` reads `text`, direction marks and isolates
// aside.
inline bool showsText(const QWidget *root, const QString &text)
{
    const auto plain = [](QString t) {
        t.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
        return t.trimmed();
    };
    for (const QWidget *w : root->findChildren<const QWidget *>()) {
        if (plain(w->toolTip()) == text)
            return true;
        if (const auto *label = qobject_cast<const QLabel *>(w); label && plain(label->text()) == text)
            return true;
        if (const auto *button = qobject_cast<const QAbstractButton *>(w);
            button && plain(button->text()) == text)
            return true;
    }
    return false;
}

// Types text one character at a time (QTest::keyClicks asserts on anything but ASCII).
inline void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Deletes what was let go with deleteLater.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes a picture of a widget when KORVANI_WIDGET_SHOTS names a folder (for review by eye).
inline void saveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANI_WIDGET_SHOTS");
    if (dir.isEmpty())
        return;
    for (int i = 0; i < 3; ++i) // layouts that answer layouts
        QCoreApplication::sendPostedEvents();
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Whether two pictures of the same size differ only in a few anti-aliased pixels.
inline bool imagesLookAlike(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                90)
                ++differing;
        }
    }
    return differing * 50 <= a.width() * a.height();
}

#include "core/theme/app_theme.h"

#include <QApplication>

// The application's fonts, palette and style sheet, as the running app has them.
inline void applyTheme()
{
    static bool applied = false;
    if (applied)
        return;
    AppTheme::apply(*qApp);
    applied = true;
}

// The box of the pixels near `color` in a picture (empty when none): where a text's ink or an
// icon was drawn.
inline QRect colourBox(const QImage &image, const QColor &color, int tolerance = 90)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                tolerance)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A widget as painted, after the layouts settled.
inline QImage paintedImage(QWidget *widget)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
