#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A bank a shop takes transfers on: its key as stored ("shop_bank_accounts.bank",
// "payment_proofs.bank") and the name shown for it.
struct Bank
{
    QString key;
    QString label;
};

// The banks, in the order they are offered: the one table the shop's numbers and the customer's
// payment form both read.
class Banks
{
public:
    Banks() = delete;

    static const QList<Bank> &all();
    static QStringList keys();
    // The bank's shown name; a key outside the table (an older proof) with its first letter in upper
    // case.
    static QString label(const QString &key);
};
