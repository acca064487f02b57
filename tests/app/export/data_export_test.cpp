// The data export: the workbook read back from its bytes (sheets, headers, order, text-only
// cells, dates, both languages) and the service over a scripted backend and a recording share
// sheet (the day's file in the temporary folder, "no_data", failures passed on).
#include "xlsx_contents.h"

#include "language_guard.h"
#include "services_test_support.h"

#include "core/services/type_error.h"
#include "data/backend/supabase_service.h"
#include "data/services/data_export_service.h"

#include "kit/clock.h"

#include "korvani/platform.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace Qt::StringLiterals;
using exporttest::readXlsx;
using exporttest::XlsxContents;
using Rows = QList<QStringList>;

// Tests DataExportService at two levels. The workbook tests pass a JSON answer straight to
// buildWorkbook and read the bytes back, under a LanguageGuard where titles and words are
// compared. The service tests run exportAndShare against a scripted backend, with the clock,
// temporary folder and share sheet replaced, and look at the request, the file written and what
// was shared. Both start from baseAnswer, which single tests extend or damage, so a change to its
// values has to be carried into the expected rows.
QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // A mistyped literal stops the test here. Otherwise it would parse as an empty object and the
    // failure would appear far away, in the sheets.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("bad test JSON: " + error.errorString().toStdString());
    return document.object();
}

// Unlike json, it does not check for parse errors: a bad literal gives an empty array, which shows
// up as missing rows in the expected sheets.
QJsonArray jsonList(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// A customer's answer without products and memberships. The zone of the run is Asia/Dubai (+4).
QJsonObject baseAnswer()
{
    // The values vary on purpose: dates with a Z, an offset or microseconds, one that is no date,
    // one null and one missing; amounts as numbers and as text; an unknown key at the end. The
    // payment at 22:30 UTC on the 4th falls at 02:30 on the 5th in the local zone, so its day
    // changes too.
    return json(R"json({
      "profile": {"name": "Aminetou", "phone": "22334455", "role": "customer", "language": "fr",
                  "created_at": "2026-03-05T10:07:00.123456+00:00"},
      "orders": [
        {"date": "2026-03-05T10:07:00Z", "counterparty": "Boutique Nour", "status": "delivered",
         "total": 150.5, "paid": true,
         "items": [{"product": "Lait", "qty": 2}, {"product": "Pain", "qty": 1}]},
        {"date": "hier", "counterparty": "=HYPERLINK(\"http://x.example\",\"ouvrir\")", "status": "pending",
         "total": 150, "paid": false, "items": []}
      ],
      "debts": [{"date": null, "counterparty": "Boutique Nour", "amount": 300, "description": "=1+1"}],
      "payments": [{"date": "2026-03-04 22:30:00+00", "type": "transfer", "bank": "bankily", "amount": "75",
                    "status": "approved"}],
      "messages": [
        {"date": "2026-03-05T10:07:00Z", "from_me": true, "content": "", "has_image": true},
        {"from_me": false, "content": "Bonjour", "has_image": false}
      ],
      "summary": {"orders_total": 2, "debts_count": 1, "messages_total": 2},
      "other_key": {"ignored": true}
    })json");
}

// The second product lacks its French name and stock, has a null price and gives its availability
// as a text, to show what a cell holds when a value is missing or of another type.
QJsonObject withShopAndMemberships()
{
    QJsonObject answer = baseAnswer();
    answer.insert(u"products"_s, jsonList(R"([
        {"name_ar": "حليب", "name_fr": "Lait", "price": 40, "stock": 12.5, "available": true},
        {"name_ar": "خبز", "price": null, "available": "yes"}])"));
    answer.insert(u"memberships"_s, jsonList(R"([
        {"shop": "Boutique Nour", "joined_at": "2026-01-02T08:00:00Z", "credit_enabled": true,
         "credit_limit": 1000}])"));
    return answer;
}

// Builds and reads back a workbook, checking on the way that no cell is stored as something other
// than text. The check is an expectation, so the contents are still returned and the caller's
// comparisons run as well.
XlsxContents workbookOf(const QJsonObject &answer)
{
    const XlsxContents contents = readXlsx(DataExportService::buildWorkbook(answer));
    EXPECT_EQ(contents.nonTextCells, QStringList()) << "every cell must be a text cell";
    return contents;
}

