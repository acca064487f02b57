#include "core/services/edge_function_exception.h"
#include "core/utils/friendly_error.h"
#include "data/models/json_reader.h"
#include "language_guard.h"
#include "supabase/errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <stdexcept>

namespace {

// One text per row of the table, each written as the backend or the client would produce it.
struct RowCase
{
    int row;
    const char *text;
};

const RowCase kEveryRow[] = {
    {1, "NetworkException(message: network error: Connection refused)"},
    {1, "NetworkException(message: network error: operation timed out)"},
    {1, "SocketException: Failed host lookup: 'x.supabase.co'"},
    {1, "device is offline"},
    {1, "ENETUNREACH"},
    {2, "EdgeFunctionException(404): user_not_found"},
    {3, "EdgeFunctionException(409): username_exists"},
    {4, "EdgeFunctionException(400): username_invalid"},
    {5, "EdgeFunctionException(429): username_cooldown"},
    {6, "EdgeFunctionException(400): username_same"},
    {7, "EdgeFunctionException(401): pin_incorrect"},
    {8, "EdgeFunctionException(400): wrong_code"},
    {8, "EdgeFunctionException(400): invalid_code"},
    {9, "EdgeFunctionException(400): code_expired"},
    {10, "EdgeFunctionException(400): too_many_attempts"},
    {11, "EdgeFunctionException(400): no_code"},
    {12, "EdgeFunctionException(400): no_email"},
    {13, "EdgeFunctionException(400): email_invalid"},
    {14, "EdgeFunctionException(429): email_change_too_soon"},
    {15, "EdgeFunctionException(429): rate_limited"},
    {16, "EdgeFunctionException(502): send_failed"},
    {17, "EdgeFunctionException(403): account_banned"},
    {18, "phone_exists"},
    {19, "firebase: invalid-verification-code"},
    {19, "otp_invalid"},
    {19, "The OTP is invalid"},
    {20, "EdgeFunctionException(400): pin_invalid"},
    {21, "wrong_pin"},
    {21, "Invalid PIN"},
    {21, "invalid_pin"},
    {22, "PostgrestException(message: conversation_blocked, code: P0001, details: null, hint: null)"},
    {23, "EdgeFunctionException(423): account_locked"},
    {23, "pin_locked"},
    {24, "invalid-phone-number"},
    {24, "Invalid format"},
    {24, "must be E.164"},
    {25, "otp_rate_limit"},
    {26, "too-many-requests"},
    {26, "AuthException(message: Too many requests, statusCode: 429, code: over_request_rate_limit)"},
    {27, "session-expired"},
    {27, "Session expired"},
    {28, "PostgrestException(message: out_of_stock, code: P0001, details: null, hint: null)"},
    {29, "PostgrestException(message: credit_not_allowed, code: P0001, details: null, hint: null)"},
    {30, "PostgrestException(message: credit_limit, code: P0001, details: null, hint: null)"},
    {31, "PostgrestException(message: credit_expired, code: P0001, details: null, hint: null)"},
    {32, "PostgrestException(message: debt_banned, code: P0001, details: null, hint: null)"},
    {33, "PostgrestException(message: shop_unavailable, code: P0001, details: null, hint: null)"},
    {34, "PostgrestException(message: expiry_in_past, code: P0001, details: null, hint: null)"},
    {35, "PostgrestException(message: already_rated, code: P0001, details: null, hint: null)"},
    {36, "PostgrestException(message: product_expired, code: P0001, details: null, hint: null)"},
    {37, "PostgrestException(message: has_debt, code: P0001, details: null, hint: null)"},
    {38, "has_pending_orders"},
    {39, "has_pending_payments"},
    {40, "pending_credit_orders"},
    {41, "balance_negative"},
    {42, "credit_needs_customer"},
    {43, "not_member"},
    {44, "already_resolved"},
    {45, "invalid_amount"},
    {46, "invalid_quantity"},
    {46, "new row for relation \"products\" violates check constraint \"products_stock_invalid_quantity\""},
    {47, "duplicate_report"},
    {48, "invalid_credentials"},
    {49, "FunctionException(status: 403, details: {\"error\":\"unauthorized\"}, reasonPhrase: Forbidden)"},
    {49, "use_membership_rpc"},
    {50, "order_finalized"},
    {51, "pin_required"},
    {52, "staff_pin_same_as_owner"},
    {53, "shop_only"},
    {54, "StorageException(message: invalid_bank, statusCode: 400, error: invalid_bank)"},
    {55, "PostgrestException(message: amount_changed, code: P0001, details: null, hint: null)"},
    {56, "new row for relation \"users\" violates check constraint \"users_name_input_too_long\""},
    {56, "PostgrestException(message: input_too_long, code: P0001, details: null, hint: null)"},
    {57, "PostgrestException(message: name_required, code: P0001, details: null, hint: null)"},
    {58, "PostgrestException(message: invalid_phone, code: P0001, details: null, hint: null)"},
    {59, "PostgrestException(message: invalid_url, code: P0001, details: null, hint: null)"},
    {60, "PostgrestException(message: invalid_unit, code: P0001, details: null, hint: null)"},
    {0, ""},
    {0, "invalid_image_type"},
    {0, "PostgrestException(message: something_new, code: P0001, details: null, hint: null)"},
};

TEST(FriendlyError, EveryRowIsReachedByItsCodeWord)
{
    bool seen[61] = {};
    for (const auto &c : kEveryRow) {
        EXPECT_EQ(friendlyErrorRow(QString::fromUtf8(c.text)), c.row) << c.text;
        seen[c.row] = true;
    }
    for (int row = 0; row <= 60; ++row)
        EXPECT_TRUE(seen[row]) << "no case for row " << row;
}

TEST(FriendlyError, EarlierRowsWinWhereSeveralCouldMatch)
{
    const RowCase precedence[] = {
        {1, "PostgrestException(message: out_of_stock, details: network glitch)"}, // network first
        {1, "user_not_found while offline"},
        {23, "account_locked"},  // contains "locked", not a PIN row
        {7, "pin_incorrect"},    // before wrong_pin's row
        {9, "code_expired"},     // before the session and product rows
        {27, "session expired"}, // before the product row
        {31, "credit_expired"},  // the product row excludes it
        {36, "batch expired"},
        {25, "otp_rate_limit"}, // does not contain "rate_limited"
        {15, "rate_limited: too many"},
        {20, "pin_invalid"},         // not row 21
        {8, "invalid_code and otp"}, // row 8 before the OTP row
        {29, "credit_not_allowed"},  // not credit_limit
        {10, "too_many_attempts"},   // before "too many"
        {22, "conversation_blocked"},
        {4, "USERNAME_INVALID"}, // case does not matter
    };
    for (const auto &c : precedence)
        EXPECT_EQ(friendlyErrorRow(QString::fromUtf8(c.text)), c.row) << c.text;
}

TEST(FriendlyError, NetworkWordsMatchOnlyAsWordsOfTheirOwn)
{
    const RowCase cases[] = {
        {1, "offline"},
        {1, "(offline)"},
        {1, "Device offline."},
        {1, "OFFLINE-mode"},
        {1, "NetworkException(message: network error: Host 127.0.0.1 not found)"},
        {1, "ClientException: Failed to fetch"},
        {1, "Connection timed out"},
        {0, "offline_customer_id"},
        {0, "offlinecustomer"},
        {0, "is_offline"},
        {0, "offline2"},
        {0, "networking"},
        {0, "unreachable_shop"},
        {43, "offline_debts: not_member"}, // the identifier falls through to the next row that fits
    };
    for (const auto &c : cases)
        EXPECT_EQ(friendlyErrorRow(QString::fromUtf8(c.text)), c.row) << c.text;
}

TEST(FriendlyError, ForeignKeyErrorNamingAnOfflineColumnIsNoNetworkFailure)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // PostgREST's answer when an offline debt names a customer that does not exist.
    const supabase::PostgrestException foreignKey(
        QStringLiteral("insert or update on table \"offline_debts\" violates foreign key constraint "
                       "\"offline_debts_offline_customer_id_fkey\""),
        QStringLiteral("23503"),
        QStringLiteral("Key (offline_customer_id)=(7c0f2a4e-0000-4000-8000-000000000001) is not present in "
                       "table \"offline_customers\"."),
        QJsonValue(), 409);
    EXPECT_EQ(friendlyErrorRow(foreignKey.toString()), 0) << foreignKey.what();
    EXPECT_EQ(friendlyError(foreignKey), QStringLiteral("Une erreur est survenue, réessayez."));

