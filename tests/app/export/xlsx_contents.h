#pragma once

// Reads an .xlsx back for the export tests: the sheet names in workbook order, each sheet's cell
// texts, and every cell that is not plain text (a formula, a number, a cached formula string).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace exporttest {

struct XlsxContents
{
    QStringList sheetNames;
    // By sheet name: rows from the first, each padded with "" to the sheet's widest row.
    QHash<QString, QList<QStringList>> rows;
    // "<sheet>!<cell>: <why>" for each cell that is not a shared or inline string.
    QStringList nonTextCells;
};

// Unpacks with the `unzip` program; throws std::runtime_error when the archive or its XML
// cannot be read.
XlsxContents readXlsx(const QByteArray &bytes);

} // namespace exporttest
