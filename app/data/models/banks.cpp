/*
 * Holds the fixed list of banks and answers their keys, in list order, and their labels.
 */
#include "data/models/banks.h"

const QList<Bank> &Banks::all()
{
    // Static, so the returned reference stays valid after the call.
    static const QList<Bank> banks{
        {QStringLiteral("sedad"), QStringLiteral("Sedad")},
        {QStringLiteral("bankily"), QStringLiteral("Bankily")},
        {QStringLiteral("masrafi"), QStringLiteral("Masrafi")},
        {QStringLiteral("bimbank"), QStringLiteral("Bimbank")},
        {QStringLiteral("click"), QStringLiteral("Click")},
    };
    return banks;
}

QStringList Banks::keys()
{
    QStringList keys;
    for (const Bank &bank : all())
        keys.append(bank.key);
    return keys;
}

QString Banks::label(const QString &key)
{
    for (const Bank &bank : all()) {
        if (bank.key == key)
            return bank.label;
    }
    // An unlisted key is shown with a capital first letter: "abc" gives "Abc". An empty key stays
    // empty.
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}
