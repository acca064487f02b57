#pragma once

// The customer's screens fixture with the shops screen (and stand-ins where it leads) in the
// route table.
#include "customer_home_fixture.h"

#include "kit/overlay.h"

namespace customershops {

class ShopsScreensTest : public customerhome::CustomerScreensTest
{
protected:
    void SetUp() override;

    // The message bars' texts shown since the start of the test.
    QStringList barTexts() const;
    bool barShown(const QString &text)
    {
        return waitFor([&] { return barTexts().contains(text); }, 5000);
    }
    // Dialog cards open in the window.
    int openDialogs() const;
};

} // namespace customershops
