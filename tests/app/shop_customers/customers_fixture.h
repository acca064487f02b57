#pragma once
// The customer pages over shop A: helpers to reload the controller's lists, read the message
// bars and drive the dialogs the pages open.
#include "shop_orders_fixture.h"

#include "wait.h"

#include "data/models/json_reader.h"
#include "kit/overlay.h"
#include "presentation/controllers/session/session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace shopscreens {

class CustomersTest : public ShopScreensTest
{
protected:
    void reloadLists()
    {
        servicetest::settle(client.get());
        servicetest::await(controller->loadClients());
        servicetest::await(controller->loadCreditRequests());
        servicetest::await(controller->loadOfflineCustomers());
        servicetest::await(controller->loadPendingPayments());
    }
    ShopCustomerModel clientModel(const QString &customerId) const
    {
        for (const ShopCustomerModel &entry : controller->clients()) {
            if (entry.customerId() == customerId)
                return entry;
        }
        return {};
    }
    OfflineCustomerModel offlineModel(const QString &id) const
    {
        for (const OfflineCustomerModel &entry : controller->offlineCustomers()) {
            if (entry.id() == id)
                return entry;
        }
        return {};
    }
    // The newest shown button of that name, waiting (bounded) for its dialog to open.
    QPushButton *dialogButton(const QString &name)
    {
        QPushButton *found = nullptr;
        testsupport::waitFor(
            [&] {
                for (QPushButton *button : window->findChildren<QPushButton *>(name)) {
                    if (button->isVisible())
                        found = button;
                }
                return found != nullptr;
            },
            3000);
        return found;
    }
    // Lets a closed dialog's fade, which runs on the manual clock, finish.
    void finishClosing()
    {
        clock.advance(std::chrono::milliseconds(1000));
        QCoreApplication::processEvents();
    }
    // The list entries once the controller's newest loads have stored them.
    // The client once the list shows its book as stored: a live reload started by the test's own
    // write may answer after an explicit load and is the one that counts.
    ShopCustomerModel waitClient(const QString &customerId)
    {
        const QJsonArray rows =
            su(QStringLiteral("select credit_enabled, credit_limit::float8 as credit_limit"
                              " from shop_customers where shop_id = '{A}' and customer_id = $1"),
               {customerId});
        const QJsonObject stored = rows.isEmpty() ? QJsonObject() : rows.at(0).toObject();
        EXPECT_TRUE(testsupport::waitFor([&] {
            const ShopCustomerModel model = clientModel(customerId);
            return model.customerId() == customerId &&
                   (stored.isEmpty() ||
                    (model.creditEnabled() == stored.value(QStringLiteral("credit_enabled")).toBool() &&
                     model.creditLimit() ==
                         JsonReader::decimalOf(stored.value(QStringLiteral("credit_limit")))));
        }));
        return clientModel(customerId);
    }
    OfflineCustomerModel waitOffline(const QString &id)
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return offlineModel(id).id() == id; }));
        return offlineModel(id);
    }
    // Types into the shown line edit of that name inside an open dialog.
    void typeInto(const QString &fieldName, const QString &text)
    {
        QWidget *newest = nullptr;
        for (QWidget *field : window->findChildren<QWidget *>(fieldName)) {
            if (field->isVisible())
                newest = field;
        }
        ASSERT_NE(newest, nullptr) << "no field " << fieldName.toStdString();
        auto *line = newest->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        line->clear();
        QTest::keyClicks(line, text);
    }
    bool waitBar()
    {
        return testsupport::waitFor([&] { return !bars.isEmpty(); });
    }
    QPair<AppSnackbar::Kind, QString> error(const QString &text) const
    {
        return {AppSnackbar::Kind::Error, text};
    }
    QPair<AppSnackbar::Kind, QString> success(const QString &text) const
    {
        return {AppSnackbar::Kind::Success, text};
    }
    // The first column of the first row, as one() gives it, with parameters.
    QString oneOf(const QString &query, const QVariantList &params)
    {
        const QJsonArray rows = su(query, params);
        if (rows.isEmpty())
            return {};
        const QJsonValue value = rows.at(0).toObject().begin().value();
        return value.isString() ? value.toString() : value.toVariant().toString();
    }
    // A picture once the pending layout requests have run, as the event loop would before painting.
    void snap(const QString &name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        shot(name);
    }
    int dialogsOpen() const { return kit::Overlay::instance().openCount(); }
    QString today(int days = 0) const { return clock.now().date().addDays(days).toString(Qt::ISODate); }
};

} // namespace shopscreens
