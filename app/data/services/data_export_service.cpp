/*
 * Turns the account data the backend returns into an .xlsx workbook, saves it in the temporary
 * folder and offers it to the platform's share sheet. The data is first checked and flattened into
 * sheets of plain text, then encoded through libxlsxwriter, which is loaded at run time, and only
 * then written to its final place. Wrong shapes, encoding failures and file errors end the export
 * with an exception. Once the file is committed, a missing share sheet or a standard exception
 * from it only changes the shared flag in the result.
 */
#include "data/services/data_export_service.h"

#include "core/services/type_error.h"
#include "data/backend/supabase_service.h"
#include "data/models/json_reader.h"
#include "data/repositories/accounts_repository.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_notices.h"
#include "l10n/texts_shared.h"
#include "l10n/texts_shop.h"

#include "kit/clock.h"

#include "korvani/platform.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLibrary>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <xlsxwriter.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

using namespace Qt::StringLiterals;

// Carries only messages about sharing; failures before that point reach the caller as exceptions.
Q_LOGGING_CATEGORY(lcExport, "korvani.app.export")

// One sheet as it will be written: a title and rows of text cells.
struct Sheet
{
    // Becomes the worksheet's tab name, so it must be one libxlsxwriter accepts.
    QString title;
    QList<QStringList> rows;
};

// Gives every failure inside encode() the same message, so a caller cannot tell a missing library
// from a failed write.
[[noreturn]] void encodeFailed()
{
    throw std::runtime_error("encode_failed");
}

// Asked again for each text, so an export follows the language in force while its sheets are
// built.
bool isFr()
{
    return InterfaceLanguage::isFrench();
}

QString t(const Text &entry)
{
    // pick() receives false for French and true for any other interface language.
    return entry.pick(!isFr());
}

// QJsonObject::value() gives Undefined for a missing key and Null for a JSON null; both count as
// absent. An empty string, 0 and false are present values.
bool isAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

QString numberText(const QJsonValue &value)
{
    // Whole numbers arrive as integers; the rest in their shortest fixed form (150.5, not 1.505e+02).
    const QVariant number = value.toVariant();
    // Taken before any conversion to double, which would round large integers: 9007199254740993
    // keeps its last digit here but would turn into 9007199254740992.
    if (number.typeId() == QMetaType::LongLong)
        return QString::number(number.toLongLong());
    const double real = value.toDouble();
    // A whole number held as a double loses its fraction part, so 150.0 becomes "150". Below 2^53
    // a double holds each integer exactly and the cast to qint64 fits; the finite test keeps
    // infinity and NaN away from that cast.
    if (std::isfinite(real) && real == std::trunc(real) && std::abs(real) < 9007199254740992.0)
        return QString::number(qint64(real));
    // Larger whole numbers also end here, and the 'f' format still writes them out in digits: 1e20
    // gives a 1 and twenty zeros, with no exponent.
    return QString::number(real, 'f', QLocale::FloatingPointShortest);
}

// The text form of what the backend sent; missing and null are "".
QString text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    // A JSON document has either an array or an object at its root, so the two need separate
    // cases. Both are written on one line, without added spaces.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// A readable ISO-8601 time in local "yyyy-MM-dd HH:mm"; any other text unchanged.
QString date(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    const QString raw = text(value);
    // The value has already passed through text(), so a number or a boolean in a date field also
    // comes back as its text and does not stop the export.
    const std::optional<QDateTime> when = parseIsoTimestamp(raw);
    if (!when)
        return raw;
    // The C locale keeps the digits and layout the same in both interface languages. A time of
    // 23:30 UTC on a device one hour ahead shows as 00:30 of the next day.
    return QLocale::c().toString(when->toLocalTime(), u"yyyy-MM-dd HH:mm"_s);
}

// Only a JSON true gives yes. A missing value, null, 1 and the string "true" all give no, so the
// cell is never empty.
QString yesNo(const QJsonValue &value)
{
    return value.isBool() && value.toBool() ? t(Texts::exportYes) : t(Texts::exportNo);
}

