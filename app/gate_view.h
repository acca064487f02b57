#pragma once

#include "presentation/screens/shared/update_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

// Shows the navigator, or the update screen in its place while the gate says an update is
// required. Rebuilt on every change of the forced-update setting; a change of its minimum
// version, number of images or video address builds a fresh update screen. Taking over closes the
// dialogs and sheets open over the navigator.
class GateView : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `navigator`.
    explicit GateView(QWidget *navigator, QWidget *parent = nullptr);

    // The update screen while it is shown, else nullptr.
    UpdateScreen *updateScreen() const { return m_update; }

private:
    void rebuild();
    void dropUpdateScreen();
    // Closes every dialog and sheet open over the app.
    void closeOverlays();

    QStackedLayout *m_stack;
    QWidget *m_navigator;
    QPointer<UpdateScreen> m_update;
    QString m_updateKey;
};
