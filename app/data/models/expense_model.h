/*
 * Carries one expense as a plain value. fromMap checks a row and fills a Fields, the constructor
 * moves it in, and the getters read it back. There are no setters, so an edit means copying
 * fields(), changing the copy and constructing a new model from it.
 */
#pragma once

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One of the shop's expenses ("shop_expenses").
class ExpenseModel
{
public:
    struct Fields
    {
        QString id;
        QString name;
        Decimal amount;
        QDateTime expenseDate;
        // None means the key was missing or null; an empty text in the row stays an empty text.
        std::optional<QString> description;
        std::optional<QString> category;
        std::optional<QString> receiptUrl;
        bool isArchived = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ExpenseModel() = default;
    explicit ExpenseModel(Fields fields) : m(std::move(fields)) {}
    static ExpenseModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &name() const { return m.name; }
    Decimal amount() const { return m.amount; }
    const QDateTime &expenseDate() const { return m.expenseDate; }
    const std::optional<QString> &description() const { return m.description; }
    const std::optional<QString> &category() const { return m.category; }
    const std::optional<QString> &receiptUrl() const { return m.receiptUrl; }
    bool isArchived() const { return m.isArchived; }
    const Fields &fields() const { return m; }

    friend bool operator==(const ExpenseModel &, const ExpenseModel &) = default;

private:
    Fields m;
};
