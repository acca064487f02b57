#pragma once

#include <QCoroTask>

// Awaits a print and says its failure in an error bar, in the interface language: a blank code has
// its own message, anything else (no print dialog, a font or logo that fails to load) the message
// of the failure. A cancelled dialog is no failure.
QCoro::Task<> printReporting(QCoro::Task<> print);
