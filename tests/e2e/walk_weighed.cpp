// To the cent: the shop prices a product by weight with a decimal comma and sells 0.75 kg of it at
// the counter to the customer, part in cash and part on the book; the customer repays exactly what
// is owed, the shop confirms, and the book stands at zero, read from the database as a number.
#include "main_road.h"

#include "core/services/code_scanner.h"
#include "core/utils/bidi.h"
#include "core/utils/decimal.h"
#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_debts_cards.h"
#include "presentation/screens/customer/customer_debts_screen.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"
#include "presentation/screens/shop/debts_screen.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/repayment_card.h"
#include "presentation/screens/shop/shop_pos_screen.h"
#include "presentation/screens/shop/shop_sell_screen.h"
#include "presentation/screens/shop/stock_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

namespace e2e {

namespace {

// The counter's camera stand-in: it reads the customer's code held up to it.
class HeldUpCode : public CodeScanner
{
public:
    explicit HeldUpCode(QString code) : m_code(std::move(code)) {}
    QCoro::Task<std::optional<QString>> scan() override
    {
        // Nothing here is awaited, so the scan ends within the call and hands over the code
        // without a real camera or a pause.
        const std::optional<QString> code = m_code;
        co_return code;
    }

private:
    QString m_code;
};

// Uninstalled however the step ends.
struct ScannerInstalled
{
    // The scanner is installed process-wide, so two of these must not overlap: the end of either
    // one removes whatever is installed then.
    explicit ScannerInstalled(QString code) { CodeScanner::install(std::make_shared<HeldUpCode>(code)); }
    ~ScannerInstalled() { CodeScanner::install(nullptr); }
};

// Gives the first row whose name matches, or -1 when there is none. An item's text can run over
// several lines, so only the part before the first line break counts, without its direction marks:
// "Sucre\nx" is compared as "Sucre".
int weighedRowNamed(QListView *list, const QString &name)
{
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (Bidi::strip(list->model()->index(row, 0).data().toString().section(u'\n', 0, 0)) == name)
            return row;
    return -1;
}

// Ticks the row's check box with a real mouse click, as a user would. The box's place comes from
// the list's style, worked out from the row's rectangle.
void tickWeighedRow(QListView *list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(list->model()->index(row, 0));
    // Without this feature the style takes the item to have no check box and gives no useful
    // rectangle for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    // visualRect counts from the viewport, so the click goes to the viewport and not to the list
    // around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

} // namespace

QString MainRoad::exactText(const QString &query, const QVariantList &params)
{
    const QJsonArray rows = sql(query, params);
    if (rows.isEmpty() || rows.at(0).toObject().isEmpty())
        return QStringLiteral("<none>");
    return rows.at(0).toObject().begin().value().toString();
}

// Runs one sale through both accounts: the shop sells, the customer repays, the shop confirms. It
// counts on the ids in m_walk and on a debt of 250 left by earlier steps. Each screen is waited
// for before it is used, and the amounts are checked in the database as well as on screen.
void MainRoad::weighedSaleRepaidToZero()
{
    logout();
    signIn(m_shop.username);
    // A fatal failure inside signIn ends only signIn, so it is asked for here; otherwise the walk
    // would go on without a session.
    if (HasFatalFailure())
        return;
    // The same text is typed in the product form and later looked up in the counter's list.
    const QString sugar = pick(QStringLiteral("سكر"), QStringLiteral("Sucre"));

    // A product by weight, its price typed with a decimal comma.
    tapNav(2);
    auto *stock = waitForScreen<ShopStockScreen>(QStringLiteral("/shop/stock"));
    ASSERT_TRUE(stock);
    QPushButton *add = nullptr;
    // The button is fetched again on each try, as it may not exist until the screen has its
    // content.
    ASSERT_TRUE(waitFor([&] { return (add = stock->addButton()) && add->isVisible(); }));
    click(add);
    auto *form = waitForScreen<ShopAddProductScreen>(QStringLiteral("/shop/stock/add"));
    ASSERT_TRUE(form);
    // Selling by the kilogram is what stores the product as 'par_kg', the unit the query below
    // looks for.
    click(form->kgChip());
    type(form->nameField()->lineEdit(), sugar);
    retype(form->priceField()->lineEdit(), QStringLiteral("12,5"));
    retype(form->costField()->lineEdit(), QStringLiteral("10"));
    retype(form->stockField()->lineEdit(), QStringLiteral("5"));
    click(form->saveButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/stock")));
    ASSERT_TRUE(waitFor([&] {
        // The shop already has another product by weight, weightId, so that one is left out and
        // the new one remains. The comparison is on text: "12,5" typed must be stored as 12.5.
        return exactText(QStringLiteral("SELECT price::text FROM public.products WHERE shop_id = $1"
                                        " AND unit_type = 'par_kg' AND id <> $2::uuid"),
                         {m_walk.shopId, m_walk.weightId}) == QLatin1String("12.5");
    }));

    // At the counter: the customer's code, 0.75 kg, 5.5 in cash and the rest on the book.
    tapNav(5);
    auto *hub = waitForScreen<ShopPosScreen>(QStringLiteral("/shop/pos"));
    ASSERT_TRUE(hub);
    click(hub->cards().at(0));
    auto *sell = waitForScreen<ShopSellScreen>(QStringLiteral("/shop/sell"));
    ASSERT_TRUE(sell);
    // A buyer kept from an earlier sale is cleared first. Otherwise client() could already hold a
    // value and the wait after the scan would pass without any scan.
    if (sell->anonymous() || sell->offlineCustomer() || sell->client())
        click(waitShown<QToolButton>(QStringLiteral("posClearBuyer")));
    {
        // The block keeps the scanner installed until the client is set, so the scan started by
        // the click finds it.
        const ScannerInstalled scanner(QStringLiteral("KVCUST:") + m_walk.customerId);
        click(waitShown<QPushButton>(QStringLiteral("posScanClient")));
        ASSERT_TRUE(waitFor([&] { return sell->client().has_value(); }));
    }
    click(waitShown<QPushButton>(QStringLiteral("posBrowse")));
    QListView *products = nullptr;
    ASSERT_TRUE(waitFor([&] { return (products = shown<QListView>(QStringLiteral("posProductList"))); }));
    const int row = weighedRowNamed(products, sugar);
    ASSERT_GE(row, 0);
    tickWeighedRow(products, row);
    QPushButton *take = shownButton(QStringLiteral("posAddSelection"));
    ASSERT_TRUE(take && take->isEnabled());
    click(take);
    ASSERT_TRUE(waitFor([&] { return sell->lines().size() == 1; }));
    // One press of minus has to bring the freshly added line down to 0.75.
    click(waitShown<QToolButton>(QStringLiteral("posLineMinus")));
    ASSERT_TRUE(waitFor([&] { return sell->lines().at(0).quantity() == 0.75_dec; }));
    // 12.5 x 0.75 = 9.375, recorded to the cent: the total says what is recorded.
    QLabel *total = shown<QLabel>(QStringLiteral("posTotal"));
    ASSERT_TRUE(total);
    EXPECT_EQ(Bidi::strip(total->text()), QStringLiteral("9.38 UM"));
    click(waitShown<QPushButton>(QStringLiteral("posChip_part")));
    ASSERT_TRUE(waitFor([&] { return sell->cashField()->isVisible(); }));
    // Cash is typed with a comma too. Of the 9.38 due, 5.5 is paid and 3.88 goes on the book.
    retype(sell->cashField()->lineEdit(), QStringLiteral("5,5"));
    shot(QStringLiteral("09_sell_weighed_part"));
    // Counted before the click, so that a message from an earlier step is not taken for this
    // sale's.
    const qsizetype bars = m_bars.size();
    click(sell->saveButton());
    ASSERT_TRUE(waitFor([&] { return m_bars.size() > bars && !sell->saving(); }));
    EXPECT_EQ(m_bars.last().second,
              pick(QStringLiteral("تم تسجيل البيع"), QStringLiteral("Vente enregistrée")));
    // Both amounts are read as stored. The credit must come from the rounded total: 9.38 - 5.5 =
    // 3.88, whereas the unrounded 9.375 would leave 3.875.
    EXPECT_EQ(exactText(QStringLiteral("SELECT total::text || ' ' || credit_amount::text FROM public.orders"
                                       " WHERE shop_id = $1 AND customer_id = $2 AND is_manual"),
                        {m_walk.shopId, m_walk.customerId}),
              QStringLiteral("9.38 3.88"));
    // The balance is the sum of the customer's debt rows at this shop. With no rows the sum would
    // be null, so coalesce turns it into 0, which still parses. The same query is used again at
    // the end.
    const QString owedQuery = QStringLiteral(
        "SELECT coalesce(sum(amount), 0)::text FROM public.debts WHERE customer_id = $1 AND shop_id = $2");
    const std::optional<Decimal> owed =
        Decimal::parse(exactText(owedQuery, {m_walk.customerId, m_walk.shopId}));
    ASSERT_TRUE(owed);
    // 250 left after the first repayment, and the sale's 3.88.
    EXPECT_EQ(*owed, *Decimal::parse(QStringLiteral("253.88")));
    // This one text is what the form, its summary, the stored proof and the shop's card are all
    // compared with.
    const QString owedText = owed->toString();

    // The customer repays what the form fills in: the exact balance, shown as it is recorded.
    logout();
    signIn(m_customer.username);
    if (HasFatalFailure())
        return;
    tapNav(3);
    auto *debts = waitForScreen<CustomerDebtsScreen>(QStringLiteral("/customer/debts"));
    ASSERT_TRUE(debts);
    ShopDebtCard *card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Reset on each try, so a card found earlier and since hidden or deleted is not used
        // again.
        card = nullptr;
        for (ShopDebtCard *c : m_window->findChildren<ShopDebtCard *>())
            if (c->isVisible())
                card = c;
        return card && card->amountLabel()->text() == Fmt::wholeMoney(*owed);
    })) << (card ? card->amountLabel()->text().toStdString() : std::string("no card"));
    click(card->actionButton());
    auto *pay = waitForScreen<PaymentScreen>(QStringLiteral("/customer/payment"));
    ASSERT_TRUE(pay);
    // The list of banks has to be there before the key press below can choose from it.
    ASSERT_TRUE(waitFor([&] { return pay->banksLoaded(); }));
    // Nothing is typed in the amount field: the form itself must offer 253.88, cents included.
    EXPECT_EQ(pay->amountField()->text(), owedText);
    EXPECT_EQ(Bidi::strip(pay->summaryAmount()->text()), owedText + QStringLiteral(" UM"));
    pay->bankCombo()->setFocus();
    // The down key moves the focused combo box to an entry without opening its list.
    QTest::keyClick(pay->bankCombo(), Qt::Key_Down);
    ASSERT_TRUE(pay->bank().has_value());
    type(pay->senderField()->lineEdit(), QStringLiteral("36363636"));
    pickImage(pay->receiptBox(), writeImage(QStringLiteral("repayment_all"), Qt::magenta));
    ASSERT_TRUE(waitFor([&] { return pay->receipt().has_value(); }));
    shot(QStringLiteral("09_repay_all"));
    click(pay->submitButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/debts")));
    // The amount in the filter picks out this repayment among the customer's debt proofs. The
    // query serves twice, first for "pending" and then for "confirmed".
    const QString proofQuery =
        QStringLiteral("SELECT status FROM public.payment_proofs WHERE customer_id = $1 AND type = 'debt'"
                       " AND amount::text = $2");
    ASSERT_TRUE(waitFor([&] {
        return exactText(proofQuery, {m_walk.customerId, owedText}) == QLatin1String("pending");
    }));

    // The shop confirms it, reading the amount to the cent.
    logout();
    signIn(m_shop.username);
    if (HasFatalFailure())
        return;
    tapNav(4);
    auto *shopDebts = waitForScreen<ShopDebtsScreen>(QStringLiteral("/shop/debts"));
    ASSERT_TRUE(shopDebts);
    click(shopDebts->tabButton(2));
    RepaymentCard *repayment = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (repayment = shown<RepaymentCard>()) &&
               Bidi::strip(repayment->amountLabel()->text()) == owedText + QStringLiteral(" UM");
    })) << (repayment ? repayment->amountLabel()->text().toStdString() : std::string("no card"));
    ASSERT_TRUE(waitFor([&] { return (repayment = shown<RepaymentCard>()) != nullptr; }));
    click(repayment->confirmButton());
    ASSERT_TRUE(waitFor([&] {
        return exactText(proofQuery, {m_walk.customerId, owedText}) == QLatin1String("confirmed");
    }));
    const std::optional<Decimal> left =
        Decimal::parse(exactText(owedQuery, {m_walk.customerId, m_walk.shopId}));
    ASSERT_TRUE(left);
    // Tested as a number, so 0 and 0.00 both count as settled.
    EXPECT_TRUE(left->isZero()) << left->toString().toStdString();
}

} // namespace e2e
