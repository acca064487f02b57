// Version order and the remote settings' records, without a backend.
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/gate/force_update_config.h"
#include "presentation/controllers/gate/onboard_config.h"

#include "data/models/json_reader.h"

#include "services_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object. A typing
// mistake in a literal therefore shows up as default values and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Pieces are compared as numbers from the left, and the first difference decides. "1.4.2" is older
// than "1.4.10" because 2 is below 10, although as text it would sort after it. Missing pieces
// count as 0, so "1.4" and "1.4.0" are equal, and equal is not older.
TEST(GateVersions, IsOlderComparesPieceByPiece)
{
    struct Case
    {
        const char *current, *minimum;
        bool older;
    };
    const Case cases[] = {
        {"1.4.2", "1.4.10", true},
        {"1.5", "1.4.10", false},
        {"1.4", "1.4.0", false},
        {"1.4.0", "1.4", false},
        {"1.9.9", "v2.0", true}, // "v2" reads 2
        {"2.0", "v2.0", false},
        {"3.44", "3.3+45", true}, // "3+45" reads 345
        {"3.346", "3.3+45", false},
        {"1.0.0", "0.0.0", false},
        {"0.0.0", "0.0.1", true},
        // A piece too long for 64 bits counts 0.
        {"1.0.0", "99999999999999999999.0", false},
        {"0.0", "99999999999999999999.1", true},
        {"1.0.0", "1.0.0.1", true},
        {"", "0.0.1", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppGateController::isOlder(QString::fromUtf8(c.current), QString::fromUtf8(c.minimum)),
                  c.older)
            << c.current << " against " << c.minimum;
    }
}

// The text is split at the dots and each piece keeps its digits. A piece with none left, or one
// beyond the 64-bit range, becomes 0 and is not dropped, so the pieces after it keep their
// position: "1..beta" gives 1, 0, 0.
TEST(GateVersions, PartsKeepOnlyDigits)
{
    EXPECT_EQ(AppGateController::parts(QStringLiteral("v2.0")), (QList<qint64>{2, 0}));
    EXPECT_EQ(AppGateController::parts(QStringLiteral("3+45")), (QList<qint64>{345}));
    EXPECT_EQ(AppGateController::parts(QStringLiteral("12345678901234567890.7")), (QList<qint64>{0, 7}));
    EXPECT_EQ(AppGateController::parts(QStringLiteral("1..beta")), (QList<qint64>{1, 0, 0}));
}

// The string "true", the number 1 and a missing key all read as false, so a mistyped flag leaves
// the forced update off.
TEST(GateSettings, ForceUpdateReadsOnlyTheJsonTrue)
{
    EXPECT_TRUE(ForceUpdateConfig::fromMap(json(R"({"enabled": true})")).enabled);
    EXPECT_FALSE(ForceUpdateConfig::fromMap(json(R"({"enabled": "true"})")).enabled);
    EXPECT_FALSE(ForceUpdateConfig::fromMap(json(R"({"enabled": 1})")).enabled);
    EXPECT_FALSE(ForceUpdateConfig::fromMap(json(R"({})")).enabled);
}