// The sheets present without products and memberships. The summary is last, and the test of
// optional sheets relies on that position.
const QStringList frenchSix{u"Mes informations"_s, u"Commandes"_s, u"Dettes"_s,
                            u"Paiements"_s,        u"Messages"_s,  u"Résumé"_s};

TEST(DataExportWorkbook, FrenchSheetsHoldEveryValueAsText)
{
    // Created before the workbook is built, because titles, headers and words such as Oui take the
    // language in force at that moment.
    LanguageGuard french(u"fr"_s);
    const XlsxContents book = workbookOf(baseAnswer());

    // Asserted first: the rows below are looked up by these names, and a wrong name would make
    // each lookup fail without saying why.
    ASSERT_EQ(book.sheetNames, frenchSix);
    // Labels are translated, but the role and the language code stay as sent. The registration
    // time loses its seconds and moves from 10:07 UTC to 14:07.
    EXPECT_EQ(book.rows[u"Mes informations"_s], (Rows{{u"Nom"_s, u"Aminetou"_s},
                                                      {u"Téléphone"_s, u"22334455"_s},
                                                      {u"Type"_s, u"customer"_s},
                                                      {u"Langue"_s, u"fr"_s},
                                                      {u"Inscription"_s, u"2026-03-05 14:07"_s}}));
    EXPECT_EQ(book.rows[u"Commandes"_s],
              (Rows{{u"Date"_s, u"Partie"_s, u"Statut"_s, u"Total"_s, u"Payé"_s, u"Produits"_s},
                    {u"2026-03-05 14:07"_s, u"Boutique Nour"_s, u"delivered"_s, u"150.5"_s, u"Oui"_s,
                     u"Lait ×2 ، Pain ×1"_s},
                    // An unreadable date stays as sent; formula text stays text; no items, empty cell.
                    {u"hier"_s, u"=HYPERLINK(\"http://x.example\",\"ouvrir\")"_s, u"pending"_s, u"150"_s,
                     u"Non"_s, u""_s}}));
    EXPECT_EQ(book.rows[u"Dettes"_s], (Rows{{u"Date"_s, u"Partie"_s, u"Montant"_s, u"Description"_s},
                                            {u""_s, u"Boutique Nour"_s, u"300"_s, u"=1+1"_s}}));
    // The amount came as the text "75" and reads the same as a number would.
    EXPECT_EQ(book.rows[u"Paiements"_s],
              (Rows{{u"Date"_s, u"Type"_s, u"Banque"_s, u"Montant"_s, u"Statut"_s},
                    {u"2026-03-05 02:30"_s, u"transfer"_s, u"bankily"_s, u"75"_s, u"approved"_s}}));
    // An image puts its mark and a space before the content, so an image without text leaves the
    // trailing space. The second message has no date and gets an empty cell.
    EXPECT_EQ(book.rows[u"Messages"_s], (Rows{{u"Date"_s, u"Expéditeur"_s, u"Message"_s},
                                              {u"2026-03-05 14:07"_s, u"Moi"_s, u"[image] "_s},
                                              {u""_s, u"Autre"_s, u"Bonjour"_s}}));
    // debts_sum is missing: 0.
    EXPECT_EQ(book.rows[u"Résumé"_s], (Rows{{u"Commandes"_s, u"2"_s},
                                            {u"Dettes"_s, u"1"_s},
                                            {u"Total dettes"_s, u"0"_s},
                                            {u"Messages"_s, u"2"_s}}));
}