bool isTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

QJsonObject objectAt(const QJsonObject &data, const QString &key)
{
    // A missing section gives an empty object, whose lookups then come out as empty texts: the
    // sheet keeps its labels. A value of another type stops the export.
    const QJsonValue value = data.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isObject())
        throw TypeError(u"\"%1\" of the export is not an object"_s.arg(key));
    return value.toObject();
}

// A list of objects; nothing when the key is missing or null.
std::optional<QList<QJsonObject>> optListAt(const QJsonObject &data, const QString &key)
{
    const QJsonValue value = data.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isArray())
        throw TypeError(u"\"%1\" of the export is not a list"_s.arg(key));
    QList<QJsonObject> rows;
    for (const QJsonValue &element : value.toArray()) {
        // One wrong element refuses the whole list: [{...}, 5] throws and does not drop the 5, so
        // no export is silently incomplete.
        if (!element.isObject())
            throw TypeError(u"\"%1\" of the export holds something other than objects"_s.arg(key));
        rows.append(element.toObject());
    }
    return rows;
}

QList<QJsonObject> listAt(const QJsonObject &data, const QString &key)
{
    // Missing and empty become the same here. Where the difference matters, as for products and
    // memberships, optListAt is used directly.
    return optListAt(data, key).value_or(QList<QJsonObject>());
}

// Label/value rows, no header.
Sheet kvSheet(const QString &title, const QList<QStringList> &pairs)
{
    return Sheet{title, pairs};
}

// A header row, then one row per element in list order.
Sheet tableSheet(const QString &title, const QStringList &headers, const QList<QJsonObject> &elements,
                 const std::function<QStringList(const QJsonObject &)> &row)
{
    // The inner braces make the headers one single row. An empty list therefore still gives a
    // sheet with its header, and three elements give four rows.
    Sheet sheet{title, {headers}};
    for (const QJsonObject &element : elements)
        sheet.rows.append(row(element));
    return sheet;
}

QString itemsText(const QJsonObject &order)
{
    QStringList items;
    // Items are read while the orders sheet is built, so an "items" value of the wrong type throws
    // before the workbook is begun. A missing list gives an empty cell.
    for (const QJsonObject &item : listAt(order, u"items"_s))
        items.append(text(item.value("product"_L1)) + u" ×"_s + text(item.value("qty"_L1)));
    return items.join(t(Texts::exportItemSeparator));
}

Sheet profileSheet(const QJsonObject &profile)
{
    // These rows are fixed, so a profile without a phone still shows the phone label beside an
    // empty cell.
    return kvSheet(t(Texts::exportMyInformation),
                   {{t(Texts::exportName), text(profile.value("name"_L1))},
                    {t(Texts::receiptPhone), text(profile.value("phone"_L1))},
                    {t(Texts::exportType), text(profile.value("role"_L1))},
                    {t(Texts::language), text(profile.value("language"_L1))},
                    {t(Texts::exportSignUpDate), date(profile.value("created_at"_L1))}});
}

Sheet ordersSheet(const QList<QJsonObject> &orders)
{
    return tableSheet(t(Texts::orders),
                      {t(Texts::date), t(Texts::exportOtherParty), t(Texts::exportStatus), t(Texts::total),
                       t(Texts::exportPaid), t(Texts::exportProducts)},
                      orders, [](const QJsonObject &o) {
                          // Cells meet their headers by position alone: six headers above, six
                          // values here. A column added, moved or removed has to change in both
                          // lists, and the same holds for the other tables.
                          return QStringList{date(o.value("date"_L1)),   text(o.value("counterparty"_L1)),
                                             text(o.value("status"_L1)), text(o.value("total"_L1)),
                                             yesNo(o.value("paid"_L1)),  itemsText(o)};
                      });
}

