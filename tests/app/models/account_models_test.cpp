/*
 * Checks how JSON rows for users, shops, shop memberships and offline customers become models, and
 * what those models work out from their values. The tests start from a full row made by a builder
 * function, then drop or replace keys to reach defaults and format errors. Derived rules are
 * tested by copying a model's Fields, editing the copy and building a new model from it. Rules
 * that depend on time take the current moment as an argument, so the results do not depend on when
 * the tests run. Expected wall times assume a device clock at UTC+4.
 */
#include "data/models/offline_customer_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/user_model.h"
#include "model_test_support.h"

#include <QJsonDocument>

using namespace modeltest;

namespace {

// The times come in different shapes on purpose: with Z, with +00:00, with microseconds and with
// no zone at all. Each call parses a new object, so a test may change its row without touching
// another's.
QJsonObject userRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "u1", "username": "sara.b", "phone": "+22212345678", "email": "s@x.mr",
        "email_verified": true, "role": "customer", "name": "Sara", "photo_url": "http://p/1.jpg",
        "language": "fr", "username_changed_at": "2024-05-01T08:00:00Z", "is_banned": false,
        "banned_until": "2024-06-01T00:00:00+00:00", "ban_reason": "spam",
        "banned_at": "2024-05-20T10:00:00", "has_staff_pin": true, "email_notifications": false,
        "terms_accepted_at": "2024-04-01T12:00:00.123456Z", "user_uid": "abc",
        "onboarding_completed": true, "fcm_token": "tok", "created_at": "2024-04-01T11:00:00Z"})")
        .object();
}

// The owner's name and phone sit in a nested "users" object rather than in the shop's own keys.
QJsonObject shopRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "s1", "shop_name": "Boutique", "shop_type": "grocery", "photo_url": null,
        "invite_code": "KV-4829-XKQM", "is_open": true, "created_at": "2024-01-01T00:00:00Z",
        "users": {"name": "Ahmed", "phone": "+22200000000"}})")
        .object();
}

// The debt of 1200 is above the limit of 1000, so a model read from this row unchanged has no
// credit left.
QJsonObject membershipRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "m1", "shop_id": "s1", "customer_id": "c1", "joined_via": "qr",
        "joined_at": "2024-02-01T09:00:00.5Z", "is_active": true, "credit_enabled": true,
        "credit_limit": 1000, "credit_expiry": "2024-12-31", "name": "Ali", "phone": "+222",
        "photo_url": "http://p", "shop_name": "Boutique", "order_count": 3, "debt_balance": 1200,
        "has_debt_history": true, "last_seen": "2024-02-02T10:00:00Z", "settled_amount": 50.5})")
        .object();
}

// This row has no balance, debt history or settled amount; the model has to supply those itself.
QJsonObject offlineRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "o1", "shop_id": "s1", "name": "Moussa", "phone": "+222", "credit_enabled": false,
        "credit_limit": 500, "credit_expiry": "2024-12-31", "created_at": "2024-03-01T10:00:00"})")
        .object();
}

TEST(UserModel, ReadsEveryFieldAndConvertsTimesToLocal)
{
    const UserModel u = UserModel::fromMap(userRow());
    EXPECT_EQ(u.id(), "u1");
    EXPECT_EQ(u.username(), "sara.b");
    EXPECT_EQ(u.email(), "s@x.mr");
    EXPECT_TRUE(u.emailVerified());
    EXPECT_EQ(u.role(), UserRole::Customer);
    EXPECT_EQ(u.name(), "Sara");
    EXPECT_EQ(u.language(), "fr");
    EXPECT_TRUE(u.hasStaffPin());
    EXPECT_FALSE(u.emailNotifications());
    EXPECT_EQ(u.banReason(), "spam");
    // These four times are optional, so the ASSERT has to come before the dereference, here and in
    // the checks that follow the loop.
    for (const auto &t : {u.usernameChangedAt(), u.bannedUntil(), u.bannedAt(), u.termsAcceptedAt()}) {
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->timeSpec(), Qt::LocalTime);
    }
    // Same instant, shown on the device's clock (UTC+4 here).
    EXPECT_EQ(iso(*u.usernameChangedAt()), "2024-05-01T12:00:00.000");
    // Microseconds are cut to milliseconds: .123456 becomes 123. The equality compares instants,
    // so the local value matches the UTC one.
    EXPECT_EQ(*u.termsAcceptedAt(), utc(2024, 4, 1, 12, 0, 0, 123));
    // A zone-less text is already local and stays at its wall time.
    EXPECT_EQ(iso(*u.bannedAt()), "2024-05-20T10:00:00.000");
}

