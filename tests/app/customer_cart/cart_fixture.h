#pragma once

// The cart and the payment form in a 480 x 800 window over the real client, gateway and demo
// data, signed in as the demo customer with its main shop active and products of the test's own
// in that shop; the image picker hands over a picture the test wrote.
#include "order_details_fixture.h"

#include "presentation/controllers/customer/customer_controller.h"

#include "korvani/platform.h"

#include <QTemporaryDir>

class CustomerCartScreen;

class Session;

namespace carttest {

class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the
        // member and make every later pick answer "".
        const std::optional<QString> picked = answer;
        co_return picked;
    }
    std::optional<QString> answer;
};

class CartTest : public orderviews::OrderDetailsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The signed-in customer's session, which the screens are built with.
    Session &session() const;
    CustomerController *customer() const;
    // Makes the demo shop active with its catalogue, memberships and debts read again.
    void reload();
    // The catalogue product of that French name.
    ProductModel product(const QString &nameFr) const;
    QString lastBar(AppSnackbar::Kind kind) const;
    void shot(const QString &name);
    // Presses the cart's main button once no load is under way: a reload the live rows start (a
    // product written by the test) shows the button busy, and a press then does nothing.
    void pressMain(CustomerCartScreen *cart);
    // Runs `sql` as the superuser with {S} the demo shop's id and {U} the customer's.
    void su(QString sql);
    int count(const QString &sqlWithPlaceholders);
    int customerOrders();
    QString newestOrder();
    QString orderField(const QString &orderId, const QString &column);
    int proofsOf(const QString &orderId);
    // Receipts fail to upload until restored.
    void revokeUploads();
    void restoreUploads();

    QString shopId;
    QString customerId;
    std::shared_ptr<FakeFileDialog> files = std::make_shared<FakeFileDialog>();
    QTemporaryDir dir;
};

} // namespace carttest
