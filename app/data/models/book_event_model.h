#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// An event of a customer's credit book ("customer_logs", "offline_logs"): opened, closed, a new
// limit, a point-of-sale sale.
class BookEventModel
{
public:
    struct Fields
    {
        QString type;
        std::optional<QString> description;
        // None when the stamp does not read as a time; readers leave such rows out.
        std::optional<QDateTime> createdAt;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    BookEventModel() = default;
    explicit BookEventModel(Fields fields) : m(std::move(fields)) {}
    static BookEventModel fromMap(const QJsonObject &row);

    const QString &type() const { return m.type; }
    const std::optional<QString> &description() const { return m.description; }
    const std::optional<QDateTime> &createdAt() const { return m.createdAt; }
    const Fields &fields() const { return m; }

    friend bool operator==(const BookEventModel &, const BookEventModel &) = default;

private:
    Fields m;
};