Sheet debtsSheet(const QList<QJsonObject> &debts)
{
    return tableSheet(t(Texts::debts),
                      {t(Texts::date), t(Texts::exportOtherParty), t(Texts::amount),
                       t(Texts::exportDescription)},
                      debts, [](const QJsonObject &d) {
                          return QStringList{date(d.value("date"_L1)), text(d.value("counterparty"_L1)),
                                             text(d.value("amount"_L1)), text(d.value("description"_L1))};
                      });
}

Sheet paymentsSheet(const QList<QJsonObject> &payments)
{
    return tableSheet(t(Texts::exportPayments),
                      {t(Texts::date), t(Texts::exportType), t(Texts::exportBank), t(Texts::amount),
                       t(Texts::exportStatus)},
                      payments, [](const QJsonObject &p) {
                          // Type, bank and status are written as the backend sent them; only the
                          // headers are translated.
                          return QStringList{date(p.value("date"_L1)), text(p.value("type"_L1)),
                                             text(p.value("bank"_L1)), text(p.value("amount"_L1)),
                                             text(p.value("status"_L1))};
                      });
}

Sheet messagesSheet(const QList<QJsonObject> &messages)
{
    return tableSheet(
        t(Texts::messages), {t(Texts::date), t(Texts::exportSender), t(Texts::exportMessageText)}, messages,
        [](const QJsonObject &m) {
            // Without a true "from_me" the message is put down to the other side, also when the
            // field is missing.
            const QString sender =
                isTrue(m.value("from_me"_L1)) ? t(Texts::exportMe) : t(Texts::exportOtherSide);
            // The tag stands in front of the content, so a message that is only an image still has
            // something in its cell.
            const QString image = isTrue(m.value("has_image"_L1)) ? t(Texts::exportImageTag) : QString();
            return QStringList{date(m.value("date"_L1)), sender, image + text(m.value("content"_L1))};
        });
}

// The Arabic name in both languages: it is the one every product has.
Sheet productsSheet(const QList<QJsonObject> &products)
{
    return tableSheet(t(Texts::exportProducts),
                      {t(Texts::exportName), t(Texts::price), t(Texts::stock), t(Texts::available)}, products,
                      [](const QJsonObject &p) {
                          return QStringList{text(p.value("name_ar"_L1)), text(p.value("price"_L1)),
                                             text(p.value("stock"_L1)), yesNo(p.value("available"_L1))};
                      });
}

Sheet membershipsSheet(const QList<QJsonObject> &memberships)
{
    return tableSheet(t(Texts::exportShops),
                      {t(Texts::exportShop), t(Texts::exportJoined), t(Texts::exportCreditEnabled),
                       t(Texts::exportCreditLimit)},
                      memberships, [](const QJsonObject &m) {
                          // A missing "credit_enabled" reads as no, while a missing limit leaves
                          // its cell empty and does not become 0.
                          return QStringList{text(m.value("shop"_L1)), date(m.value("joined_at"_L1)),
                                             yesNo(m.value("credit_enabled"_L1)),
                                             text(m.value("credit_limit"_L1))};
                      });
}

// The counts, 0 for any the backend left out.
Sheet summarySheet(const QJsonObject &summary)
{
    // text() alone would turn a missing count into an empty cell, so absence is tested first. A
    // value that is present is written as it came.
    const auto count = [&summary](const char *key) {
        const QJsonValue value = summary.value(QLatin1String(key));
        return isAbsent(value) ? u"0"_s : text(value);
    };
    return kvSheet(t(Texts::exportSummary), {{t(Texts::orderCountFigure), count("orders_total")},
                                             {t(Texts::exportDebtCount), count("debts_count")},
                                             {t(Texts::exportDebtSum), count("debts_sum")},
                                             {t(Texts::exportMessageCount), count("messages_total")}});
}

