#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QString>

class SupabaseService;

// Where an export's workbook was written, and whether a share sheet took it from there.
struct ExportedFile
{
    QString path;
    bool shared = false;
};

// A copy of the signed-in user's own data (procedure "export_my_data") as an XLSX workbook in
// the interface language, saved in the temporary folder and offered through the share sheet.
class DataExportService
{
public:
    explicit DataExportService(SupabaseService &supabase);

    // Completes when the share sheet returns, or at once without one. It fails only when nothing
    // was written: "no_data" for a null answer, "encode_failed" when no workbook comes out, a
    // TypeError for an answer of the wrong shape; failures of the call and of the file write pass
    // unchanged. A written file that no share sheet could take (none installed, or it failed) is
    // answered unshared, with its path, for the caller to say where it is.
    QCoro::Task<ExportedFile> exportAndShare();

    // The workbook of an "export_my_data" answer. Every cell is a text cell, so a value such as
    // "=HYPERLINK(...)" is never evaluated. Throws as exportAndShare() does for shape and encoding.
    static QByteArray buildWorkbook(const QJsonObject &data);

    // "korvani_data_<YYYY-MM-DD>.xlsx": one file per day, the same in both languages.
    static QString fileName(const QDate &day);

private:
    SupabaseService &m_supabase;
};
