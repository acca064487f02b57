// The rows reports and feedback send (optional keys left out), ratings, and the feedback window.
#include "services_test_support.h"

#include "core/services/type_error.h"
#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "data/services/feedback_service.h"
#include "data/services/social_service.h"
#include "data/services/storage_service.h"

#include "kit/clock.h"

#include "supabase/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::ScriptedResponse;

namespace {

// A body that is not a JSON object gives an empty object, which then fails the comparison with the
// expected row.
QJsonObject sentObject(const testsupport::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The services are given the SupabaseService and not a client, so they can be built before SetUp
// replaces the signed-out client of the backend's constructor with one signed in as "me".
class SocialFeedbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The standing answer for requests that have no reply queued for them.
        backend.answerAll(201);
        backend.start(QStringLiteral("me"));
    }

    servicetest::ScriptedBackend backend;
    AuthService auth{SupabaseService::instance()};
    SocialService social{SupabaseService::instance(), auth};
    StorageService storage{SupabaseService::instance()};
    FeedbackService feedback{SupabaseService::instance(), storage};
};

// Also covers the two role columns, which no caller passes: they follow from the context. An order
// report goes from shop to customer, a shop report from customer to shop, and a context not known
// gives "unknown" for both.
TEST_F(SocialFeedbackTest, ReportRowsLeaveOptionalKeysOut)
{
    struct Case
    {
        const char *name;
        SocialService::Report report;
        QJsonObject row;
    };
    const QJsonObject snapshot{{QStringLiteral("order_total"), 120}};
    // The report fields stand in this order: context, reason, details, snapshot, order id, payment
    // id, target user. The first case gives an empty string and an empty object, which must be
    // left out just like the nullopt values of the last case.
    const Case cases[] = {
        {"order, empty details and snapshot",
         {QStringLiteral("report_order"), QStringLiteral("fake_payment_info"), QString(), QJsonObject(),
          QStringLiteral("o1"), std::nullopt, QStringLiteral("c1")},
         QJsonObject{{QStringLiteral("reporter_id"), QStringLiteral("me")},
                     {QStringLiteral("context"), QStringLiteral("report_order")},
                     {QStringLiteral("reason"), QStringLiteral("fake_payment_info")},
                     {QStringLiteral("reporter_role"), QStringLiteral("shop")},
                     {QStringLiteral("target_role"), QStringLiteral("customer")},
                     {QStringLiteral("target_user_id"), QStringLiteral("c1")},
                     {QStringLiteral("order_id"), QStringLiteral("o1")}}},
        {"shop with everything",
         {QStringLiteral("report_shop"), QStringLiteral("other"), QStringLiteral("closed every day"),
          snapshot, std::nullopt, QStringLiteral("pay1"), QStringLiteral("s1")},
         QJsonObject{{QStringLiteral("reporter_id"), QStringLiteral("me")},
                     {QStringLiteral("context"), QStringLiteral("report_shop")},
                     {QStringLiteral("reason"), QStringLiteral("other")},
                     {QStringLiteral("reporter_role"), QStringLiteral("customer")},
                     {QStringLiteral("target_role"), QStringLiteral("shop")},
                     {QStringLiteral("target_user_id"), QStringLiteral("s1")},
                     {QStringLiteral("payment_id"), QStringLiteral("pay1")},
                     {QStringLiteral("details"), QStringLiteral("closed every day")},
                     {QStringLiteral("context_snapshot"), snapshot}}},
        {"unknown context",
         {QStringLiteral("report_chat"), QStringLiteral("spam"), QString(), std::nullopt, std::nullopt,
          std::nullopt, std::nullopt},
         QJsonObject{{QStringLiteral("reporter_id"), QStringLiteral("me")},
                     {QStringLiteral("context"), QStringLiteral("report_chat")},
                     {QStringLiteral("reason"), QStringLiteral("spam")},
                     {QStringLiteral("reporter_role"), QStringLiteral("unknown")},
                     {QStringLiteral("target_role"), QStringLiteral("unknown")}}},
    };
    for (const Case &c : cases) {
        await(social.report(c.report));
        const auto &sent = backend.server.requests.last();
        EXPECT_EQ(sent.method, "POST") << c.name;
        EXPECT_EQ(sent.path(), "/rest/v1/reports") << c.name;
        // Whole objects are compared, so a surplus key, even one holding null, fails as surely as
        // a missing one.
        EXPECT_EQ(sentObject(sent), c.row) << c.name << ": " << sent.body.constData();
    }

    backend.start();
    // Counted after the restart, so requests the new client may make while starting are not taken
    // for a report. Signed out, the report must fail before anything is sent.
    const int before = int(backend.server.requests.size());
    EXPECT_THROW(await(social.report(cases[0].report)), supabase::AuthException);
    EXPECT_EQ(backend.server.requests.size(), before);
}

