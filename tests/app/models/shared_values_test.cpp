// The values every side reads the same way: the customer code a shop scans or types, the banks a
// transfer goes through, and an account's role.
#include "data/models/banks.h"
#include "data/models/customer_code.h"
#include "data/models/user_model.h"
#include "data/models/user_role.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The prefix must match in exact case at the very start of the text. The id is then what follows
// the last colon, with blanks trimmed: "KVCUST:x:abc-1" gives "abc-1". If nothing remains after
// trimming, there is no id.
TEST(CustomerCodeText, OnlyATextWithThePrefixNamesACustomer)
{
    const struct
    {
        const char *what;
        QString text;
        // Empty when the text names no customer, so a refused text is told apart from an id that
        // is an empty string.
        std::optional<QString> id;
    } cases[] = {
        {"a code as shown", QStringLiteral("KVCUST:abc-1"), QStringLiteral("abc-1")},
        {"the id trimmed", QStringLiteral("KVCUST: abc-1 \n"), QStringLiteral("abc-1")},
        {"the part after the last colon", QStringLiteral("KVCUST:x:abc-1"), QStringLiteral("abc-1")},
        {"no id", QStringLiteral("KVCUST:"), std::nullopt},
        {"blanks for an id", QStringLiteral("KVCUST:   "), std::nullopt},
        {"the prefix in lower case", QStringLiteral("kvcust:abc-1"), std::nullopt},
        {"a blank before the prefix", QStringLiteral(" KVCUST:abc-1"), std::nullopt},
        {"another prefix", QStringLiteral("a:b:abc-1"), std::nullopt},
        {"the bare id", QStringLiteral("abc-1"), std::nullopt},
        {"a shop's invitation code", QStringLiteral("KV-AAAA-1111"), std::nullopt},
        {"nothing", QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CustomerCode::customerIdFrom(c.text), c.id) << c.what;

    // What the code shows reads back as its id.
    const QString id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(CustomerCode::payloadFor(id), QStringLiteral("KVCUST:") + id);
    // Writing and reading must stay in step: changing the prefix or the trimming on one side alone
    // breaks this round trip.
    EXPECT_EQ(CustomerCode::customerIdFrom(CustomerCode::payloadFor(id)), id);
}

TEST(BankTable, TheBanksInTheirOrderWithTheirNames)
{
    // List equality checks the order too, so moving, adding or removing a bank fails here.
    EXPECT_EQ(Banks::keys(),
              (QStringList{QStringLiteral("sedad"), QStringLiteral("bankily"), QStringLiteral("masrafi"),
                           QStringLiteral("bimbank"), QStringLiteral("click")}));
    // The label lookup accepts more than the offered keys: "other" isn't among them but still has
    // a name, and an empty key gives an empty label.
    const struct
    {
        QString key;
        QString label;
    } cases[] = {
        {QStringLiteral("sedad"), QStringLiteral("Sedad")},
        {QStringLiteral("bankily"), QStringLiteral("Bankily")},
        {QStringLiteral("masrafi"), QStringLiteral("Masrafi")},
        {QStringLiteral("bimbank"), QStringLiteral("Bimbank")},
        {QStringLiteral("click"), QStringLiteral("Click")},
        // A bank no longer offered keeps a readable name on older proofs.
        {QStringLiteral("other"), QStringLiteral("Other")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Banks::label(c.key), c.label) << c.key.toStdString();
    // Walks the table itself, so a bank added later is also checked for a label that agrees with
    // its entry.
    for (const Bank &bank : Banks::all())
        EXPECT_EQ(Banks::label(bank.key), bank.label);
}

// Role names convert both ways and must match exactly. The parser reports an unknown name as no
// role, while the account model settles on customer.
TEST(UserRoleText, TheTwoRolesAndAnythingElse)
{
    const struct
    {
        UserRole role;
        const char *name;
    } roles[] = {{UserRole::Shop, "shop"}, {UserRole::Customer, "customer"}};
    for (const auto &c : roles) {
        EXPECT_EQ(userRoleName(c.role), QLatin1String(c.name));
        EXPECT_EQ(parseUserRole(QLatin1String(c.name)), c.role);
    }
    // A capital letter, a leading blank, an empty text and an unknown role are all refused; the
    // parser neither trims nor ignores case.
    for (const char *other : {"Shop", "admin", "", " shop"})
        EXPECT_EQ(parseUserRole(QLatin1String(other)), std::nullopt) << other;

    // The account's row: a shop is a shop, anything else reads as a customer.
    const struct
    {
        const char *role;
        UserRole read;
    } rows[] = {{"shop", UserRole::Shop}, {"customer", UserRole::Customer}, {"admin", UserRole::Customer}};
    for (const auto &c : rows) {
        // The row with "admin" shows the difference: parseUserRole gives nothing for it, yet the
        // user model must read it as a customer, without throwing.
        const UserModel user = UserModel::fromMap(QJsonObject{
            {"id", "u1"}, {"role", c.role}, {"name", "Sara"}, {"created_at", "2026-01-01T00:00:00Z"}});
        EXPECT_EQ(user.role(), c.read) << c.role;
        // isShop() must follow the role as read, so the "admin" account answers false.
        EXPECT_EQ(user.isShop(), c.read == UserRole::Shop) << c.role;
    }
}

} // namespace
