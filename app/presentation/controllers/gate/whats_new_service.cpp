/*
 * Decides whether the what's-new show is due, by comparing its revision with the one stored in
 * QSettings, and keeps the caller waiting while the dialog is open.
 */
#include "presentation/controllers/gate/whats_new_service.h"

#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shared/onboard_screen.h"

#include "kit/overlay.h"

#include <QPointer>
#include <QSettings>

QCoro::Task<> WhatsNewService::maybeShowWhatsNew()
{
    if (_showing)
        co_return;
    const AppGateController *gate = AppGateController::to();
    if (!gate)
        co_return;
    const OnboardConfig config = gate->whatsNew();
    if (!config.enabled || !config.hasContent() || config.rev.isEmpty())
        co_return;
    if (QSettings().value(QLatin1String(seenPreference)).toString() == config.rev)
        co_return;

    // Set before the wait, so a second call made while the dialog is open returns at once.
    _showing = true;
    // The callback is built before the screen exists, so both share a pointer that is filled
    // afterwards and turns null if the screen is destroyed.
    auto screen = std::make_shared<QPointer<OnboardScreen>>();
    *screen = new OnboardScreen(config, [screen, rev = config.rev] {
        // The revision is stored only here, so a show that ends without this callback is due
        // again.
        QSettings().setValue(QLatin1String(seenPreference), rev);
        if (*screen)
            kit::Overlay::close(*screen);
    });
    kit::DialogOptions options;
    options.dismissible = false;
    options.barrier = Qt::transparent;
    options.horizontalInset = 0;
    options.verticalInset = 0;
    try {
        co_await kit::Overlay::instance().dialog(*screen, options);
    } catch (...) {
        // Without this reset a failed dialog would block later shows until the process ends.
        _showing = false;
        throw;
    }
    _showing = false;
}