TEST(UserModel, DefaultsForMissingOrNullKeys)
{
    QJsonObject row = userRow();
    for (const char *k : {"email_notifications", "language", "email_verified", "is_banned", "has_staff_pin",
                          "email", "photo_url", "username_changed_at", "banned_until", "ban_reason",
                          "banned_at", "terms_accepted_at", "user_uid", "onboarding_completed", "fcm_token"})
        row.remove(QLatin1String(k));
    // A null must read the same as a missing key, so these two are nulled while the others are
    // removed.
    row.insert("username", QJsonValue::Null);
    row.insert("phone", QJsonValue::Null);
    const UserModel u = UserModel::fromMap(row);
    // Two defaults are not simply false or empty: notifications are on and the language is "ar".
    // The full row says false and "fr", so these checks fail if the removed keys still had an
    // effect.
    EXPECT_TRUE(u.emailNotifications());
    EXPECT_EQ(u.language(), "ar");
    // A missing username or phone reads as empty text, whereas a missing email stays an empty
    // optional. Callers have to test the two differently.
    EXPECT_EQ(u.username(), "");
    EXPECT_EQ(u.phone(), "");
    EXPECT_FALSE(u.emailVerified());
    EXPECT_FALSE(u.isBanned());
    EXPECT_FALSE(u.hasStaffPin());
    EXPECT_FALSE(u.email().has_value());
    EXPECT_FALSE(u.usernameChangedAt().has_value());
}

TEST(UserModel, KeyRules)
{
    // Each entry gives a key's type and whether a row can do without it. Only id, role, name and
    // created_at are required for a user.
    expectKeyRules<UserModel>(userRow(), {
        {"id", Type::Text, Need::Required},
        {"username", Type::Text, Need::Optional},
        {"phone", Type::Text, Need::Optional},
        {"email", Type::Text, Need::Optional},
        {"email_verified", Type::Bool, Need::Optional},
        {"role", Type::Text, Need::Required},
        {"name", Type::Text, Need::Required},
        {"photo_url", Type::Text, Need::Optional},
        {"language", Type::Text, Need::Optional},
        {"username_changed_at", Type::Time, Need::Optional},
        {"is_banned", Type::Bool, Need::Optional},
        {"banned_until", Type::Time, Need::Optional},
        {"ban_reason", Type::Text, Need::Optional},
        {"banned_at", Type::Time, Need::Optional},
        {"has_staff_pin", Type::Bool, Need::Optional},
        {"email_notifications", Type::Bool, Need::Optional},
        {"terms_accepted_at", Type::Time, Need::Optional},
        {"user_uid", Type::Text, Need::Optional},
        {"onboarding_completed", Type::Bool, Need::Optional},
        {"fcm_token", Type::Text, Need::Optional},
        {"created_at", Type::Time, Need::Required},
    });
}

