#pragma once
// Readable Qt values in assertion messages, for every test program that compares them.

#include <QDateTime>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDateTime &at, std::ostream *out)
{
    *out << at.toString(Qt::ISODateWithMs).toStdString();
}
