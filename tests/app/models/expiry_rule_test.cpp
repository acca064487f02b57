#include "data/models/expiry_rule.h"
#include "data/models/offline_customer_model.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "presentation/widgets/common/expiry_badge.h"

#include "kit/clock.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// The process's local zone for one scope, as the machine's setting would give it.
class LocalZone
{
public:
    explicit LocalZone(const char *tz) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        qputenv("TZ", m_saved);
        tzset();
    }

private:
    QByteArray m_saved;
};

QDateTime localAt(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

struct Case
{
    const char *zone;
    // the wall clock of the shop or the customer
    int day, hour, minute;
    // what the backend decides at that instant (its days are UTC days)
    bool bookExpired;
    bool productExpired;
};

} // namespace

// A book and a product both dated 10 March: the backend refuses credit from 00:00 UTC on the 10th
// and stops selling the product at 00:00 UTC on the 11th.
TEST(ExpiryRule, ClientReadsTheBackendsDayInEveryZone)
{
    const Case cases[] = {
        // UTC+4: local midnight comes four hours before the backend's.
        {"<+04>-4", 10, 0, 30, false, false},
        {"<+04>-4", 10, 3, 59, false, false},
        {"<+04>-4", 10, 4, 0, true, false},
        {"<+04>-4", 11, 0, 30, true, false},
        {"<+04>-4", 11, 3, 59, true, false},
        {"<+04>-4", 11, 4, 0, true, true},
        // UTC-5: the backend's midnight comes at 19:00 of the day before.
        {"<-05>5", 9, 18, 59, false, false},
        {"<-05>5", 9, 19, 0, true, false},
        {"<-05>5", 9, 23, 59, true, false},
        {"<-05>5", 10, 18, 59, true, false},
        {"<-05>5", 10, 19, 0, true, true},
        {"<-05>5", 11, 0, 30, true, true},
    };
    for (const Case &c : cases) {
        const LocalZone zone(c.zone);
        QJsonObject membership{{"id", "m1"},
                               {"shop_id", "s1"},
                               {"customer_id", "c1"},
                               {"joined_via", "qr"},
                               {"joined_at", "2026-01-01"},
                               {"credit_enabled", true},
                               {"credit_expiry", "2026-03-10"}};
        QJsonObject offline{{"id", "o1"},
                            {"shop_id", "s1"},
                            {"name", "Moussa"},
                            {"credit_expiry", "2026-03-10"},
                            {"created_at", "2026-01-01T10:00:00"}};
        QJsonObject product{{"id", "p1"},
                            {"shop_id", "s1"},
                            {"name_ar", "سكر"},
                            {"name_fr", "Sucre"},
                            {"price", 100},
                            {"unit_type", "par_unite"},
                            {"stock", 3},
                            {"expiry_date", "2026-03-10"},
                            {"created_at", "2026-01-01"}};
        kit::ManualClock clock(localAt(2026, 3, c.day, c.hour, c.minute));
        const kit::ScopedClock installed(&clock);
        const QDateTime now = kit::Clock::current().now();
        const QString at = QStringLiteral("%1 %2 %3:%4").arg(c.zone).arg(c.day).arg(c.hour).arg(c.minute);

        EXPECT_EQ(ShopCustomerModel::fromMap(membership).creditExpired(now), c.bookExpired) << qPrintable(at);
        EXPECT_EQ(OfflineCustomerModel::fromMap(offline).creditExpired(now), c.bookExpired) << qPrintable(at);
        const ProductModel p = ProductModel::fromMap(product);
        EXPECT_EQ(p.isExpired(now), c.productExpired) << qPrintable(at);
        // The badge turns "expired" exactly when sales stop.
        const ExpiryBadge::Look look = ExpiryBadge::lookAt(p.expiryDate(), now, false);
        EXPECT_EQ(look.text == QStringLiteral("Expiré"), c.productExpired) << qPrintable(at);
    }
}

TEST(ExpiryRule, EndsAreUtcMidnights)
{
    EXPECT_EQ(ExpiryRule::creditBookEnd(QDate(2026, 3, 10)),
              QDateTime(QDate(2026, 3, 10), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(ExpiryRule::productEnd(QDate(2026, 3, 10)),
              QDateTime(QDate(2026, 3, 11), QTime(0, 0), QTimeZone::utc()));
    const QDateTime justBefore(QDate(2026, 3, 10), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_FALSE(ExpiryRule::productExpired(QDate(2026, 3, 10), justBefore));
    EXPECT_TRUE(ExpiryRule::creditBookExpired(QDate(2026, 3, 10), justBefore));
    EXPECT_FALSE(ExpiryRule::creditBookExpired(QDate(2026, 3, 11), justBefore));
}
