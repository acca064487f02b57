#pragma once

// The customer's catalogue and joining screens in a 480 x 800 window over the real client,
// gateway and demo data, signed in as the demo customer, with stand-in pages where they lead and a
// camera detector the test drives.
#include "order_details_fixture.h"

#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/code_detector.h"

#include <QPointer>

class Session;

namespace catalogtest {

// Reports only what the test hands it.
class FakeDetector : public CodeDetector
{
public:
    using CodeDetector::CodeDetector;
    void start() override { started = true; }
    void stop() override { stopped = true; }
    void emitCodes(const QList<std::optional<QString>> &texts)
    {
        QList<DetectedCode> codes;
        for (const auto &text : texts)
            codes.append({text});
        emit detected(codes);
    }
    bool started = false;
    bool stopped = false;
};

class CatalogTest : public orderviews::OrderDetailsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in as the demo customer, loads its shops and makes the named one active.
    ShopModel activate(const QString &shopName);
    ShopModel shopNamed(const QString &shopName);
    // The signed-in customer's session, which the screens are built with.
    Session &session() const;
    CustomerController *customer() const;
    QString lastBar(AppSnackbar::Kind kind) const;
    void shot(const QString &name);

    QPointer<FakeDetector> detector;
};

} // namespace catalogtest
