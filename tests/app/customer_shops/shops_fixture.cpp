#include "shops_fixture.h"

#include "app_harness.h"

#include "presentation/screens/customer/customer_debts_screen.h"
#include "presentation/screens/customer/customer_shops_screen.h"
#include "presentation/widgets/common/dialog_card.h"

#include <QLabel>

namespace customershops {

void ShopsScreensTest::SetUp()
{
    // The base comes first: the router and session used below belong to it.
    CustomerScreensTest::SetUp();
    QList<kit::RoutePage> pages{{QStringLiteral("/customer/shops"),
                                 [this](const QVariant &) { return new CustomerShopsScreen(session()); },
                                 {},
                                 {}},
                                {QStringLiteral("/customer/debts"),
                                 [this](const QVariant &) { return new CustomerDebtsScreen(session()); },
                                 {},
                                 {}}};
    for (const char *name : {"/home", "/customer/home", "/customer/orders", "/customer/catalog",
                             "/customer/join", "/customer/payment", "/customer/messages", "/customer/profile",
                             "/customer/stats", "/notifications"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    openOnly(QStringLiteral("/home"));
}

QStringList ShopsScreensTest::barTexts() const
{
    QStringList texts;
    for (const auto &bar : bars)
        texts << bar.second;
    return texts;
}

int ShopsScreensTest::openDialogs() const
{
    int count = 0;
    for (DialogCard *card : window->findChildren<DialogCard *>()) {
        // Cards that are hidden but not yet destroyed are still found, so visibility decides.
        if (card->isVisible())
            ++count;
    }
    return count;
}

} // namespace customershops