TEST(UserModel, DerivedRules)
{
    const QDateTime now = utc(2024, 6, 1, 12, 0, 0);
    // Copies the Fields of a user read from the full row, lets the caller edit them and builds a
    // new model, so each check differs from that row only in what its edit sets.
    auto user = [](auto edit) {
        UserModel::Fields f = UserModel::fromMap(userRow()).fields();
        edit(f);
        return UserModel(f);
    };
    EXPECT_TRUE(user([](auto &f) { f.role = UserRole::Shop; }).isShop());
    EXPECT_FALSE(user([](auto &f) { f.role = UserRole::Customer; }).isShop());
    // An email that is present but empty counts as no email, just like an absent one.
    EXPECT_FALSE(user([](auto &f) { f.email = ""; }).hasEmail());
    EXPECT_FALSE(user([](auto &f) { f.email.reset(); }).hasEmail());
    EXPECT_TRUE(user([](auto &f) { f.emailVerified = false; }).needsEmailVerification());
    EXPECT_FALSE(user([](auto &f) { f.emailVerified = true; }).needsEmailVerification());
    // With no address there is nothing to verify, so the unverified flag alone does not ask for
    // it. The comma joins two assignments in one statement.
    EXPECT_FALSE(user([](auto &f) { f.email = "", f.emailVerified = false; }).needsEmailVerification());

    // One ban case: the flag, the optional end and whether the ban is in force at "now".
    struct Ban
    {
        bool banned;
        std::optional<QDateTime> until;
        bool active;
    };
    // The end is exclusive: one second after now the ban still holds, at exactly now it is over. A
    // flagged ban without an end holds, and without the flag there is no ban.
    for (const Ban &b : {Ban{true, now.addSecs(-1), false}, Ban{true, std::nullopt, true},
                         Ban{true, now.addSecs(1), true}, Ban{true, now, false}, Ban{false, std::nullopt, false}}) {
        const UserModel u = user([&](auto &f) { f.isBanned = b.banned, f.bannedUntil = b.until; });
        EXPECT_EQ(u.isActivelyBanned(now), b.active);
    }
    // Comparisons are between instants: a local "until" four hours ahead on the wall clock but
    // equal as an instant is not in force any more.
    EXPECT_FALSE(user([&](auto &f) { f.isBanned = true, f.bannedUntil = now.toLocalTime(); }).isActivelyBanned(now));

    // Seconds in a day, used to place the last username change around the 60-day wait.
    const qint64 day = 86400;
    const UserModel late = user([&](auto &f) { f.usernameChangedAt = now.addSecs(-(60 * day + 1)).toLocalTime(); });
    EXPECT_FALSE(late.nextUsernameChangeAt(now).has_value());
    // Exactly 60 days after the change the wait is over, so the boundary itself gives no next
    // date.
    const UserModel exact = user([&](auto &f) { f.usernameChangedAt = now.addSecs(-60 * day).toLocalTime(); });
    EXPECT_FALSE(exact.nextUsernameChangeAt(now).has_value());
    // Changed 59 days ago, on 3 April at 12:00 UTC, so the next change opens 60 days after that,
    // on 2 June at 12:00 UTC, one day after now. The answer is that date in local time.
    const QDateTime changed = now.addSecs(-59 * day).toLocalTime();
    const UserModel recent = user([&](auto &f) { f.usernameChangedAt = changed; });
    ASSERT_TRUE(recent.nextUsernameChangeAt(now).has_value());
    EXPECT_EQ(*recent.nextUsernameChangeAt(now), changed.addSecs(60 * day));
    EXPECT_EQ(recent.nextUsernameChangeAt(now)->timeSpec(), Qt::LocalTime);
    // A username that has not been changed before has no wait.
    EXPECT_FALSE(user([](auto &f) { f.usernameChangedAt.reset(); }).nextUsernameChangeAt(now).has_value());
}

TEST(ShopModel, ReadsRowWithAndWithoutOwner)
{
    const ShopModel s = ShopModel::fromMap(shopRow());
    EXPECT_EQ(s.id(), "s1");
    EXPECT_EQ(s.shopName(), "Boutique");
    EXPECT_EQ(s.inviteCode(), "KV-4829-XKQM");
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.createdAt(), utc(2024, 1, 1));
    // A shop's creation time stays in UTC, unlike the user times above, which are turned into
    // local time.
    EXPECT_EQ(s.createdAt().timeSpec(), Qt::UTC);
    EXPECT_EQ(s.ownerName(), "Ahmed");
    EXPECT_EQ(s.ownerPhone(), "+22200000000");

    // Without the nested owner both owner fields are empty, and without is_open the shop reads as
    // closed.
    QJsonObject bare = shopRow();
    bare.remove("users");
    bare.remove("is_open");
    const ShopModel b = ShopModel::fromMap(bare);
    EXPECT_FALSE(b.ownerName().has_value());
    EXPECT_FALSE(b.ownerPhone().has_value());
    EXPECT_FALSE(b.isOpen());

    // A wrong type inside the nested object is reported with its full path, "users.name", and not
    // just the inner key.
    QJsonObject badOwner = shopRow();
    badOwner.insert("users", QJsonObject{{"name", 5}});
    expectFormatError<ShopModel>(badOwner, "users.name");
}

TEST(ShopModel, KeyRulesAndCopy)
{
    expectKeyRules<ShopModel>(shopRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_name", Type::Text, Need::Required},
        {"shop_type", Type::Text, Need::Required},
        {"photo_url", Type::Text, Need::Optional},
        {"invite_code", Type::Text, Need::Required},
        {"is_open", Type::Bool, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"users", Type::Map, Need::Optional},
    });
    // Comparing all Fields, and not only isOpen, shows that the copy changed nothing else.
    const ShopModel s = ShopModel::fromMap(shopRow());
    const ShopModel closed = s.copyWith(false);
    EXPECT_FALSE(closed.isOpen());
    ShopModel::Fields expected = s.fields();
    expected.isOpen = false;
    EXPECT_EQ(closed.fields(), expected);
}