TEST(DataExportWorkbook, ProductsAndMembershipsAddTheirSheetsBeforeTheSummary)
{
    LanguageGuard french(u"fr"_s);
    const XlsxContents book = workbookOf(withShopAndMemberships());

    ASSERT_EQ(book.sheetNames,
              (QStringList{u"Mes informations"_s, u"Commandes"_s, u"Dettes"_s, u"Paiements"_s, u"Messages"_s,
                           u"Produits"_s, u"Boutiques"_s, u"Résumé"_s}));
    // The Arabic name in French too; a missing price is empty, a non-boolean availability "Non".
    EXPECT_EQ(book.rows[u"Produits"_s], (Rows{{u"Nom"_s, u"Prix"_s, u"Stock"_s, u"Disponible"_s},
                                              {u"حليب"_s, u"40"_s, u"12.5"_s, u"Oui"_s},
                                              {u"خبز"_s, u""_s, u""_s, u"Non"_s}}));
    // Joined at 08:00 UTC, shown as 12:00 local time.
    EXPECT_EQ(book.rows[u"Boutiques"_s],
              (Rows{{u"Boutique"_s, u"Adhésion"_s, u"Crédit activé"_s, u"Plafond"_s},
                    {u"Boutique Nour"_s, u"2026-01-02 12:00"_s, u"Oui"_s, u"1000"_s}}));
}

