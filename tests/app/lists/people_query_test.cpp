// Which app clients and offline customers a search shows, and in which order, for every screen
// that lists them.
#include "presentation/lists/people_query.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Goes through fromMap, so the search runs on models read from a row. The membership id "m-" + id
// differs from the customer id, and an empty phone stays in the row as empty text.
ShopCustomerModel client(const QString &id, const QString &name, const QString &phone)
{
    QJsonObject row{{"id", "m-" + id},
                    {"shop_id", "shop-a"},
                    {"customer_id", id},
                    {"joined_via", "qr"},
                    {"name", name},
                    {"phone", phone},
                    {"joined_at", "2026-01-05T08:00:00Z"}};
    return ShopCustomerModel::fromMap(row);
}

OfflineCustomerModel offline(const QString &id, const QString &name, const QString &phone)
{
    QJsonObject row{
        {"id", id}, {"shop_id", "shop-a"}, {"name", name}, {"created_at", "2026-01-05T08:00:00Z"}};
    // An empty phone leaves the key out here, while client() writes it as empty text, so one
    // person in the table covers a blank phone as well as an absent one.
    if (!phone.isEmpty())
        row.insert("phone", phone);
    return OfflineCustomerModel::fromMap(row);
}

template<typename Row> QStringList names(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows) {
        // A client's name is optional and an offline customer's is plain text, so the branch is
        // chosen at compile time: value_or would not compile on a QString.
        if constexpr (std::is_same_v<Row, ShopCustomerModel>)
            out << row.name().value_or(QString());
        else
            out << row.name();
    }
    return out;
}

TEST(PeopleQueryTest, BothKindsOfPeopleAreSearchedAndOrderedAlike)
{
    // The same people as app clients and as offline customers, in the order they were loaded.
    const QList<std::pair<QString, QString>> people = {
        {QStringLiteral("Zineb"), QStringLiteral("0661 22 33 44")},
        {QStringLiteral("أحمد"), QStringLiteral("+213770112233")},
        {QStringLiteral("Hélène"), QString()},
        {QStringLiteral("Ali"), QStringLiteral("0550001122")},
        {QStringLiteral("ali"), QString()},
    };
    QList<ShopCustomerModel> clients;
    QList<OfflineCustomerModel> customers;
    // Both lists get the same people at the same positions, which lets one expected list serve
    // both kinds.
    for (qsizetype i = 0; i < people.size(); ++i) {
        clients << client(QString::number(i), people.at(i).first, people.at(i).second);
        customers << offline(QString::number(i), people.at(i).first, people.at(i).second);
    }
    // Each row holds a search text, an order and the names that must come back in exactly that
    // sequence. Code order puts capitals before small letters and Latin before Arabic, hence
    // "Ali", "Zineb", "ali", "أحمد". The phone typed as 0770 11 22 33 must find +213770112233: the
    // digits 770112233 agree once the blanks, the leading 0 and the +213 are set aside.
    const struct
    {
        const char *what;
        QString text;
        PeopleQuery::Order order;
        QStringList expected;
    } cases[] = {
        {"blank keeps everyone as loaded",
         QStringLiteral("  "),
         PeopleQuery::Order::AsLoaded,
         {"Zineb", "أحمد", "Hélène", "Ali", "ali"}},
        {"by name in code order",
         QString(),
         PeopleQuery::Order::ByName,
         {"Ali", "Hélène", "Zineb", "ali", "أحمد"}},
        {"an Arabic name without its hamza", QStringLiteral("احمد"), PeopleQuery::Order::AsLoaded, {"أحمد"}},
        {"a name without its accents", QStringLiteral("helene"), PeopleQuery::Order::AsLoaded, {"Hélène"}},
        {"a phone with other blanks", QStringLiteral("0661223344"), PeopleQuery::Order::AsLoaded, {"Zineb"}},
        {"a phone without its prefix",
         QStringLiteral("0770 11 22 33"),
         PeopleQuery::Order::AsLoaded,
         {"أحمد"}},
        {"any case, as loaded", QStringLiteral("ALI"), PeopleQuery::Order::AsLoaded, {"Ali", "ali"}},
        {"any case, by name", QStringLiteral("ali"), PeopleQuery::Order::ByName, {"Ali", "ali"}},
        {"no one", QStringLiteral("xyz"), PeopleQuery::Order::ByName, {}},
    };
    for (const auto &row : cases) {
        const PeopleQuery query{row.text, row.order};
        EXPECT_EQ(names(query.clients(clients)), row.expected) << row.what;
        EXPECT_EQ(names(query.offline(customers)), row.expected) << row.what;
    }
}

} // namespace