TEST(ShopCustomerModel, ReadsRowAndDefaults)
{
    const ShopCustomerModel m = ShopCustomerModel::fromMap(membershipRow());
    EXPECT_EQ(m.joinedVia(), "qr");
    // A single fraction digit is tenths of a second: .5Z is 500 milliseconds.
    EXPECT_EQ(m.joinedAt(), utc(2024, 2, 1, 9, 0, 0, 500));
    EXPECT_EQ(m.creditLimit(), 1000.0_dec);
    EXPECT_EQ(iso(*m.creditExpiry()), "2024-12-31T00:00:00.000"); // a plain date: local midnight
    EXPECT_EQ(m.creditExpiry()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m.orderCount(), 3);
    EXPECT_EQ(m.debtBalance(), 1200.0_dec);
    EXPECT_EQ(m.settledAmount(), 50.5_dec);

    // Without the optional keys a membership is active but has no credit. Order count and debt
    // balance stay empty and do not become 0, while the limit and the settled amount do become
    // zero.
    QJsonObject row = membershipRow();
    for (const char *k : {"is_active", "credit_enabled", "credit_limit", "credit_expiry", "name", "order_count",
                          "debt_balance", "has_debt_history", "last_seen", "settled_amount"})
        row.remove(QLatin1String(k));
    const ShopCustomerModel d = ShopCustomerModel::fromMap(row);
    EXPECT_TRUE(d.isActive());
    EXPECT_FALSE(d.creditEnabled());
    EXPECT_EQ(d.creditLimit(), 0.0_dec);
    EXPECT_FALSE(d.orderCount().has_value());
    EXPECT_FALSE(d.debtBalance().has_value());
    EXPECT_FALSE(d.hasDebtHistory());
    EXPECT_EQ(d.settledAmount(), 0.0_dec);
}

TEST(ShopCustomerModel, KeyRules)
{
    // Here name is optional, unlike for an offline customer, and order_count is listed as an
    // integer while the amounts are plain numbers.
    expectKeyRules<ShopCustomerModel>(membershipRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required},
        {"joined_via", Type::Text, Need::Required},
        {"joined_at", Type::Time, Need::Required},
        {"is_active", Type::Bool, Need::Optional},
        {"credit_enabled", Type::Bool, Need::Optional},
        {"credit_limit", Type::Number, Need::Optional},
        {"credit_expiry", Type::Time, Need::Optional},
        {"name", Type::Text, Need::Optional},
        {"phone", Type::Text, Need::Optional},
        {"photo_url", Type::Text, Need::Optional},
        {"shop_name", Type::Text, Need::Optional},
        {"order_count", Type::Integer, Need::Optional},
        {"debt_balance", Type::Number, Need::Optional},
        {"has_debt_history", Type::Bool, Need::Optional},
        {"last_seen", Type::Time, Need::Optional},
        {"settled_amount", Type::Number, Need::Optional},
    });
}

TEST(ShopCustomerModel, CreditAndPresenceRules)
{
    const ShopCustomerModel base = ShopCustomerModel::fromMap(membershipRow());
    // Edits a copy of the base membership's Fields and builds a new model; base itself stays as
    // read.
    auto with = [&](auto edit) {
        ShopCustomerModel::Fields f = base.fields();
        edit(f);
        return ShopCustomerModel(f);
    };
    // One credit case: limit, optional debt balance and the credit that must remain.
    struct Credit
    {
        Decimal limit;
        std::optional<Decimal> balance;
        Decimal remaining;
    };
    // What remains is the limit minus the balance, kept between 0 and the limit: 1000 - 300 is
    // 700, 1000 - 1200 gives 0, and a balance of -50 gives 1000, not 1050. An empty balance counts
    // as no debt and a negative limit gives 0. The 0.3 - 0.1 case needs decimal arithmetic, since
    // binary doubles would not give exactly 0.2.
    for (const Credit &c :
         {Credit{1000_dec, 1200_dec, 0_dec}, Credit{1000_dec, -50_dec, 1000_dec},
          Credit{1000_dec, std::nullopt, 1000_dec}, Credit{1000_dec, 300_dec, 700_dec},
          Credit{0_dec, 0_dec, 0_dec}, Credit{0_dec, -100_dec, 0_dec}, Credit{-10_dec, 0_dec, 0_dec},
          Credit{1000_dec, 999.99_dec, 0.01_dec}, Credit{0.3_dec, 0.1_dec, 0.2_dec}}) {
        const auto m = with([&](auto &f) { f.creditLimit = c.limit, f.debtBalance = c.balance; });
        EXPECT_EQ(m.creditRemaining(), c.remaining) << c.limit.toString().toStdString();
    }
    // withBalance returns a changed copy, 1000 - 250 = 750, and the Fields comparison below shows
    // that only the balance moved.
    EXPECT_EQ(base.withBalance(250_dec).creditRemaining(), 750_dec);
    ShopCustomerModel::Fields expected = base.fields();
    expected.debtBalance = 250_dec;
    EXPECT_EQ(base.withBalance(250_dec).fields(), expected);

    const QDateTime now = utc(2024, 6, 1, 12);
    // The expiry is a day: closed from its first instant (the backend's UTC day).
    EXPECT_TRUE(with([&](auto &f) { f.creditExpiry = local(2024, 6, 1); }).creditExpired(now));
    // At 12:00 UTC on 1 June the 2nd has not begun, so the credit is still open.
    EXPECT_FALSE(with([&](auto &f) { f.creditExpiry = local(2024, 6, 2); }).creditExpired(now));
    // Without an expiry date the credit does not expire.
    EXPECT_FALSE(with([&](auto &f) { f.creditExpiry.reset(); }).creditExpired(now));

    // One presence case: when the client was last seen, if ever, and whether that counts as
    // online.
    struct Seen
    {
        std::optional<QDateTime> lastSeen;
        bool online;
    };
    // Online means seen less than 120 seconds ago: 119.999 seconds still counts, exactly 120 does
    // not. A time 30 seconds ahead of now counts as online, a local time is compared as an
    // instant, and a client with no last-seen time is offline.
    for (const Seen &s : {Seen{now.addSecs(-119), true}, Seen{now.addSecs(-120), false},
                          Seen{now.addMSecs(-119999), true}, Seen{now.addSecs(30), true},
                          Seen{now.addSecs(-119).toLocalTime(), true}, Seen{std::nullopt, false}}) {
        EXPECT_EQ(with([&](auto &f) { f.lastSeen = s.lastSeen; }).isOnline(now), s.online);
    }
}

