// What the dialogs' tests share: the app's own look and language around a window of the app's,
// as a user meets the dialogs.
#pragma once

#include "core/theme/app_theme.h"
#include "kit/ui_locale.h"
#include "korvani/platform.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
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

// A home folder of a short path, as most are (a dialog is not widened by it), with the settings
// beside it (where Qt's dialogs keep their state too). Put back as it was when it goes.
class TemporaryHome
{
public:
    TemporaryHome()
        : m_base(QDir::tempPath() + QStringLiteral("/kvXXXXXX")), m_oldHome(qgetenv("HOME")),
          m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        const QDir root(m_base.path());
        m_home = root.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        qputenv("HOME", m_home.toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath(QStringLiteral("config")));
    }
    ~TemporaryHome()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    // The folder at `path` within home, made.
    QString folder(const QString &path) const
    {
        const QString made = QDir(m_home).filePath(path);
        QDir().mkpath(made);
        return made;
    }

private:
    QTemporaryDir m_base;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QString m_home;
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
