// The application library's entry point, called once by the UI engine on the UI thread with the
// program's arguments after the root view exists. It fills the root view.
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
    // Arabic is the default interface language: right to left.
    root->setLayoutDirection(Qt::RightToLeft);
    auto *content = new QLabel(QStringLiteral("كورفاني"), root);
    content->setObjectName(QStringLiteral("KorvaniApp"));
    content->setAlignment(Qt::AlignCenter);
    root->layout()->addWidget(content);
    return 0;
}
