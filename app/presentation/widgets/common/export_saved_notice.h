#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Says where an export's file was saved when no share sheet took it, with the way to open its
// folder (through the platform's address opener). Ends when the dialog is closed.
QCoro::Task<> showExportSaved(QString path, const QWidget *context = nullptr);
