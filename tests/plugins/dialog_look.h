// What the dialogs' tests share: the app's own look and language around a window of the app's,
// as a user meets the dialogs.
#pragma once

#include "core/theme/app_theme.h"
#include "kit/ui_locale.h"
#include "korvani/platform.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

namespace dialog_look {

// The app's style sheet, palette and font, once for the program.
inline void applyAppLook()
{
    static const bool applied = (AppTheme::apply(*qApp), true);
    (void)applied;
}

// The engine's side: the app's window the dialogs open over.
class WindowShell final : public platform::Shell
{
public:
    explicit WindowShell(QWidget *root) : m_root(root) {}
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return {}; }
    QStringList arguments() const override { return {}; }

private:
    QPointer<QWidget> m_root;
};

// The app's window in `language` ("ar" or "fr"), `width` px wide, installed as the dialogs' parent
// until it goes.
class AppWindow
{
public:
    AppWindow(const QString &language, int width)
    {
        applyAppLook();
        kit::Locale::instance().setLanguage(language);
        m_window.resize(width, 900);
        platform::install<platform::Shell>(std::make_shared<WindowShell>(&m_window));
    }
    ~AppWindow() { platform::install<platform::Shell>(nullptr); }
    AppWindow(const AppWindow &) = delete;
    AppWindow &operator=(const AppWindow &) = delete;

    QWidget *widget() { return &m_window; }

private:
    QWidget m_window;
};

// The dialog of that kind shown over the app's window (at most 5 s), else null.
template<class Dialog> Dialog *shownDialog()
{
    Dialog *found = nullptr;
    const bool seen = QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    found = d;
            }
            return found != nullptr;
        },
        5000);
    return seen ? found : nullptr;
}

} // namespace dialog_look
