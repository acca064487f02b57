#include "data/backend/edge_function_exception.h"
#include "data/failure.h"
#include "data/models/json_reader.h"
#include "data/refusal.h"
#include "supabase/errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using supabase::PostgrestException;

const QJsonValue kNull(QJsonValue::Null);

PostgrestException backendError(const QString &message, const QString &state, int status = 400)
{
    return PostgrestException(message, state, kNull, kNull, status);
}

QJsonObject errorBody(const QString &code)
{
    return QJsonObject{{QStringLiteral("error"), code}};
}

struct Shape
{
    const char *name;
    std::function<std::exception_ptr()> failure;
    Refusal expected;
};

template<typename E> std::function<std::exception_ptr()> failing(E error)
{
    return [error] { return std::make_exception_ptr(error); };
}

// Every shape a failure reaches the app in, and what it decodes to.
const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> all{
        {"a procedure's refusal", failing(backendError("out_of_stock", "KR001")), Refusal::OutOfStock},
        {"a row guard's refusal", failing(backendError("order_finalized", "KR001")), Refusal::OrderFinalized},
        {"a refusal with a status of its own",
         failing(
             PostgrestException("account_locked", "PT423", QJsonValue("2026-01-01T10:00:00Z"), kNull, 423)),
         Refusal::AccountLocked},
        {"a throttled support request", failing(backendError("rate_limited", "PT429", 429)),
         Refusal::RateLimited},
        {"a backend raising before refusals had a state", failing(backendError("credit_limit", "P0001")),
         Refusal::CreditLimit},
        {"a check constraint named after a refusal",
         failing(backendError("new row for relation \"products\" violates check constraint "
                              "\"products_stock_invalid_quantity\"",
                              "23514")),
         Refusal::InvalidQuantity},
        {"a length bound",
         failing(backendError("new row for relation \"users\" violates check constraint "
                              "\"users_name_input_too_long\"",
                              "23514")),
         Refusal::InputTooLong},
        {"a server function's answer", failing(EdgeFunctionException(QStringLiteral("user_not_found"), 404)),
         Refusal::UserNotFound},
        {"a server function's answer in upper case",
         failing(EdgeFunctionException(QStringLiteral("PIN_INCORRECT"), 401)), Refusal::PinIncorrect},
        {"the client's function failure",
         failing(supabase::FunctionException(403, errorBody(QStringLiteral("unauthorized")),
                                             QStringLiteral("Forbidden"))),
         Refusal::Unauthorized},
        {"a storage refusal",
         failing(supabase::StorageException(QStringLiteral("invalid_bank"), QStringLiteral("400"),
                                            QStringLiteral("invalid_bank"))),
         Refusal::InvalidBank},
        // Anything else is no refusal, whatever words its text holds.
        {"an unknown code", failing(backendError("something_new", "KR001")), Refusal::Unknown},
        {"two codes in one message", failing(backendError("credit_limit; out_of_stock", "KR001")),
         Refusal::Unknown},
        {"a code inside a longer message", failing(backendError("not_member of shop", "KR001")),
         Refusal::Unknown},
        {"a missing column named like a refusal",
         failing(backendError("column orders.credit_limit does not exist", "42703")), Refusal::Unknown},
        {"a bare code under another state", failing(backendError("credit_limit", "42703")), Refusal::Unknown},
        {"a foreign key naming an offline column",
         failing(PostgrestException(
             "insert or update on table \"offline_debts\" violates foreign key constraint "
             "\"offline_debts_offline_customer_id_fkey\"",
             "23503", QJsonValue("Key (offline_customer_id)=(x) is not present."), kNull, 409)),
         Refusal::Unknown},
        {"a check constraint named after its column",
         failing(backendError("new row for relation \"shop_customers\" violates check constraint "
                              "\"shop_customers_credit_limit_check\"",
                              "23514")),
         Refusal::Unknown},
        {"a function failure without an error",
         failing(supabase::FunctionException(500, QJsonValue("internal"), QStringLiteral("Server Error"))),
         Refusal::Unknown},
        {"a network failure",
         failing(supabase::NetworkException(QStringLiteral("network error: not_member"))), Refusal::Unknown},
        {"a malformed row",
         failing(ModelFormatError(QStringLiteral("OrderModel"), QStringLiteral("credit_limit"),
                                  QStringLiteral("expected text, got number"))),
         Refusal::Unknown},
        {"any other failure", failing(std::runtime_error("out_of_stock")), Refusal::Unknown},
    };
    return all;
}

TEST(Refusal, EachShapeDecodesToItsRefusal)
{
    for (const Shape &shape : shapes()) {
        const std::exception_ptr failure = shape.failure();
        EXPECT_EQ(refusalOf(failure), shape.expected) << shape.name;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            EXPECT_EQ(refusalOf(e), shape.expected) << shape.name;
        }
    }
}