QList<Sheet> sheetsOf(const QJsonObject &data)
{
    // Every shape is checked before anything is written.
    const QJsonObject profile = objectAt(data, u"profile"_s);
    const QJsonObject summary = objectAt(data, u"summary"_s);
    const QList<QJsonObject> orders = listAt(data, u"orders"_s);
    const QList<QJsonObject> debts = listAt(data, u"debts"_s);
    const QList<QJsonObject> payments = listAt(data, u"payments"_s);
    const QList<QJsonObject> messages = listAt(data, u"messages"_s);
    // Products and memberships stay optional: a missing or null key leaves the sheet out, while an
    // empty list still gives one with only its header. The workbook has six sheets without them
    // and eight with both.
    const std::optional<QList<QJsonObject>> products = optListAt(data, u"products"_s);
    const std::optional<QList<QJsonObject>> memberships = optListAt(data, u"memberships"_s);

    QList<Sheet> sheets;
    sheets.append(profileSheet(profile));
    sheets.append(ordersSheet(orders));
    sheets.append(debtsSheet(debts));
    sheets.append(paymentsSheet(payments));
    sheets.append(messagesSheet(messages));
    if (products)
        sheets.append(productsSheet(*products));
    if (memberships)
        sheets.append(membershipsSheet(*memberships));
    sheets.append(summarySheet(summary));
    return sheets;
}

// The workbook writer is loaded on the first export, not with the application: only exports use
// it, and loading it with the rest would add to every start.
struct XlsxWriter
{
    // decltype takes the exact signatures from the library's header without evaluating the names,
    // so nothing here needs the library at link time.
    decltype(&workbook_new) workbookNew = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&workbook_close) close = nullptr;

    // All four are needed for even the smallest export, so a library that lacks one counts as not
    // loaded.
    bool isLoaded() const { return workbookNew && addWorksheet && writeString && close; }
};

const XlsxWriter &xlsxWriter()
{
    // Runs once, on first use, and concurrent first callers wait for it. The outcome is kept for
    // the life of the process, so a failed load is not tried again by a later export.
    static const XlsxWriter writer = [] {
        XlsxWriter loaded;
        // The library named by the build is tried first, then the plain name, which the system's
        // own search resolves.
        for (const QString &name : {QStringLiteral(KORVANI_XLSXWRITER_LIBRARY), u"xlsxwriter"_s}) {
            // Destroying a QLibrary does not unload what it loaded, so the resolved functions stay
            // valid after this object is gone.
            QLibrary library(name);
            if (!library.load())
                continue;
            // Every successful load sets all four pointers again, so functions from two different
            // libraries are never mixed.
            loaded.workbookNew = reinterpret_cast<decltype(&workbook_new)>(library.resolve("workbook_new"));
            loaded.addWorksheet = reinterpret_cast<decltype(&workbook_add_worksheet)>(
                library.resolve("workbook_add_worksheet"));
            loaded.writeString = reinterpret_cast<decltype(&worksheet_write_string)>(
                library.resolve("worksheet_write_string"));
            loaded.close = reinterpret_cast<decltype(&workbook_close)>(library.resolve("workbook_close"));
            if (loaded.isLoaded())
                break;
        }
        return loaded;
    }();
    return writer;
}

