#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QString>

class SupabaseService;

// A copy of the signed-in user's own data (procedure "export_my_data") as an XLSX workbook in
// the interface language, saved in the temporary folder and offered through the share sheet.
class DataExportService
{
public:
    explicit DataExportService(SupabaseService &supabase);

    // Completes when the share sheet returns. Throws "no_data" for a null answer (nothing
    // written), "encode_failed" when no workbook comes out, a TypeError for an answer of the
    // wrong shape; failures of the call, of the file write and of the share pass unchanged.
    QCoro::Task<> exportAndShare();

    // The workbook of an "export_my_data" answer. Every cell is a text cell, so a value such as
    // "=HYPERLINK(...)" is never evaluated. Throws as exportAndShare() does for shape and encoding.
    static QByteArray buildWorkbook(const QJsonObject &data);

    // "korvani_data_<YYYY-MM-DD>.xlsx": one file per day, the same in both languages.
    static QString fileName(const QDate &day);

private:
    SupabaseService &m_supabase;
};