TEST(OfflineCustomerModel, ReadsRowCopiesAndRules)
{
    const OfflineCustomerModel o = OfflineCustomerModel::fromMap(offlineRow());
    EXPECT_EQ(o.name(), "Moussa");
    EXPECT_FALSE(o.creditEnabled());
    EXPECT_EQ(o.createdAt().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(o.balance(), 0.0_dec);
    EXPECT_FALSE(o.hasDebtHistory());
    EXPECT_EQ(o.settledAmount(), 0.0_dec);

    // With the key missing, credit is enabled for an offline customer, the opposite of the
    // membership default; the limit still falls to 0.
    QJsonObject row = offlineRow();
    row.remove("credit_enabled");
    row.remove("credit_limit");
    EXPECT_TRUE(OfflineCustomerModel::fromMap(row).creditEnabled());
    EXPECT_EQ(OfflineCustomerModel::fromMap(row).creditLimit(), 0.0_dec);

    // The three arguments are balance, debt history and settled amount. With the row's limit of
    // 500 and a balance of 320, 180 of credit remains.
    const OfflineCustomerModel summed = o.copyWith(320_dec, true, 80_dec);
    EXPECT_EQ(summed.balance(), 320.0_dec);
    EXPECT_TRUE(summed.hasDebtHistory());
    EXPECT_EQ(summed.settledAmount(), 80.0_dec);
    EXPECT_EQ(summed.creditRemaining(), 180.0_dec);
    OfflineCustomerModel::Fields expected = o.fields();
    expected.balance = 320_dec, expected.hasDebtHistory = true, expected.settledAmount = 80_dec;
    EXPECT_EQ(summed.fields(), expected);
    // An argument that is empty or left out keeps the current value, so this copy equals its
    // source.
    EXPECT_EQ(summed.copyWith(std::nullopt).fields(), expected);
    // A balance of 900 is above the limit of 500, and the remaining credit stops at 0.
    EXPECT_EQ(o.copyWith(900_dec).creditRemaining(), 0.0_dec);

    // The row's credit ends on 2024-12-31, so it is over on 1 January and still open on 30
    // December.
    const QDateTime now = utc(2025, 1, 1, 12);
    EXPECT_TRUE(o.creditExpired(now));
    EXPECT_FALSE(o.creditExpired(utc(2024, 12, 30)));

    // An offline customer must have a name of its own; phone and the credit keys may be missing.
    expectKeyRules<OfflineCustomerModel>(offlineRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"name", Type::Text, Need::Required},
        {"phone", Type::Text, Need::Optional},
        {"credit_enabled", Type::Bool, Need::Optional},
        {"credit_limit", Type::Number, Need::Optional},
        {"credit_expiry", Type::Time, Need::Optional},
        {"created_at", Type::Time, Need::Required},
    });
}

} // namespace
