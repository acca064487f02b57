#pragma once

// The account controller's fixture with the real e-mail and PIN recovery screens in a shown
// 480 x 800 window and stand-in pages for the routes they lead to.
#include "auth_controller_fixture.h"

#include <QJsonObject>
#include <QTest>
#include <QVariantMap>

class PinCodeField;

namespace upkeeptest {

class UpkeepEmailTest : public authtest::AuthControllerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen on top, when it is a T.
    template<typename T> T *top() const { return qobject_cast<T *>(router.currentScreen()); }
    // Opens `name` over a stand-in route and waits (bounded) until it is on top.
    void openOver(const QString &name, const QVariant &argument = {});
    // Accepts every terms sheet a landing opened (waits a little for one to open).
    void acceptTerms();
    // Lets queued work run (first-frame sends, answers already in).
    void settle(int ms = 50);
    // Advances the manual clock by whole seconds, one at a time.
    void pass(int seconds);

    QString lastBar() const { return bars.isEmpty() ? QString() : bars.last().second; }
    // The six-digit code of the newest mail to `username`.
    QString outboxCode(const QString &username);
    // A customer whose address `email` is on file but not verified (onboarding not done).
    testsupport::TestUser unverifiedUser(const QString &username, const QString &email);

    static void typeDigits(PinCodeField *field, const QString &digits);
    // Writes the window to PNG under KORVANI_WIDGET_SHOTS, when set.
    void shot(const QString &name);
    // Switches the interface language (and direction) for the rest of the test.
    static void useLanguage(const QString &language);
};

} // namespace upkeeptest
