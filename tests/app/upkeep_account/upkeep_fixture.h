#pragma once

// The account controller's fixture with the upkeep screens as real routes, the navigator shown in
// the 480 x 800 column, and helpers to find and press what the screens and dialogs show.
#include "auth_controller_fixture.h"

#include "data/models/user_model.h"

#include <QPushButton>

#include <memory>

class Session;

namespace upkeeptest {

class UpkeepTest : public authtest::AuthControllerTest
{
protected:
    UpkeepTest();
    ~UpkeepTest() override;
    void SetUp() override;
    void TearDown() override;

    // Interface language for the test ("fr" or "ar").
    void setLanguage(const QString &language);
    // Opens `name` over a stand-in profile screen.
    void openOverProfile(const QString &name);
    QWidget *screen() const;
    template<typename T> T *screenAs() const { return qobject_cast<T *>(screen()); }

    // The button showing `text` in the window (dialogs included), or none.
    QPushButton *button(const QString &text) const;
    bool press(const QString &text);
    // The title of the open dialog, or "" when none.
    QString dialogTitle() const;
    int openOverlays() const;
    // Waits until the message bars hold `text`.
    bool waitForBar(const QString &text);
    bool hasBar(const QString &text) const;

    // Writes a picture of the window when KORVANI_WIDGET_SHOTS names a folder.
    void shot(const QString &name);

    // An account with a verified address and the terms accepted (no consent sheet after sign-in).
    testsupport::TestUser makeUser(const QString &role, const QString &username);

    // Puts a profile into the controller without the backend.
    void setUser(const UserModel::Fields &fields);

    // The signed-in user's session, as the route table hands it to a screen; while the client is
    // signed out (a profile put in by hand), one made for that profile over the client.
    Session &session();

private:
    std::unique_ptr<Session> m_profileSession;
};

// Types text one character at a time (QTest::keyClicks asserts on anything but ASCII).
void typeText(QWidget *target, const QString &text);

} // namespace upkeeptest
