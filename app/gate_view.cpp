/*
 * Keeps the navigator in a stack for good and lays an update screen over it on demand. rebuild()
 * runs at construction and on each change of the setting, and compares a key to decide whether the
 * screen shown still fits.
 */
#include "gate_view.h"

#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shared/update_screen.h"

#include "kit/overlay.h"

#include <QStackedLayout>

GateView::GateView(QWidget *navigator, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_navigator(navigator)
{
    setObjectName(QStringLiteral("GateView"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(navigator);
    // The controller must exist by now, as this is the only subscription.
    if (AppGateController *gate = AppGateController::to())
        gate->forceUpdate.subscribe(this, [this] { rebuild(); });
    rebuild();
}

void GateView::rebuild()
{
    const AppGateController *gate = AppGateController::to();
    if (!gate || !gate->mustUpdate()) {
        m_stack->setCurrentWidget(m_navigator);
        dropUpdateScreen();
        m_updateKey.clear();
        return;
    }
    const ForceUpdateConfig &config = gate->forceUpdate();
    // Only the number of images counts: three images swapped for three others give the same key
    // and keep the screen.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(config.minVersion).arg(config.images.size()).arg(config.videoUrl);
    if (m_update && key == m_updateKey)
        return;
    // Read before the old screen is dropped, which clears m_update. Replacing one update screen by
    // another leaves overlays open.
    const bool takingOver = !m_update;
    dropUpdateScreen();
    m_updateKey = key;
    if (takingOver)
        closeOverlays();
    m_update = new UpdateScreen(this);
    m_stack->addWidget(m_update);
    m_stack->setCurrentWidget(m_update);
    m_update->setFocus();
}

void GateView::dropUpdateScreen()
{
    if (!m_update)
        return;
    UpdateScreen *old = m_update;
    m_update = nullptr;
    m_stack->removeWidget(old);
    // Leaving the layout does not hide a widget, and it remains a child until deleted.
    old->hide();
    // Not at once: the change may arrive while one of its own handlers runs.
    old->deleteLater();
}

void GateView::closeOverlays()
{
    // A dialog or sheet of the screens below would stay drawn and usable over the update screen.
    kit::Overlay::instance().closeAll();
}