TEST(Refusal, AFailureKeepsTheRefusalAndNeverReadsItsText)
{
    // What a controller keeps: the refusal of each shape, and the text only of what is no refusal.
    for (const Shape &shape : shapes()) {
        const Failure failure = Failure::of(shape.failure());
        EXPECT_EQ(failure.refusal, shape.expected) << shape.name;
        EXPECT_EQ(failure.isRefusal(), shape.expected != Refusal::Unknown) << shape.name;
        if (failure.isRefusal())
            EXPECT_TRUE(failure.text.isEmpty()) << shape.name;
    }
    // A code word in a plain failure's text stays text.
    const Failure plain = Failure::of(std::make_exception_ptr(std::runtime_error("out_of_stock")));
    EXPECT_EQ(plain.refusal, Refusal::Unknown);
    EXPECT_EQ(plain.text, QStringLiteral("out_of_stock"));
    // A malformed row's key names are never kept.
    const Failure malformed = Failure::of(std::make_exception_ptr(
        ModelFormatError(QStringLiteral("OrderModel"), QStringLiteral("offline_customer_id"),
                         QStringLiteral("expected text"))));
    EXPECT_FALSE(malformed.isRefusal());
    EXPECT_TRUE(malformed.text.isEmpty());
    EXPECT_EQ(Failure::of(std::make_exception_ptr(42)), Failure());
    EXPECT_EQ(Failure::of(std::exception_ptr()), Failure());
}

TEST(Refusal, ARateLimitCarriesItsWaitAndAWrongCodeItsAttempts)
{
    struct Case
    {
        const char *name;
        EdgeFunctionException failure;
        Refusal refusal;
        std::optional<int> wait;
        std::optional<int> attempts;
    };
    const auto body = [](const char *key, const QJsonValue &value) {
        return QJsonObject{{QStringLiteral("error"), QStringLiteral("x")}, {QString::fromLatin1(key), value}};
    };
    const Case cases[] = {
        {"a wait in seconds",
         EdgeFunctionException(QStringLiteral("rate_limited"), 429, body("retry_in", 42)),
         Refusal::RateLimited, 42, std::nullopt},
        {"a wait written as text",
         EdgeFunctionException(QStringLiteral("rate_limited"), 429, body("retry_in", QStringLiteral("7"))),
         Refusal::RateLimited, 7, std::nullopt},
        {"no wait told", EdgeFunctionException(QStringLiteral("rate_limited"), 429), Refusal::RateLimited,
         std::nullopt, std::nullopt},
        {"a wait that is no whole number",
         EdgeFunctionException(QStringLiteral("rate_limited"), 429, body("retry_in", 2.5)),
         Refusal::RateLimited, std::nullopt, std::nullopt},
        {"attempts left", EdgeFunctionException(QStringLiteral("wrong_code"), 400, body("attempts_left", 2)),
         Refusal::WrongCode, std::nullopt, 2},
        {"a wait beside another refusal",
         EdgeFunctionException(QStringLiteral("code_expired"), 400, body("retry_in", 30)),
         Refusal::CodeExpired, std::nullopt, std::nullopt},
        {"a wait beside no refusal",
         EdgeFunctionException(QStringLiteral("Unknown error"), 500, body("retry_in", 30)), Refusal::Unknown,
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const Failure failure = Failure::of(c.failure);
        EXPECT_EQ(failure.refusal, c.refusal) << c.name;
        EXPECT_EQ(failure.waitSeconds, c.wait) << c.name;
        EXPECT_EQ(failure.attemptsLeft, c.attempts) << c.name;
    }
}

// A row guard or procedure gives its wait as the refusal's detail, the seconds as text.
TEST(Refusal, ARowGuardsRateLimitCarriesItsWaitInItsDetail)
{
    struct Case
    {
        const char *name;
        supabase::PostgrestException failure;
        Refusal refusal;
        std::optional<int> wait;
    };
    const QString limited = QStringLiteral("rate_limited");
    const QString state = QStringLiteral("KR001");
    const Case cases[] = {
        {"the seconds as text", {limited, state, QStringLiteral("41")}, Refusal::RateLimited, 41},
        {"with the status state", {limited, QStringLiteral("PT429"), QStringLiteral("7")}, Refusal::RateLimited,
         7},
        {"no detail", {limited, state}, Refusal::RateLimited, std::nullopt},
        {"a detail that is no number", {limited, state, QStringLiteral("soon")}, Refusal::RateLimited,
         std::nullopt},
        {"a number beside another refusal", {QStringLiteral("out_of_stock"), state, QStringLiteral("41")},
         Refusal::OutOfStock, std::nullopt},
    };
    for (const Case &c : cases) {
        const Failure failure = Failure::of(c.failure);
        EXPECT_EQ(failure.refusal, c.refusal) << c.name;
        EXPECT_EQ(failure.waitSeconds, c.wait) << c.name;
    }
}

TEST(Refusal, TheAppRaisesARefusalTyped)
{
    const RefusalException raised(Refusal::Unauthorized);
    EXPECT_EQ(refusalOf(raised), Refusal::Unauthorized);
    EXPECT_EQ(Failure::of(std::make_exception_ptr(raised)), Failure::refused(Refusal::Unauthorized));
}

TEST(Refusal, EveryCodeRoundTrips)
{
    QStringList codes;
    for (int i = int(Refusal::Unknown) + 1; i <= int(Refusal::AlreadyJoined); ++i) {
        const auto refusal = Refusal(i);
        const QString code = refusalCode(refusal);
        ASSERT_FALSE(code.isEmpty()) << i;
        EXPECT_FALSE(codes.contains(code)) << code.toStdString();
        codes.append(code);
        EXPECT_EQ(refusalFromCode(code), refusal) << code.toStdString();
    }
    EXPECT_TRUE(refusalCode(Refusal::Unknown).isEmpty());
    EXPECT_EQ(refusalFromCode(u""), Refusal::Unknown);
}

TEST(Refusal, NoFailureIsNoRefusal)
{
    EXPECT_EQ(refusalOf(std::exception_ptr()), Refusal::Unknown);
    EXPECT_EQ(refusalOf(std::make_exception_ptr(42)), Refusal::Unknown);
}

} // namespace