    const supabase::NetworkException offline(QStringLiteral("Network unreachable"));
    EXPECT_EQ(friendlyError(offline),
              QStringLiteral("Pas de connexion Internet. Vérifiez votre connexion et réessayez."));
}

TEST(FriendlyError, MessageFollowsTheInterfaceLanguage)
{
    const EdgeFunctionException notFound(QStringLiteral("user_not_found"), 404);
    {
        LanguageGuard fr(QStringLiteral("fr"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
        EXPECT_EQ(friendlyError(QStringLiteral("wrong_pin")), QStringLiteral("Code PIN incorrect"));
        EXPECT_EQ(friendlyError(QStringLiteral("???")),
                  QStringLiteral("Une erreur est survenue, réessayez."));
    }
    {
        LanguageGuard other(QStringLiteral("en_US"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
    }
    {
        LanguageGuard none(std::nullopt);
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("اسم المستخدم غير مسجّل"));
        EXPECT_EQ(friendlyError(QStringLiteral("pin_incorrect")), QStringLiteral("الرمز السري غير صحيح"));
        EXPECT_EQ(friendlyError(QStringLiteral("wrong_pin")), QStringLiteral("رمز PIN غير صحيح"));
        EXPECT_EQ(friendlyError(QStringLiteral("offline")),
                  QStringLiteral("لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً"));
        EXPECT_EQ(friendlyError(QString()), QStringLiteral("حدث خطأ، حاول مرة أخرى"));
    }
    {
        LanguageGuard ar(QStringLiteral("ar_MR"));
        EXPECT_EQ(friendlyError(QStringLiteral("session expired")),
                  QStringLiteral("انتهت صلاحية الرمز، اطلب رمزاً جديداً"));
    }
}

TEST(FriendlyError, AcceptsAnyErrorValue)
{
    LanguageGuard fr(QStringLiteral("fr"));
    EXPECT_EQ(friendlyError(std::make_exception_ptr(std::runtime_error("OUT_OF_STOCK"))),
              QStringLiteral("Stock insuffisant"));
    EXPECT_EQ(friendlyError(std::make_exception_ptr(42)),
              QStringLiteral("Une erreur est survenue, réessayez."));
    EXPECT_EQ(friendlyError(std::exception_ptr()), QStringLiteral("Une erreur est survenue, réessayez."));
    const EdgeFunctionException limited = EdgeFunctionException::fromFailure(
        429, QJsonObject{{QStringLiteral("error"), QStringLiteral("rate_limited")}},
        QStringLiteral("Too Many"));
    EXPECT_EQ(friendlyError(limited),
              QStringLiteral("Trop de tentatives, patientez un instant et réessayez"));
}

TEST(FriendlyError, MalformedRowsNeverReadAsRefusals)
{
    // Key names carry trigger words ("offline", "credit_limit", "debt_banned"); a broken row is
    // a plain failure whatever its key.
    LanguageGuard fr(QStringLiteral("fr"));
    for (const char *key : {"offline_customer_id", "credit_limit", "debt_banned", "has_debt_history"}) {
        const ModelFormatError error(QStringLiteral("OrderModel"), QString::fromLatin1(key),
                                     QStringLiteral("expected text, got number"));
        EXPECT_EQ(friendlyError(error), QStringLiteral("Une erreur est survenue, réessayez.")) << key;
        EXPECT_EQ(friendlyError(std::make_exception_ptr(error)),
                  QStringLiteral("Une erreur est survenue, réessayez."))
            << key;
    }
}

} // namespace
