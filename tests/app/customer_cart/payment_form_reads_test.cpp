// The payment form when the gateway refuses the read of the shop's bank numbers: said with a way to
// read them again, never as a shop without an account, and nothing the customer typed is lost.
#include "cart_fixture.h"

#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "widget_test_support.h"

#include "kit/ui_locale.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace carttest {
namespace {

class PaymentFormReadsTest : public CartTest
{
protected:
    void TearDown() override
    {
        kit::Locale::instance().setLanguage(QStringLiteral("fr"));
        CartTest::TearDown();
    }
};

TEST_F(PaymentFormReadsTest, BankNumbersThatCannotBeReadAreSaidAndReadAgain)
{
    struct Row
    {
        const char *language;
        QString note;
        QString tryAgain;
    };
    const Row rows[] = {
        {"fr", QStringLiteral("Impossible de charger les numéros de comptes bancaires"),
         QStringLiteral("Réessayer")},
        {"ar", QStringLiteral("تعذّر تحميل أرقام الحسابات البنكية"), QStringLiteral("إعادة المحاولة")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        // Away from the last round's form first: switched under it, the language would build it
        // again, and its read of the numbers could meet the refusal below.
        openOnly(QStringLiteral("/home"));
        kit::Locale::instance().setLanguage(QString::fromLatin1(row.language));
        su(QStringLiteral("revoke select on public.shop_bank_accounts from authenticated"));
        bars.clear();
        push(QStringLiteral("/customer/payment"),
             PaymentRequest::debtRepayment(shopId, QStringLiteral("x"), 12.5_dec).toVariant());
        ASSERT_TRUE(waitFor([&] { return screen<PaymentScreen>() != nullptr; }));
        PaymentScreen *form = screen<PaymentScreen>();
        ASSERT_TRUE(waitFor([&] { return form->banksFailed(); }));
        ASSERT_EQ(bars.size(), 1) << bars.value(1).second.toStdString();
        EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
        EXPECT_FALSE(form->banksLoaded());
        EXPECT_TRUE(form->banksFailure()->isVisibleTo(form));
        EXPECT_EQ(form->banksFailure()->textLabel()->text(), row.note);
        EXPECT_EQ(form->banksFailure()->tryAgainButton()->text(), row.tryAgain);
        // Neither "the shop has no account" nor an empty choice.
        const QLabel *noBank = form->findChild<QLabel *>(QStringLiteral("paymentNoBank"));
        ASSERT_NE(noBank, nullptr);
        EXPECT_FALSE(noBank->isVisibleTo(form));
        EXPECT_FALSE(form->bankCombo()->isVisibleTo(form));
        shot(QStringLiteral("payment_banks_unread_") + QString::fromLatin1(row.language));

        // Typed while the numbers are unread, kept through the new reading.
        typeText(form->senderField()->lineEdit(), QStringLiteral("46000002"));
        su(QStringLiteral("grant select on public.shop_bank_accounts to authenticated"));
        click(form->banksFailure()->tryAgainButton());
        ASSERT_TRUE(waitFor([&] { return form->banksLoaded(); }));
        EXPECT_FALSE(form->banksFailed());
        EXPECT_FALSE(form->banksFailure()->isVisibleTo(form));
        EXPECT_TRUE(form->bankCombo()->isVisibleTo(form));
        const int sedad = form->bankCombo()->findData(QStringLiteral("sedad"));
        ASSERT_GE(sedad, 0);
        emit form->bankCombo()->activated(sedad);
        EXPECT_TRUE(form->numberPanel()->isVisibleTo(form));
        EXPECT_EQ(form->senderField()->text(), QStringLiteral("46000002"));
        EXPECT_EQ(form->amountField()->text(), QStringLiteral("12.5"));
        EXPECT_EQ(bars.size(), 1);
    }
}

} // namespace
} // namespace carttest
