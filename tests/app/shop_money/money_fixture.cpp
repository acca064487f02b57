/*
 * Prepares the shared ground for the money screens' tests and offers helpers to write expenses and
 * to read and operate rows. SetUp() builds on the stock fixture, then gives the router the money
 * pages, so a test can push a route and get a real screen. The row helpers find widgets by object
 * name. ScopedFrench swaps the app's locale source for its own lifetime.
 */
#include "money_fixture.h"

#include "app_harness.h"

#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/shop_expenses_screen.h"
#include "presentation/screens/shop/shop_losses_screen.h"
#include "presentation/screens/shop/stock_screen.h"

#include "presentation/widgets/common/clamped_label.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

namespace moneytest {

void MoneyTest::SetUp()
{
    // The base goes first: the router and session used below belong to it, and its own routes are
    // replaced afterwards.
    StockTest::SetUp();
    // The lambdas run when a route is opened, so each visit builds a new screen with the session
    // of that moment. The edit page also passes on the argument it was pushed with.
    QList<kit::RoutePage> pages{{QStringLiteral("/shop/expenses"),
                                 [this](const QVariant &) { return new ShopExpensesScreen(session()); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/losses"),
                                 [this](const QVariant &) { return new ShopLossesScreen(session()); },
                                 {},
                                 {}},
                                {QStringLiteral("/shop/stock/edit"),
                                 [this](const QVariant &a) { return new ShopAddProductScreen(session(), true, a); },
                                 {},
                                 {}}};
    for (const char *name : {"/home", "/shop/stock", "/shop/pos"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    openOnly(QStringLiteral("/home"));
}

// Columns and values are pasted into the SQL as they are, so the caller quotes strings and keeps
// both lists in the same order. The answer is empty if no row comes back.
QString MoneyTest::expense(const QString &columns, const QString &values)
{
    const QJsonArray rows =
        su(QStringLiteral("insert into shop_expenses (shop_id, %1) values ('{A}', %2) returning id")
               .arg(columns, values));
    return rows.isEmpty() ? QString() : rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

void MoneyTest::runMenuEntry(QWidget *row, const QString &menuButton, const QString &entry)
{
    ASSERT_NE(row, nullptr);
    auto *button = row->findChild<QToolButton *>(menuButton);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    auto *action = button->menu()->findChild<QAction *>(entry);
    ASSERT_NE(action, nullptr) << entry.toStdString();
    // The action is triggered directly, without popping up the menu, which would need its own
    // handling of a popup window.
    action->trigger();
    QCoreApplication::processEvents();
}

void MoneyTest::answerConfirm(bool yes)
{
    QPushButton *button =
        shownButton(yes ? QStringLiteral("irreversibleConfirmButton") : QStringLiteral("irreversibleCancel"));
    ASSERT_NE(button, nullptr);
    click(button);
    QCoreApplication::processEvents();
}

// A missing row or label gives an empty string, so comparing with an empty text cannot tell
// "blank" from "not there".
QString MoneyTest::textIn(QWidget *row, const QString &name)
{
    if (!row)
        return {};
    if (auto *label = row->findChild<QLabel *>(name))
        return label->text();
    if (auto *clamped = row->findChild<ClampedLabel *>(name))
        return clamped->text();
    return {};
}

// The setter returns the source it replaces, which is kept for the destructor. The object must be
// a named local: a temporary would restore the old source at once.
ScopedFrench::ScopedFrench()
    : previous(
          InterfaceLanguage::setLocaleSource([] { return std::optional<QString>(QStringLiteral("fr")); }))
{}

ScopedFrench::~ScopedFrench()
{
    InterfaceLanguage::setLocaleSource(previous);
}

} // namespace moneytest
