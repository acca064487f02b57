#include "data/refusal.h"

#include "data/backend/edge_function_exception.h"

#include "supabase/errors.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

struct Spelling
{
    Refusal refusal;
    QLatin1StringView code;
};

using L = QLatin1StringView;

const Spelling kSpellings[] = {
    {Refusal::AccountBanned, L("account_banned")},
    {Refusal::AccountLocked, L("account_locked")},
    {Refusal::AlreadyRated, L("already_rated")},
    {Refusal::AlreadyResolved, L("already_resolved")},
    {Refusal::AmountChanged, L("amount_changed")},
    {Refusal::BalanceChanged, L("balance_changed")},
    {Refusal::BalanceNegative, L("balance_negative")},
    {Refusal::ConversationBlocked, L("conversation_blocked")},
    {Refusal::CreditExpired, L("credit_expired")},
    {Refusal::CreditLimit, L("credit_limit")},
    {Refusal::CreditNeedsCustomer, L("credit_needs_customer")},
    {Refusal::CreditNotAllowed, L("credit_not_allowed")},
    {Refusal::DebtBanned, L("debt_banned")},
    {Refusal::DuplicateReport, L("duplicate_report")},
    {Refusal::Expired, L("expired")},
    {Refusal::ExpiryInPast, L("expiry_in_past")},
    {Refusal::HasDebt, L("has_debt")},
    {Refusal::HasPendingOrders, L("has_pending_orders")},
    {Refusal::HasPendingPayments, L("has_pending_payments")},
    {Refusal::InputTooLong, L("input_too_long")},
    {Refusal::InvalidAmount, L("invalid_amount")},
    {Refusal::InvalidBank, L("invalid_bank")},
    {Refusal::InvalidCode, L("invalid_code")},
    {Refusal::InvalidData, L("invalid_data")},
    {Refusal::InvalidInput, L("invalid_input")},
    {Refusal::InvalidPhone, L("invalid_phone")},
    {Refusal::InvalidQuantity, L("invalid_quantity")},
    {Refusal::InvalidUnit, L("invalid_unit")},
    {Refusal::InvalidUrl, L("invalid_url")},
    {Refusal::NameRequired, L("name_required")},
    {Refusal::NotMember, L("not_member")},
    {Refusal::OrderFinalized, L("order_finalized")},
    {Refusal::OutOfStock, L("out_of_stock")},
    {Refusal::PendingCreditOrders, L("pending_credit_orders")},
    {Refusal::PinInvalid, L("pin_invalid")},
    {Refusal::ProductMissing, L("product_missing")},
    {Refusal::RateLimited, L("rate_limited")},
    {Refusal::RequestKeyReused, L("request_key_reused")},
    {Refusal::ShopClosed, L("shop_closed")},
    {Refusal::ShopOnly, L("shop_only")},
    {Refusal::ShopUnavailable, L("shop_unavailable")},
    {Refusal::StockChanged, L("stock_changed")},
    {Refusal::Unauthorized, L("unauthorized")},
    {Refusal::UsernameInvalid, L("username_invalid")},
    {Refusal::CodeExpired, L("code_expired")},
    {Refusal::EmailChangeTooSoon, L("email_change_too_soon")},
    {Refusal::EmailCodeRequired, L("email_code_required")},
    {Refusal::EmailInUse, L("email_in_use")},
    {Refusal::EmailInvalid, L("email_invalid")},
    {Refusal::EmailNotVerified, L("email_not_verified")},
    {Refusal::NoCode, L("no_code")},
    {Refusal::NoEmail, L("no_email")},
    {Refusal::PhoneExists, L("phone_exists")},
    {Refusal::PinIncorrect, L("pin_incorrect")},
    {Refusal::PinRequired, L("pin_required")},
    {Refusal::SendFailed, L("send_failed")},
    {Refusal::StaffPinSameAsOwner, L("staff_pin_same_as_owner")},
    {Refusal::TermsNotAccepted, L("terms_not_accepted")},
    {Refusal::TooManyAttempts, L("too_many_attempts")},
    {Refusal::UserNotFound, L("user_not_found")},
    {Refusal::UsernameCooldown, L("username_cooldown")},
    {Refusal::UsernameExists, L("username_exists")},
    {Refusal::UsernameSame, L("username_same")},
    {Refusal::WrongCode, L("wrong_code")},
    {Refusal::AlreadyJoined, L("already_joined")},
};

// A state whose message is a refusal's bare code.
bool carriesRefusal(const QString &state)
{
    if (state == kRefusalState || state == QLatin1String("P0001"))
        return true;
    // PostgREST's status-setting states: "PT" and three digits.
    static const QRegularExpression statusState(QStringLiteral("^PT[0-9]{3}$"));
    return statusState.match(state).hasMatch();
}

// A check constraint named "<table>_<column>_<code>": the refusal its name ends with. PostgreSQL
// words the violation "... violates check constraint "<name>"".
Refusal checkConstraintRefusal(const QString &message)
{
    static const QRegularExpression named(QStringLiteral("violates check constraint \"([a-z0-9_]+)\""));
    const QRegularExpressionMatch match = named.match(message);
    if (!match.hasMatch())
        return Refusal::Unknown;
    const QString name = match.captured(1);
    for (const Spelling &s : kSpellings) {
        if (name.endsWith(QLatin1Char('_') + s.code))
            return s.refusal;
    }
    return Refusal::Unknown;
}

Refusal backendRefusal(const QString &message, const QString &state)
{
    if (carriesRefusal(state))
        return refusalFromCode(message);
    if (state == QLatin1String("23514"))
        return checkConstraintRefusal(message);
    return Refusal::Unknown;
}

Refusal functionBodyRefusal(const QJsonValue &body)
{
    const QJsonValue error = body.toObject().value(QLatin1String("error"));
    return error.isString() ? refusalFromCode(error.toString()) : Refusal::Unknown;
}

} // namespace

Refusal refusalFromCode(QStringView code)
{
    for (const Spelling &s : kSpellings) {
        if (code.compare(s.code, Qt::CaseInsensitive) == 0)
            return s.refusal;
    }
    return Refusal::Unknown;
}

QString refusalCode(Refusal refusal)
{
    for (const Spelling &s : kSpellings) {
        if (s.refusal == refusal)
            return s.code.toString();
    }
    return {};
}

Refusal refusalOf(const std::exception &failure)
{
    if (const auto *e = dynamic_cast<const RefusalException *>(&failure))
        return e->refusal();
    if (const auto *e = dynamic_cast<const supabase::PostgrestException *>(&failure))
        return backendRefusal(e->message, e->code);
    if (const auto *e = dynamic_cast<const EdgeFunctionException *>(&failure))
        return refusalFromCode(e->error());
    if (const auto *e = dynamic_cast<const supabase::FunctionException *>(&failure))
        return functionBodyRefusal(e->details);
    if (const auto *e = dynamic_cast<const supabase::StorageException *>(&failure))
        return refusalFromCode(e->error);
    return Refusal::Unknown;
}

Refusal refusalOf(const std::exception_ptr &failure)
{
    if (!failure)
        return Refusal::Unknown;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // A decoder: the failure becomes the value its caller branches on.
        return refusalOf(e);
    } catch (...) {
        // No std::exception: no refusal to read.
        return Refusal::Unknown;
    }
}

RefusalException::RefusalException(Refusal refusal)
    : m_refusal(refusal), m_what(QByteArrayLiteral("RefusalException: ") + refusalCode(refusal).toUtf8())
{}
