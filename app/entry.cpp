// The application library's entry point, called once by the UI engine on the UI thread with the
// program's arguments after the root view exists. It fills the root view.
#include "kit/lifecycle.h"
#include "korvani/engine.h"
#include "korvani/platform.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int UI_CALL korvani_app_main(int argc,
                                                                                const char *const *argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto shell = platform::find<platform::Shell>();
    QWidget *root = shell ? shell->rootView() : nullptr;
    if (!root)
        return 1;
    // Put away is the root view minimised or hidden where it is the window itself, or the host's
    // window minimised or hidden where the view lives inside it.
    auto &lifecycle = kit::Lifecycle::instance();
    lifecycle.watchWindow(root);
    lifecycle.setHostState(shell->hostState());
    QObject::connect(shell.get(), &platform::Shell::hostStateChanged, &lifecycle,
                     &kit::Lifecycle::setHostState);
    // Arabic is the default interface language: right to left.
    root->setLayoutDirection(Qt::RightToLeft);
    auto *content = new QLabel(QStringLiteral("كورفاني"), root);
    content->setObjectName(QStringLiteral("KorvaniApp"));
    content->setAlignment(Qt::AlignCenter);
    root->layout()->addWidget(content);
    return 0;
}
