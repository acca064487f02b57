#include "bench_app.h"

#include "core/theme/app_theme.h"

namespace bench {

BenchApp::BenchApp(int &argc, char **argv) : QApplication(offscreenUnlessSet(argc), argv)
{
    AppTheme::apply(*this);
}

// The platform must be chosen before QApplication is built.
int &BenchApp::offscreenUnlessSet(int &argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace bench
