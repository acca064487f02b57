#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <exception>

// Why the backend refused a call. Procedures and row guards raise the code with the SQLSTATE
// kRefusalState and the bare code as the message; the server functions answer it as the body's
// "error"; the last group the app finds itself. Unknown is any failure that is no refusal, or a
// code this build does not know.
enum class Refusal {
    Unknown,
    // raised by the procedures and row guards
    AccountBanned,
    AccountLocked,
    AlreadyRated,
    AlreadyResolved,
    AmountChanged,
    BalanceChanged,
    BalanceNegative,
    ConversationBlocked,
    CreditExpired,
    CreditLimit,
    CreditNeedsCustomer,
    CreditNotAllowed,
    DebtBanned,
    DuplicateReport,
    Expired,
    ExpiryInPast,
    HasDebt,
    HasPendingOrders,
    HasPendingPayments,
    InputTooLong,
    InvalidAmount,
    InvalidBank,
    InvalidCode,
    InvalidData,
    InvalidInput,
    InvalidPhone,
    InvalidQuantity,
    InvalidUnit,
    InvalidUrl,
    NameRequired,
    NotMember,
    OrderFinalized,
    OutOfStock,
    PendingCreditOrders,
    PinInvalid,
    ProductMissing,
    RateLimited,
    RequestKeyReused,
    ShopClosed,
    ShopOnly,
    ShopUnavailable,
    StockChanged,
    Unauthorized,
    UsernameInvalid,
    // answered by the server functions
    CodeExpired,
    EmailChangeTooSoon,
    EmailCodeRequired,
    EmailInUse,
    EmailInvalid,
    EmailNotVerified,
    NoCode,
    NoEmail,
    PhoneExists,
    PinIncorrect,
    PinRequired,
    SendFailed,
    StaffPinSameAsOwner,
    TermsNotAccepted,
    TooManyAttempts,
    UserNotFound,
    UsernameCooldown,
    UsernameExists,
    UsernameSame,
    WrongCode,
    // found by the app's own checks before any call
    AlreadyJoined,
};

// The SQLSTATE of a raised refusal. PostgREST's own PTnnn states also carry one (a refusal that
// must answer another HTTP status), as does P0001 from a backend raising before refusals had a
// state of their own; in all three the message is the bare code.
inline constexpr QLatin1StringView kRefusalState{"KR001"};

// The refusal a code names, compared whole and regardless of case; Unknown for any other text.
Refusal refusalFromCode(QStringView code);
// The code as the backend spells it; empty for Unknown.
QString refusalCode(Refusal refusal);

// The refusal a failure carries: a backend error whose state is a refusal's (its message is the
// code) or a check constraint named after a code; a server function's "error"; a RefusalException.
// Any other failure, whatever its text holds, is Unknown: column, key and constraint names are never
// read as codes.
Refusal refusalOf(const std::exception &failure);
Refusal refusalOf(const std::exception_ptr &failure);

// A refusal the app raises itself, where the backend answered one in another shape (a code in a
// procedure's answer) or where a check on this side stands for the backend's.
class RefusalException : public std::exception
{
public:
    explicit RefusalException(Refusal refusal);

    Refusal refusal() const { return m_refusal; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Refusal m_refusal;
    QByteArray m_what;
};
