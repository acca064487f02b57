#pragma once
// The changes a screen makes to one stored row. Only the fields that are set are written; a
// nullable column's field holds none inside to write null.
#include "core/utils/decimal.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

// A column that may be written as null: unset leaves it, an empty inner value clears it.
template<typename T> using NullableChange = std::optional<std::optional<T>>;

// A product of the shop ("products").
struct ProductChanges
{
    std::optional<QString> nameAr, nameFr;
    std::optional<Decimal> price;
    std::optional<QString> unitType;
    NullableChange<QString> barcode;
    std::optional<Decimal> capitalCost, profit;
    std::optional<bool> discountActive;
    std::optional<Decimal> discountValue;
    std::optional<bool> debtBanned, sellByHalf;
    std::optional<int> lowStockThreshold;
    NullableChange<QDate> expiryDate;
    std::optional<QString> photoUrl;

    QJsonObject columns() const;
};

// An expense of the shop ("expenses"); the repository adds the time of the change.
struct ExpenseChanges
{
    std::optional<QString> name;
    std::optional<Decimal> amount;
    std::optional<QDate> expenseDate;
    std::optional<QString> description;
    NullableChange<QString> category, receiptUrl;

    QJsonObject columns() const;
};

// The credit book of an offline customer ("offline_customers").
struct OfflineBookChanges
{
    std::optional<bool> creditEnabled;
    std::optional<Decimal> creditLimit;
    NullableChange<QDate> creditExpiry;

    QJsonObject columns() const;
};

// The signed-in user's own profile ("users").
struct ProfileChanges
{
    std::optional<QString> name, phone, photoUrl;

    QJsonObject columns() const;
};