TEST(GateSettings, ForceUpdateFieldsAndDefaults)
{
    const ForceUpdateConfig empty = ForceUpdateConfig::fromMap({});
    // No version is older than 0.0.0, so a record without a minimum asks nobody to update.
    EXPECT_EQ(empty.minVersion, QStringLiteral("0.0.0"));
    EXPECT_TRUE(empty.androidUrl.isEmpty());
    EXPECT_TRUE(empty.images.isEmpty());
    EXPECT_TRUE(empty.videoUrl.isEmpty());

    const ForceUpdateConfig full = ForceUpdateConfig::fromMap(json(
        R"({"enabled": true, "min_version": "2.1", "android_url": "https://x.example/app",
            "ios_url": "https://y.example", "images": ["https://i.example/1.png", 7],
            "video_url": "v.mp4"})"));
    EXPECT_EQ(full.minVersion, QStringLiteral("2.1"));
    EXPECT_EQ(full.androidUrl, QStringLiteral("https://x.example/app"));
    EXPECT_EQ(full.iosUrl, QStringLiteral("https://y.example"));
    // List entries are turned into text, so the number 7 becomes "7". The single text fields are
    // stricter, as the throws below show.
    EXPECT_EQ(full.images, (QStringList{QStringLiteral("https://i.example/1.png"), QStringLiteral("7")}));
    EXPECT_EQ(full.videoUrl, QStringLiteral("v.mp4"));

    // "images" that is not a list gives none; a text key holding a number is an error.
    EXPECT_TRUE(
        ForceUpdateConfig::fromMap(json(R"({"images": "https://i.example/1.png"})")).images.isEmpty());
    // The exception matters to the caller: it is what ends a reload at such a row, as the last
    // test checks.
    EXPECT_THROW(ForceUpdateConfig::fromMap(json(R"({"min_version": 2})")), ModelFormatError);
    EXPECT_THROW(ForceUpdateConfig::fromMap(json(R"({"video_url": false})")), ModelFormatError);
}

TEST(GateSettings, SlidesListWinsOverImagesEvenEmpty)
{
    const OnboardConfig none = OnboardConfig::fromMap(json(R"({"slides": [], "images": ["a.png"]})"));
    EXPECT_TRUE(none.slides.isEmpty());

    // A bare string and an object without a "url" are skipped without an error, which leaves one
    // slide of three. Its caption loses the spaces around it.
    const OnboardConfig skipped = OnboardConfig::fromMap(
        json(R"({"slides": ["a.png", {"caption_ar": "x"}, {"url": "b.png", "caption_fr": " Salut "}]})"));
    ASSERT_EQ(skipped.slides.size(), 1);
    EXPECT_EQ(skipped.slides.first().url, QStringLiteral("b.png"));
    EXPECT_EQ(skipped.slides.first().caption(false), QStringLiteral("Salut"));

    // The empty entry is dropped, so "c.png" moves from the third place to index 1.
    const OnboardConfig images = OnboardConfig::fromMap(json(R"({"images": ["a.png", "", "c.png"]})"));
    ASSERT_EQ(images.slides.size(), 2);
    EXPECT_EQ(images.slides.at(1).url, QStringLiteral("c.png"));
    EXPECT_TRUE(images.slides.at(1).captionAr.isEmpty());

    EXPECT_THROW(OnboardConfig::fromMap(json(R"({"rev": 3})")), ModelFormatError);
    // A "url" of the wrong type throws, unlike a missing one, which only costs the slide.
    EXPECT_THROW(OnboardConfig::fromMap(json(R"({"slides": [{"url": 5}]})")), ModelFormatError);
}

TEST(GateSettings, OnboardContentAndTitles)
{
    // Blank titles are trimmed to nothing, and the flag does not count as content: a record can be
    // enabled and still have nothing to show.
    EXPECT_FALSE(OnboardConfig::fromMap(json(R"({"enabled": true, "title_ar": "  "})")).hasContent());
    const OnboardConfig titled =
        OnboardConfig::fromMap(json(R"({"title_ar": " جديد ", "title_fr": "Nouveau"})"));
    EXPECT_TRUE(titled.hasContent());
    EXPECT_EQ(titled.title(true), QStringLiteral("جديد"));
    EXPECT_EQ(titled.title(false), QStringLiteral("Nouveau"));
    EXPECT_TRUE(OnboardConfig::fromMap(json(R"({"images": ["a.png"]})")).hasContent());
    EXPECT_FALSE(OnboardConfig::fromMap(json(R"({"enabled": "true", "images": []})")).enabled);
}

TEST(GateReload, AppliesObjectRowsInOrderAndStopsAtAWrongType)
{
    servicetest::ScriptedBackend backend;
    backend.server.enqueue(testsupport::ScriptedResponse::json(200, R"([
        {"key": "whats_new", "value": [1, 2]},
        {"key": "force_update", "value": {"enabled": true, "min_version": "2.0"}},
        {"key": "welcome", "value": {"title_fr": "Bienvenue"}},
        {"key": "other", "value": {"enabled": true}}])"));
    AppGateController gate;
    gate.appVersion = QStringLiteral("1.9.9");
    servicetest::await(gate.reload());
    ASSERT_EQ(backend.server.requests.size(), 1);
    // Decoded first, because the commas and brackets of the filter may be percent-encoded in the
    // request.
    const QByteArray query = QByteArray::fromPercentEncoding(backend.server.requests.first().query());
    EXPECT_TRUE(query.contains("select=key,value")) << query.constData();
    EXPECT_TRUE(query.contains("key=in.(force_update,whats_new,welcome)")) << query.constData();
    EXPECT_EQ(gate.whatsNew(), OnboardConfig{}) << "an array value is ignored";
    EXPECT_TRUE(gate.forceUpdate().enabled);
    // 1.9.9 is older than 2.0, and here the flag is a real JSON true.
    EXPECT_TRUE(gate.mustUpdate());
    EXPECT_EQ(gate.welcome().title(false), QStringLiteral("Bienvenue"));

    // A value of the wrong type ends the reload: rows before it count, the rest do not.
    backend.server.enqueue(testsupport::ScriptedResponse::json(200, R"([
        {"key": "welcome", "value": {"title_fr": "Salut"}},
        {"key": "force_update", "value": {"enabled": true, "min_version": 3}},
        {"key": "whats_new", "value": {"rev": "r2"}}])"));
    // The title is applied, then the numeric "min_version" throws. The old force-update record
    // stays whole with its 2.0, and the row after it is not reached, so "rev" stays empty.
    servicetest::await(gate.reload());
    EXPECT_EQ(gate.welcome().title(false), QStringLiteral("Salut"));
    EXPECT_EQ(gate.forceUpdate().minVersion, QStringLiteral("2.0"));
    EXPECT_TRUE(gate.whatsNew().rev.isEmpty());

    // A failing read, or an answer without a row, changes nothing.
    backend.server.enqueue(testsupport::ScriptedResponse::json(500, R"({"message": "boom"})"));
    backend.server.enqueue(testsupport::ScriptedResponse::json(200, "[]"));
    // Takes the 500 answer; the next call takes the empty list, since the answers are used in the
    // order they were queued.
    servicetest::await(gate.reload());
    servicetest::await(gate.reload());
    EXPECT_TRUE(gate.mustUpdate());
    EXPECT_EQ(gate.welcome().title(false), QStringLiteral("Salut"));
    // No reload is needed: mustUpdate() compares with the version held at the time of the call,
    // and 2.0 against 2.0 is not older.
    gate.appVersion = QStringLiteral("2.0");
    EXPECT_FALSE(gate.mustUpdate());
}

} // namespace
