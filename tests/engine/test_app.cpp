// A stand-in application library: records how the engine called it and fills the root view.
#include "korvani/engine.h"
#include "korvani/platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

// C linkage keeps the names unmangled so they can be looked up as plain text, and default
// visibility exports them even when the build hides symbols.
#define TEST_APP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::string> g_args;
int g_runs = 0;
std::string g_services;

// The platform services the entry point finds, one name a line.
std::string installedServices()
{
    std::string out;
    auto line = [&out](bool installed, const char *name) {
        if (installed)
            out += std::string(name) + '\n';
    };
    using namespace platform;
    line(bool(find<AppLinks>()), AppLinks::serviceKey);
    line(bool(find<FileDialog>()), FileDialog::serviceKey);
    line(bool(find<CloudCore>()), CloudCore::serviceKey);
    line(bool(find<SecureStore>()), SecureStore::serviceKey);
    line(bool(find<UserVerification>()), UserVerification::serviceKey);
    line(bool(find<PrintDialog>()), PrintDialog::serviceKey);
    line(bool(find<ShareSheet>()), ShareSheet::serviceKey);
    line(bool(find<SmsCode>()), SmsCode::serviceKey);
    line(bool(find<BrowserOpen>()), BrowserOpen::serviceKey);
    return out;
}

// Closes the window once it is on screen, so a launcher run ends by itself.
class CloseWhenShown : public QObject
{
public:
    using QObject::QObject;
    // Closing waits for the next turn of the event loop, so the show event is finished first. If
    // the widget goes before that, the timer is dropped with it. The cast holds because the filter
    // is installed on the root widget; returning false lets the event through.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            QTimer::singleShot(0, watched, [w = static_cast<QWidget *>(watched)] { w->close(); });
        return false;
    }
};

} // namespace

TEST_APP_EXPORT int korvani_test_app_runs()
{
    return g_runs;
}

// What the last run of the entry point found installed, one service name a line.
TEST_APP_EXPORT const char *korvani_test_app_services()
{
    // The pointer is good until the next run of the entry point replaces the text.
    return g_services.c_str();
}

TEST_APP_EXPORT int korvani_test_app_argc()
{
    return static_cast<int>(g_args.size());
}

TEST_APP_EXPORT const char *korvani_test_app_arg(int i)
{
    // An index outside the recorded arguments makes at() throw.
    return g_args.at(static_cast<size_t>(i)).c_str();
}

// The recording comes first, so a run that fails afterwards is still counted and its arguments and
// services can be read.
TEST_APP_EXPORT int korvani_app_main(int argc, const char *const *argv)
{
    ++g_runs;
    g_args.assign(argv, argv + argc);
    g_services = installedServices();
#if defined(TEST_APP_FAILS)
    return 3;
#else
    auto shell = platform::find<platform::Shell>();
    if (!shell || !shell->rootView())
        return 2;
    QWidget *root = shell->rootView();
    auto *label = new QLabel(QStringLiteral("korvani test app"), root);
    label->setObjectName(QStringLiteral("testAppLabel"));
    root->layout()->addWidget(label);
    // A loop of its own ahead of the other options, so the file is written even when "--throw" is
    // given before it.
    for (const std::string &a : g_args) {
        if (a.rfind("--services-file=", 0) == 0) {
            // The prefix is 16 characters long, so "--services-file=out.txt" gives "out.txt".
            QFile f(QString::fromStdString(a.substr(16)));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::fromStdString(g_services));
        }
    }
    for (const std::string &a : g_args) {
        // The root view is the filter's parent and deletes it.
        if (a == "--close-when-shown")
            root->installEventFilter(new CloseWhenShown(root));
        if (a == "--throw")
            throw std::runtime_error("entry failed on purpose");
    }
    return 0;
#endif
}
