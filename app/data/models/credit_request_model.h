#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A customer's pending request to the shop about the credit book ("credit_requests"), with the
// customer's name and photo as the shop reads them.
class CreditRequestModel
{
public:
    // "open" or no kind asks to open the book, "close" to close it; "offer" is the shop's own.
    enum class Kind { Open, Close, Offer, Other };

    struct Fields
    {
        QString id;
        QString shopId;
        QString customerId;
        Kind kind = Kind::Open;
        QDateTime createdAt;
        std::optional<QString> customerName;
        std::optional<QString> customerPhotoUrl;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    CreditRequestModel() = default;
    explicit CreditRequestModel(Fields fields) : m(std::move(fields)) {}
    static CreditRequestModel fromMap(const QJsonObject &row);
    static Kind kindOf(const std::optional<QString> &kind);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &customerId() const { return m.customerId; }
    Kind kind() const { return m.kind; }
    bool isClosing() const { return m.kind == Kind::Close; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<QString> &customerName() const { return m.customerName; }
    const std::optional<QString> &customerPhotoUrl() const { return m.customerPhotoUrl; }
    const Fields &fields() const { return m; }

    friend bool operator==(const CreditRequestModel &, const CreditRequestModel &) = default;

private:
    Fields m;
};