QByteArray encode(const QList<Sheet> &sheets)
{
    const XlsxWriter &xlsx = xlsxWriter();
    if (!xlsx.isLoaded())
        encodeFailed();
    // This libxlsxwriter only writes to a file: encode into a private folder, then read it back.
    QTemporaryDir folder;
    if (!folder.isValid())
        encodeFailed();
    const QString path = folder.filePath(u"workbook.xlsx"_s);
    // encodeName() converts the path to the form the system's file functions expect, which matters
    // when the temporary folder has letters outside ASCII.
    lxw_workbook *workbook = xlsx.workbookNew(QFile::encodeName(path).constData());
    if (!workbook)
        encodeFailed();

    // A new workbook here has no sheet at all (a default one is added only when it is closed
    // empty), so there is no starting sheet to remove afterwards.
    bool complete = true;
    for (const Sheet &sheet : sheets) {
        // libxlsxwriter answers null for a title Excel would refuse, such as one longer than 31
        // characters or one already used in the workbook.
        lxw_worksheet *worksheet = xlsx.addWorksheet(workbook, sheet.title.toUtf8().constData());
        if (!worksheet) {
            // Throwing at this point would skip close(), which also frees the workbook. The
            // failure is noted and raised after closing.
            complete = false;
            break;
        }
        // Rows and columns count from 0, so the first row of a sheet lands in row 1 as Excel shows
        // it. The loops stop at the first cell that fails.
        for (qsizetype r = 0; r < sheet.rows.size() && complete; ++r) {
            const QStringList &row = sheet.rows.at(r);
            for (qsizetype c = 0; c < row.size() && complete; ++c) {
                // Strings only, never numbers or formulas, so "=..." stays text. An empty text
                // leaves the cell empty.
                if (row.at(c).isEmpty())
                    continue;
                // Any error gives up the whole export, for example a text above Excel's limit of
                // 32767 characters in one cell. The null argument means no cell format.
                complete = xlsx.writeString(worksheet, lxw_row_t(r), lxw_col_t(c),
                                            row.at(c).toUtf8().constData(), nullptr) == LXW_NO_ERROR;
            }
        }
    }
    // Closing is what writes the file, and it releases the workbook, so it runs for an incomplete
    // one too and must come before the file is read.
    const lxw_error closed = xlsx.close(workbook);
    if (!complete || closed != LXW_NO_ERROR)
        encodeFailed();

    // Declared after the folder, so it is closed before the folder's destructor removes the
    // workbook from disk.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        encodeFailed();
    const QByteArray bytes = file.readAll();
    // readAll() returns an empty array when reading fails, and a finished workbook is never empty.
    if (bytes.isEmpty())
        encodeFailed();
    return bytes;
}

} // namespace

DataExportService::DataExportService(SupabaseService &supabase) : m_supabase(supabase) {}

QByteArray DataExportService::buildWorkbook(const QJsonObject &data)
{
    // sheetsOf() finishes before encode() starts, so data of the wrong shape throws without
    // loading the library or creating a folder.
    return encode(sheetsOf(data));
}

QString DataExportService::fileName(const QDate &day)
{
    return u"korvani_data_"_s + day.toString(u"yyyy-MM-dd"_s) + u".xlsx"_s;
}

QCoro::Task<ExportedFile> DataExportService::exportAndShare()
{
    const std::optional<QJsonObject> data = co_await AccountsRepository(m_supabase.client()).myData();
    if (!data)
        throw std::runtime_error("no_data");
    // Built in memory before the target is opened, so data that cannot be encoded leaves an
    // earlier export untouched.
    const QByteArray bytes = buildWorkbook(*data);

    // The day is the local one, so the name matches the user's calendar and not the UTC date.
    const QString path = QDir::tempPath() + u'/' + fileName(kit::Clock::current().now().toLocalTime().date());
    QSaveFile file(path); // replaces an earlier export of the same day
    // QSaveFile writes to a temporary file and moves it into place only on commit(). A failed or
    // short write ends the chain before that, and the earlier file survives.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error((u"FileSystemException: "_s + file.errorString()).toStdString());

    // From here the export has worked: a share sheet that cannot take the file leaves it where it is.
    const auto share = platform::find<platform::ShareSheet>();
    if (!share) {
        qCInfo(lcExport, "no share sheet: the export stays in the temporary folder");
        co_return ExportedFile{path, false};
    }
    bool shared = false;
    try {
        co_await share->shareFiles({path}, t(Texts::exportShareTitle));
        // Reached only when the share sheet returns without throwing; otherwise the flag stays
        // false and the path is still handed back.
        shared = true;
    } catch (const std::exception &e) {
        // The export stands: unshared, the screen says where the file was saved.
        qCWarning(lcExport, "the share sheet did not take the export (%s)", e.what());
    }
    co_return ExportedFile{path, shared};
}