TEST(DataExportWorkbook, OptionalSheetsFollowTheKeysThatArePresent)
{
    LanguageGuard french(u"fr"_s);
    struct Case
    {
        const char *name;
        QJsonValue products, memberships; // undefined: key left out
        QStringList extraSheets;
    };
    // An undefined value stands for a key that is left out, which is different from a key present
    // with null.
    const QJsonValue absent(QJsonValue::Undefined);
    // Null counts as missing and adds no sheet, whereas an empty list adds its sheet with the
    // header alone. The two keys are independent of each other.
    const QList<Case> cases{
        {"both missing", absent, absent, {}},
        {"both null", QJsonValue::Null, QJsonValue::Null, {}},
        {"empty products", QJsonArray(), absent, {u"Produits"_s}},
        {"empty memberships", QJsonValue::Null, QJsonArray(), {u"Boutiques"_s}},
        {"both empty", QJsonArray(), QJsonArray(), {u"Produits"_s, u"Boutiques"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer = baseAnswer();
        // Tested explicitly so that a case without the key leaves the answer as it was, while null
        // is really inserted.
        if (!c.products.isUndefined())
            answer.insert(u"products"_s, c.products);
        if (!c.memberships.isUndefined())
            answer.insert(u"memberships"_s, c.memberships);
        const XlsxContents book = workbookOf(answer);

        QStringList expected = frenchSix;
        // Each extra sheet goes just before the last one. With both, Produits is inserted at index
        // 5 and Boutiques at index 6, which leaves Résumé at index 7.
        for (const QString &extra : c.extraSheets)
            expected.insert(expected.size() - 1, extra);
        EXPECT_EQ(book.sheetNames, expected);
        if (c.extraSheets.contains(u"Produits"_s))
            EXPECT_EQ(book.rows[u"Produits"_s].size(), 1) << "only the header row";
        if (c.extraSheets.contains(u"Boutiques"_s))
            EXPECT_EQ(book.rows[u"Boutiques"_s].size(), 1) << "only the header row";
    }
}

TEST(DataExportWorkbook, ArabicTitlesHeadersAndWords)
{
    LanguageGuard arabic(u"ar"_s);
    const XlsxContents book = workbookOf(withShopAndMemberships());

    ASSERT_EQ(book.sheetNames, (QStringList{u"معلوماتي"_s, u"الطلبات"_s, u"الديون"_s, u"المدفوعات"_s,
                                            u"المحادثات"_s, u"المنتجات"_s, u"المتاجر"_s, u"ملخص"_s}));
    // Collects one column of a sheet, header included. value gives an empty string where a row is
    // too short, so a missing cell fails the comparison instead of reading out of bounds.
    const auto column = [&book](const QString &sheet, int index) {
        QStringList values;
        for (const QStringList &row : book.rows[sheet])
            values.append(row.value(index));
        return values;
    };
    EXPECT_EQ(column(u"معلوماتي"_s, 0),
              (QStringList{u"الاسم"_s, u"الهاتف"_s, u"النوع"_s, u"اللغة"_s, u"تاريخ التسجيل"_s}));
    EXPECT_EQ(book.rows[u"الطلبات"_s].value(0), (QStringList{u"التاريخ"_s, u"الطرف الآخر"_s, u"الحالة"_s,
                                                             u"الإجمالي"_s, u"مدفوع"_s, u"المنتجات"_s}));
    // The first entry is the column's header; the other two are the words for the paid and the
    // unpaid order.
    EXPECT_EQ(column(u"الطلبات"_s, 4), (QStringList{u"مدفوع"_s, u"نعم"_s, u"لا"_s}));
    EXPECT_EQ(book.rows[u"الديون"_s].value(0),
              (QStringList{u"التاريخ"_s, u"الطرف الآخر"_s, u"المبلغ"_s, u"الوصف"_s}));
    EXPECT_EQ(book.rows[u"المدفوعات"_s].value(0),
              (QStringList{u"التاريخ"_s, u"النوع"_s, u"البنك"_s, u"المبلغ"_s, u"الحالة"_s}));
    // The image mark is translated as well, while the content of the message stays as written.
    EXPECT_EQ(book.rows[u"المحادثات"_s], (Rows{{u"التاريخ"_s, u"المرسل"_s, u"النص"_s},
                                               {u"2026-03-05 14:07"_s, u"أنا"_s, u"[صورة] "_s},
                                               {u""_s, u"الطرف الآخر"_s, u"Bonjour"_s}}));
    EXPECT_EQ(book.rows[u"المنتجات"_s].value(0),
              (QStringList{u"الاسم"_s, u"السعر"_s, u"المخزون"_s, u"متوفر"_s}));
    EXPECT_EQ(book.rows[u"المتاجر"_s],
              (Rows{{u"المتجر"_s, u"تاريخ الانضمام"_s, u"الدين مفعّل"_s, u"حد الدين"_s},
                    {u"Boutique Nour"_s, u"2026-01-02 12:00"_s, u"نعم"_s, u"1000"_s}}));
    // The summary has no header row, so its first column holds the four labels.
    EXPECT_EQ(column(u"ملخص"_s, 0),
              (QStringList{u"عدد الطلبات"_s, u"عدد الديون"_s, u"مجموع الديون"_s, u"عدد الرسائل"_s}));
}

TEST(DataExportWorkbook, AnswersOfTheWrongShapeAreTypeErrors)
{
    // Each change spoils one place in an otherwise good answer, so the error can come from that
    // place alone. Both the container and its elements are covered: debts is still a list but
    // holds a number, and messages holds a null.
    const QList<std::pair<const char *, std::function<void(QJsonObject &)>>> cases{
        {"profile a list", [](QJsonObject &a) { a.insert(u"profile"_s, QJsonArray()); }},
        {"summary a text", [](QJsonObject &a) { a.insert(u"summary"_s, u"x"_s); }},
        {"orders an object", [](QJsonObject &a) { a.insert(u"orders"_s, QJsonObject()); }},
        {"debts holding a number", [](QJsonObject &a) { a.insert(u"debts"_s, QJsonArray{1}); }},
        {"messages holding null", [](QJsonObject &a) { a.insert(u"messages"_s, QJsonArray{QJsonValue()}); }},
        {"items a text",
         [](QJsonObject &a) {
             // QJson values are copies, so the changed order has to be put back into the list, and
             // the list back into the answer. Without either step the answer would stay good and
             // nothing would be thrown.
             QJsonArray orders = a.value("orders"_L1).toArray();
             QJsonObject first = orders.at(0).toObject();
             first.insert(u"items"_s, u"Lait"_s);
             orders.replace(0, first);
             a.insert(u"orders"_s, orders);
         }},
        {"products an object", [](QJsonObject &a) { a.insert(u"products"_s, QJsonObject()); }},
        {"memberships a number", [](QJsonObject &a) { a.insert(u"memberships"_s, 3); }},
    };
    // A fresh answer is built for each case, so the damage of one does not carry over to the next.
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        QJsonObject answer = baseAnswer();
        change(answer);
        EXPECT_THROW(DataExportService::buildWorkbook(answer), TypeError);
    }
}

TEST(DataExportWorkbook, ATextTooLongForACellIsAnEncodingFailure)
{
    QJsonObject answer = baseAnswer();
    // An xlsx cell holds at most 32767 characters, and 40000 is past that. The other fields of the
    // debt are left out, as missing values are accepted.
    answer.insert(u"debts"_s, QJsonArray{QJsonObject{{u"description"_s, QString(40000, u'x')}}});
    try {
        DataExportService::buildWorkbook(answer);
        FAIL() << "no failure";
    } catch (const std::runtime_error &error) {
        // The exact text is compared, as it is the code by which a caller recognises this failure.
        EXPECT_STREQ(error.what(), "encode_failed");
    }
}

// Records what the application shares and what the shared file held at that moment; with
// `fail`, it cannot take the file (as a desktop without a file manager).
class RecordingShareSheet : public platform::ShareSheet
{
public:
    // A refusal is thrown before anything is recorded, so the lists hold successful shares only.
    // As this is a coroutine, the exception reaches the caller through the awaited task.
    QCoro::Task<> shareFiles(QStringList paths, QString text) override
    {
        if (fail)
            throw platform::PlatformException(u"share_failed"_s, u"no file manager could show the file"_s);
        // The parameter hides the member of the same name, hence the explicit this; the file below
        // is opened from the parameter.
        this->paths.append(paths);
        texts.append(text);
        QFile file(paths.value(0));
        // The bytes are kept now because a later export on the same day overwrites the file. An
        // unreadable file is recorded as empty bytes, which keeps the three lists of equal length.
        contents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        co_return;
    }

    QList<QStringList> paths;
    QStringList texts;
    QList<QByteArray> contents;
    bool fail = false;
};

// Gives each test its own temporary folder, a fixed time, a recording share sheet and a signed-in
// scripted backend. The temporary folder variable and the installed sheet are shared by the whole
// process, so the destructor puts the variable back and removes the sheet.
class DataExportServiceTest : public ::testing::Test
{
protected:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    // m_tmp is declared earlier still, so its folder is created in the usual place.
    DataExportServiceTest() : m_previousTmp(qgetenv("TMPDIR"))
    {
        // The service writes to the temporary folder: this test's own.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        platform::install<platform::ShareSheet>(share);
        backend.start(u"user-1"_s);
    }

    ~DataExportServiceTest() override
    {
        // The body of a destructor runs before the members are destroyed, so the sheet is
        // uninstalled and the variable restored while the folder it names still exists.
        platform::install<platform::ShareSheet>(nullptr);
        // qgetenv answers an empty array for a variable that was not set; it is then removed again
        // and not left behind as an empty one.
        if (m_previousTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTmp);
    }

    void answer(int status, const QByteArray &body) { backend.answerAll(status, body); }
    QStringList tmpFiles() const
    {
        // Folders are listed as well as files, so a working folder left behind by an export would
        // be noticed too.
        return QDir(m_tmp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString tmpPath(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    QTemporaryDir m_tmp;
    QByteArray m_previousTmp;
    // 02:30 in Dubai is still the 4th in UTC: the file carries the local date.
    kit::ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(2, 30), Qt::LocalTime)};
    // Declared after the clock it points to, so it is destroyed first and does not outlive it.
    kit::ScopedClock scopedClock{&clock};
    // Initialised with the members, and therefore ready when the constructor's body installs it.
    // The fixture keeps its own pointer to read the records and to set fail.
    std::shared_ptr<RecordingShareSheet> share = std::make_shared<RecordingShareSheet>();
    servicetest::ScriptedBackend backend;
};

TEST_F(DataExportServiceTest, SharesTheDaysFileWhichASecondExportReplaces)
{
    answer(200, QJsonDocument(baseAnswer()).toJson(QJsonDocument::Compact));
    DataExportService service(SupabaseService::instance());
    const QString expectedPath = tmpPath(u"korvani_data_2026-03-05.xlsx"_s);

    {
        // Each export runs inside its own block, so the first language is given back before the
        // second guard takes over.
        LanguageGuard french(u"fr"_s);
        servicetest::await(service.exportAndShare());
    }
    // One export makes one call. Its details are checked before the second export adds another
    // request to the list.
    ASSERT_EQ(backend.server.requests.size(), 1);
    EXPECT_EQ(backend.server.requests.at(0).method, "POST");
    EXPECT_EQ(backend.server.requests.at(0).path(), "/rest/v1/rpc/export_my_data");
    EXPECT_EQ(QJsonDocument::fromJson(backend.server.requests.at(0).body).object(), QJsonObject());
    ASSERT_EQ(share->paths, (QList<QStringList>{{expectedPath}}));
    EXPECT_EQ(share->texts, QStringList{u"Mes données Korvani"_s});
    // These are the bytes recorded during the share, so they stay those of the French export.
    EXPECT_EQ(readXlsx(share->contents.at(0)).sheetNames, frenchSix);

    {
        LanguageGuard arabic(u"ar"_s);
        servicetest::await(service.exportAndShare());
    }
    // The same name in Arabic: the day's file replaced, nothing else left in the folder.
    ASSERT_EQ(share->paths.size(), 2);
    // Both exports run on the same fixed day, and the name depends on the date and not on the
    // language, so the path is the same.
    EXPECT_EQ(share->paths.at(1), QStringList{expectedPath});
    EXPECT_EQ(share->texts.at(1), u"بياناتي على كورفاني"_s);
    // The whole folder is compared, which rules out a second name as well as leftovers from
    // replacing the file.
    EXPECT_EQ(tmpFiles(), QStringList{u"korvani_data_2026-03-05.xlsx"_s});
    QFile written(expectedPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Read from the disk and not from the recording, to show that the Arabic workbook really took
    // the place of the French one.
    const XlsxContents book = readXlsx(written.readAll());
    EXPECT_EQ(book.sheetNames.value(0), u"معلوماتي"_s);
    EXPECT_TRUE(book.nonTextCells.isEmpty());
}

// Once the workbook is written the export has worked: without a share sheet, or with one that
// cannot take the file, it answers the file's path unshared, and the file stays.
TEST_F(DataExportServiceTest, AWrittenFileNoShareSheetTakesIsAnsweredWithItsPath)
{
    answer(200, QJsonDocument(baseAnswer()).toJson(QJsonDocument::Compact));
    DataExportService service(SupabaseService::instance());
    const QString expectedPath = tmpPath(u"korvani_data_2026-03-05.xlsx"_s);
    const struct
    {
        const char *name;
        bool installed;
        bool fails;
        // Expected flag in the answer: true when a sheet was installed and accepted the file.
        bool shared;
    } cases[] = {
        {"taken", true, false, true},
        {"the share fails", true, true, false},
        {"no share sheet", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, as the path is the same each time. Otherwise an
        // export that wrote nothing would still find it.
        QFile::remove(expectedPath);
        share->fail = c.fails;
        // Installing null takes the sheet away, which is a different path through the service from
        // a sheet that throws.
        platform::install<platform::ShareSheet>(c.installed ? share : nullptr);
        const ExportedFile exported = servicetest::await(service.exportAndShare());
        EXPECT_EQ(exported.path, expectedPath);
        EXPECT_EQ(exported.shared, c.shared);
        QFile written(expectedPath);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The number of sheets is compared, not their names, because this test sets no language.
        EXPECT_EQ(readXlsx(written.readAll()).sheetNames.size(), frenchSix.size());
    }
}

TEST_F(DataExportServiceTest, FailuresWriteAndShareNothing)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        QString expectedText; // part of the failure's text
    };
    // The first two are successful calls with an unusable body: null means there is nothing to
    // export, while a list is an answer of the wrong type. The third fails in the call itself and
    // its server message must survive.
    const QList<Case> cases{
        {"null answer", 200, "null", u"no_data"_s},
        {"not an object", 200, "[]", u"TypeError"_s},
        {"refused call", 500, R"({"message":"boom","code":"XX000"})", u"boom"_s},
    };
    DataExportService service(SupabaseService::instance());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.status, c.body);
        // Stays empty if nothing is thrown, and then does not contain the expected text, so a
        // missing failure is caught without a separate check.
        QString failure;
        try {
            servicetest::await(service.exportAndShare());
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        EXPECT_TRUE(failure.contains(c.expectedText)) << failure.toStdString();
        // This text is a code and has to match as a whole; the other two may be surrounded by
        // further wording.
        if (c.expectedText == u"no_data"_s)
            EXPECT_EQ(failure, u"no_data"_s);
        // The share sheet and the folder belong to the test and are not cleared between cases, so
        // a file or share from an earlier case would show here too.
        EXPECT_TRUE(share->paths.isEmpty());
        EXPECT_TRUE(tmpFiles().isEmpty());
    }
}

} // namespace
