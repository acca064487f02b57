/*
 * Checks how a failed call to a server function becomes one exception holding an error text, a
 * status and, for a JSON object body, that whole object as details. One factory takes a failure
 * with a fallback phrase, the other an error response without one. In both, a text "error" field
 * becomes the error; they differ in what stands in when it is missing.
 */
#include "data/backend/edge_function_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

TEST(EdgeFunctionException, TextFormCarriesStatusAndCode)
{
    const EdgeFunctionException e(QStringLiteral("rate_limited"), 429);
    EXPECT_EQ(e.toString(), QStringLiteral("EdgeFunctionException(429): rate_limited"));
    EXPECT_STREQ(e.what(), "EdgeFunctionException(429): rate_limited");
    // Reading through the base proves what() is overridden, so a handler catching std::exception
    // gets the same text.
    const std::exception &base = e;
    EXPECT_STREQ(base.what(), "EdgeFunctionException(429): rate_limited");
}

TEST(EdgeFunctionException, FromClientFailure)
{
    const QJsonObject limited{{QStringLiteral("error"), QStringLiteral("rate_limited")},
                              {QStringLiteral("retry_in"), 30}};
    struct Case
    {
        const char *name;
        QJsonValue details;
        QString error;
        // Set just when the body is a JSON object; text, lists, null and a missing body leave it
        // empty.
        std::optional<QJsonObject> map;
    };
    const QJsonObject noError{{QStringLiteral("message"), QStringLiteral("boom")}};
    const QJsonObject numericError{{QStringLiteral("error"), 7}};
    // "error" is inserted first but expected second, because QJsonObject keeps its keys sorted and
    // the compact text follows that order.
    const QJsonObject nullError{{QStringLiteral("error"), QJsonValue::Null}, {QStringLiteral("a"), 1}};
    // The fallback phrase is used for a null or undefined body. An empty string still counts as a
    // body, so its error stays empty.
    const Case cases[] = {
        {"code with extras", limited, QStringLiteral("rate_limited"), limited},
        {"plain text body", QStringLiteral("Internal Server Error text"),
         QStringLiteral("Internal Server Error text"), std::nullopt},
        {"object without error", noError, QStringLiteral("{\"message\":\"boom\"}"), noError},
        {"non-text error", numericError, QStringLiteral("7"), numericError},
        {"null error", nullError, QStringLiteral("{\"a\":1,\"error\":null}"), nullError},
        {"null body", QJsonValue(QJsonValue::Null), QStringLiteral("Too Many Requests"), std::nullopt},
        {"no body", QJsonValue(QJsonValue::Undefined), QStringLiteral("Too Many Requests"), std::nullopt},
        {"empty body", QString(), QString(), std::nullopt},
        {"list body", QJsonArray{1, 2}, QStringLiteral("[1,2]"), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto e =
            EdgeFunctionException::fromFailure(429, c.details, QStringLiteral("Too Many Requests"));
        EXPECT_EQ(e.error(), c.error) << c.name;
        EXPECT_EQ(e.status(), 429) << c.name;
        EXPECT_EQ(e.details(), c.map) << c.name;
    }
    const auto e = EdgeFunctionException::fromFailure(429, limited, QString());
    // Extra fields beside the code, such as a wait time, reach the caller through details().
    EXPECT_EQ(e.details()->value(QStringLiteral("retry_in")).toInt(), 30);
    EXPECT_TRUE(e.toString().contains(QStringLiteral("429")));
    EXPECT_TRUE(e.toString().contains(QStringLiteral("rate_limited")));
}

TEST(EdgeFunctionException, FromErrorResponse)
{
    const QJsonObject wrong{{QStringLiteral("error"), QStringLiteral("wrong_code")},
                            {QStringLiteral("attempts_left"), 2}};
    auto e = EdgeFunctionException::fromResponse(400, wrong);
    EXPECT_EQ(e.error(), QStringLiteral("wrong_code"));
    EXPECT_EQ(e.details(), wrong);

    // Unlike fromFailure(), an object without "error" is not written out as JSON here; the fixed
    // text takes its place.
    e = EdgeFunctionException::fromResponse(500, QJsonObject{{QStringLiteral("ok"), false}});
    EXPECT_EQ(e.error(), QStringLiteral("Unknown error"));
    e = EdgeFunctionException::fromResponse(503, QJsonValue(QJsonValue::Null));
    EXPECT_EQ(e.error(), QStringLiteral("Unknown error"));
    EXPECT_FALSE(e.details().has_value());
}

} // namespace
