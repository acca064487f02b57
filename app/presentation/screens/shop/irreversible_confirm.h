#pragma once

#include <QCoroTask>
#include <QString>

// Asks before something that cannot be undone: "Annuler" answers false, the red "Supprimer"
// true; a tap outside answers false.
QCoro::Task<bool> confirmIrreversible(QString title, QString text);