TEST_F(SocialFeedbackTest, Ratings)
{
    // A queued reply answers the next request ahead of the standing 201, so each one is queued
    // just before the call it is meant for.
    backend.server.enqueue(ScriptedResponse::json(200, R"({"avg":4.5,"count":2,"mine":0})"));
    const RatingSummary rating = await(social.getRating(QStringLiteral("shop"), QStringLiteral("s1")));
    EXPECT_EQ(rating.average, 4.5_dec);
    EXPECT_EQ(backend.server.requests.last().path(), "/rest/v1/rpc/get_rating");
    EXPECT_EQ(sentObject(backend.server.requests.last()),
              (QJsonObject{{QStringLiteral("p_type"), QStringLiteral("shop")},
                           {QStringLiteral("p_id"), QStringLiteral("s1")}}));

    // Valid JSON of the wrong shape, an array in place of an object, raises TypeError and does not
    // pass as an empty rating.
    backend.server.enqueue(ScriptedResponse::json(200, "[1]"));
    EXPECT_THROW(await(social.getRating(QStringLiteral("shop"), QStringLiteral("s1"))), TypeError);

    backend.server.enqueue(ScriptedResponse::json(204, {}));
    // Rating succeeds on a reply without content; only the parameters sent are of interest here.
    await(social.rate(QStringLiteral("order"), QStringLiteral("o1"), 4));
    EXPECT_EQ(sentObject(backend.server.requests.last()),
              (QJsonObject{{QStringLiteral("p_type"), QStringLiteral("order")},
                           {QStringLiteral("p_id"), QStringLiteral("o1")},
                           {QStringLiteral("p_stars"), 4}}));
}

TEST_F(SocialFeedbackTest, FeedbackKeysAndAFailedUpload)
{
    await(feedback.submit(QStringLiteral("great app"), QStringLiteral("me"), UserRole::Shop));
    EXPECT_EQ(backend.server.requests.last().path(), "/rest/v1/user_feedback");
    // Without a screenshot the row has no image_url key at all.
    EXPECT_EQ(sentObject(backend.server.requests.last()),
              (QJsonObject{{QStringLiteral("user_id"), QStringLiteral("me")},
                           {QStringLiteral("user_type"), QStringLiteral("shop")},
                           {QStringLiteral("message"), QStringLiteral("great app")}}));

    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QFile file(shot);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + "png"); // a PNG by its signature, as uploads check
    // Closed before submitting, so the bytes are written out by the time the upload reads the file
    // by its path.
    file.close();
    await(feedback.submit(QStringLiteral("see this"), QStringLiteral("me"), UserRole::Customer, shot));
    // A reference to the live list: its size and last element follow the requests sent further
    // down.
    const auto &requests = backend.server.requests;
    ASSERT_GE(requests.size(), 2);
    // The upload is the last but one request and the row the last. The row carries the public
    // address of the picture, so the upload has to be done first.
    EXPECT_TRUE(
        requests.at(requests.size() - 2).path().startsWith("/storage/v1/object/profile-photos/feedback/me/"));
    const QJsonObject row = sentObject(requests.last());
    EXPECT_TRUE(row.value(QStringLiteral("image_url"))
                    .toString()
                    .contains(QStringLiteral("/object/public/profile-photos/feedback/me/")));

    // The upload is refused: nothing is inserted.
    backend.server.handler = [](const testsupport::RecordedRequest &request) {
        // Only storage refuses. An insert would still be answered with 201, so one sent in spite
        // of the failed upload would go through and show up in the count below.
        if (request.path().startsWith("/storage/"))
            return ScriptedResponse::json(
                403, R"({"statusCode":"403","error":"Unauthorized","message":"denied"})");
        return ScriptedResponse::json(201, {});
    };
    // A number copied out of the live list, to compare with after the call.
    const int before = int(requests.size());
    EXPECT_THROW(await(feedback.submit(QStringLiteral("x"), QStringLiteral("me"), UserRole::Shop, shot)),
                 supabase::StorageException);
    // Exactly one request more, and the next line shows that it was the upload: the user's text is
    // not stored without its picture.
    EXPECT_EQ(requests.size(), before + 1);
    EXPECT_TRUE(requests.last().path().startsWith("/storage/"));
}

TEST_F(SocialFeedbackTest, FeedbackCountsTheLastDayInUtc)
{
    // Fixed at 10:00 UTC on 2 March, so the window must open at 10:00 on 1 March. A window by
    // calendar day would open at midnight.
    kit::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    kit::ScopedClock scoped(&clock);
    backend.server.enqueue(ScriptedResponse::json(200, R"([{"id":"a"},{"id":"b"}])"));
    // The result is the number of rows returned, two here; only their ids are asked for.
    EXPECT_EQ(await(feedback.countLastDay(QStringLiteral("me"))), 2);
    const QUrlQuery query(QString::fromUtf8(backend.server.requests.last().query()));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("select")), QStringLiteral("id"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("user_id")), QStringLiteral("eq.me"));
    // Decoded fully because the colons of the time may be percent-encoded in the query.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("created_at"), QUrl::FullyDecoded),
              QStringLiteral("gte.2026-03-01T10:00:00.000Z"));
}

} // namespace
