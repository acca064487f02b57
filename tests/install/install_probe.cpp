// Preloaded into the installed program by install_test (LD_PRELOAD), and idle unless
// KORVANI_INSTALL_PROBE names its log: signs the customer in through the sign-in screens as a
// person would, opens the statistics screen (charts) and the code scanner, then writes every library
// the process has loaded to the log and ends the program.
//
// It links nothing of Korvani: the router's few functions are bound on their first call, once the
// application has loaded the state kit and the probe has made that kit visible to it, so every
// library of the program is still found by the program itself.
#include "kit/router.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <link.h>

#include <list>

namespace {

QString logPath()
{
    return qEnvironmentVariable("KORVANI_INSTALL_PROBE");
}

void note(const QString &line)
{
    QFile log(logPath());
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

QStringList loadedObjects()
{
    QStringList paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &paths);
    return paths;
}

bool hasLoaded(const QString &fileName)
{
    for (const QString &path : loadedObjects())
        if (path.endsWith(QLatin1Char('/') + fileName))
            return true;
    return false;
}

QWidget *shown(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

void typeInto(QWidget *target, const QString &text)
{
    target->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The state kit the application loaded, made visible to the probe's calls into it.
bool kitVisible()
{
    static bool visible = false;
    if (!visible)
        visible = dlopen("libkorvani_kit.so", RTLD_NOLOAD | RTLD_LAZY | RTLD_GLOBAL) != nullptr;
    return visible;
}

QString route()
{
    return kitVisible() ? kit::Router::instance().currentRoute() : QString();
}

class Driver : public QObject
{
public:
    Driver()
    {
        connect(&m_tick, &QTimer::timeout, this, [this] { step(); });
        m_tick.start(50);
        note(QStringLiteral("step username"));
    }

private:
    enum class Step { username, pin, home, stats, scan, done };

    void open(const QString &name, Step next)
    {
        m_routes.push_back(kit::Router::instance().toNamed(name));
        m_step = next;
    }

    void step()
    {
        switch (m_step) {
        case Step::username: {
            QWidget *field = shown(QStringLiteral("usernameField"));
            QWidget *signIn = shown(QStringLiteral("signInButton"));
            auto *line = field ? field->findChild<QLineEdit *>() : nullptr;
            if (!line || !signIn || !signIn->isEnabled())
                return;
            typeInto(line, qEnvironmentVariable("KORVANI_INSTALL_PROBE_USER"));
            QTest::mouseClick(signIn, Qt::LeftButton, {}, signIn->rect().center());
            m_step = Step::pin;
            note(QStringLiteral("step pin"));
            return;
        }
        case Step::pin:
            if (QWidget *pin = shown(QStringLiteral("loginPin"))) {
                typeInto(pin, qEnvironmentVariable("KORVANI_INSTALL_PROBE_PIN"));
                m_step = Step::home;
                note(QStringLiteral("step home"));
            }
            return;
        case Step::home:
            if (route() == QLatin1String("/customer/home")) {
                open(QStringLiteral("/customer/stats"), Step::stats);
                note(QStringLiteral("step stats"));
            }
            return;
        case Step::stats:
            // The charts are made with the screen: once it is on top, their library is in or never.
            if (route() != QLatin1String("/customer/stats"))
                return;
            if (!hasLoaded(QStringLiteral("korvani_charts.so")))
                return finish(QStringLiteral("failed: the statistics screen has no chart library"));
            open(QStringLiteral("/customer/scan"), Step::scan);
            note(QStringLiteral("step scan"));
            return;
        case Step::scan:
            if (route() != QLatin1String("/customer/scan"))
                return;
            // The scanner starts its camera with the screen, through the media library.
            if (!hasLoaded(QStringLiteral("korvani_media.so")))
                return finish(QStringLiteral("failed: the scanner has no media library"));
            return finish(QStringLiteral("done"));
        case Step::done:
            return;
        }
    }

    void finish(const QString &outcome)
    {
        m_step = Step::done;
        m_tick.stop();
        for (const QString &path : loadedObjects())
            note(QStringLiteral("loaded ") + path);
        note(outcome);
        QCoreApplication::exit(outcome == QLatin1String("done") ? 0 : 1);
    }

    QTimer m_tick;
    Step m_step = Step::username;
    // The openings' tasks, kept until the program ends.
    std::list<QCoro::Task<QVariant>> m_routes;
};

void startProbe()
{
    if (logPath().isEmpty())
        return;
    // After the application object is complete: this runs from inside its constructor.
    QTimer::singleShot(0, [] { new Driver; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
