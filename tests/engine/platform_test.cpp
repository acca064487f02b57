/*
 * Checks the registry of platform services, where a service is installed and found by its
 * interface type, and the text of the exception that services throw.
 */
#include "korvani/platform.h"

#include <gtest/gtest.h>

namespace {

// Its answers don't matter: the tests only compare which object the registry gives back.
class FakeStore : public platform::SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
    QCoro::Task<bool> contains(QString) override { co_return false; }
};

} // namespace

// The registry is shared by the whole process, so the test needs it without a store at the start
// and leaves it empty at the end.
TEST(PlatformServices, InstallFindReplaceAndRemove)
{
    EXPECT_FALSE(platform::find<platform::SecureStore>());
    auto first = std::make_shared<FakeStore>();
    platform::install<platform::SecureStore>(first);
    EXPECT_EQ(platform::find<platform::SecureStore>().get(), first.get());
    EXPECT_FALSE(platform::find<platform::BrowserOpen>()) << "kinds do not mix";

    auto second = std::make_shared<FakeStore>();
    platform::install<platform::SecureStore>(second);
    EXPECT_EQ(platform::find<platform::SecureStore>().get(), second.get());

    // Installing null removes the service. The first store is then put back, so that uninstallAll
    // has something to remove.
    platform::install<platform::SecureStore>(nullptr);
    EXPECT_FALSE(platform::find<platform::SecureStore>());
    platform::install<platform::SecureStore>(first);
    platform::uninstallAll();
    EXPECT_FALSE(platform::find<platform::SecureStore>());
}

TEST(PlatformServices, ExceptionText)
{
    const platform::PlatformException e("NotAvailable", "no verification on this system");
    EXPECT_STREQ(e.what(), "PlatformException(code: NotAvailable, message: no verification on this system)");
    EXPECT_EQ(e.code(), "NotAvailable");
}
