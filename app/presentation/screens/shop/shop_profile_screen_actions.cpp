// The profile's saving and account actions: each asks what it needs, calls the account or shop
// controller and reports the outcome only while the screen is still shown.
#include "presentation/screens/shop/shop_profile_screen.h"

#include "core/navigation/route_names.h"
#include "presentation/controllers/session/session.h"

#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/screens/shop/shop_profile_dialogs.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/owner_pin_dialog.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/router.h"

#include <QMap>

// Saves in steps: upload the picked photo, store the shop name with the resulting url, then store
// the contact's name and phone. Earlier steps are not undone: if the contact fails, the shop part
// stays stored and the form stays open.
QCoro::Task<> ShopProfileScreen::_save()
{
    if (!m_auth || !m_shop || !m_auth->currentUser() || !m_shop->shop())
        co_return;
    const kit::Guard self(this);
    const QString userId = m_auth->currentUser()->id();
    // The photo and the texts are copied before the first wait, so typing or picking during the
    // save cannot change what is stored, and the fields need not outlive it.
    const QString picked = m_pickedPhoto;
    const QString name = m_nameField->text().trimmed();
    const QString shopName = m_shopNameField->text().trimmed();
    const QString phone = m_phoneField->text().trimmed();
    QPointer<AuthController> auth = m_auth;
    QPointer<Session> session = m_session;
    QPointer<ShopController> shopController = m_shop;
    try {
        // Stays without a value when no photo was picked, so the update is given no url rather
        // than an empty one.
        std::optional<QString> url;
        if (!picked.isEmpty())
            url = co_await Session::of(session).uploadShopPhoto(picked);
        if (!shopController)
            co_return;
        co_await shopController->updateShopInfo(shopName, url);
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
        co_return;
    }
    // Stored: a later save keeps it without uploading it again.
    if (self && m_pickedPhoto == picked) {
        // Only the photo just stored is dropped: if a.jpg was uploaded and b.jpg was picked
        // meanwhile, the two differ and b.jpg waits for the next save.
        m_pickedPhoto.clear();
        m_picker->setFile(QString());
    }
    // Tests the controller and not the screen: the contact is still stored when the screen has
    // closed during the shop's update.
    if (!auth)
        co_return;
    const bool saved = co_await auth->updateContact(name, phone);
    if (!saved || !self)
        co_return;
    setEditing(false);
    AppSnackbar::success(Texts::success());
}

QCoro::Task<> ShopProfileScreen::_changeLanguageDialog()
{
    // Copied out of the screen, since the member goes with it and the choice may come after that.
    QPointer<AuthController> auth = m_auth;
    const std::optional<QString> language = co_await ShopProfileDialogs::chooseLanguage();
    if (language && auth)
        co_await auth->setLanguage(*language);
}

QCoro::Task<> ShopProfileScreen::_manageStaffPin()
{
    if (!m_auth)
        co_return;
    const kit::Guard self(this);
    const bool hasStaffPin = m_auth->currentUser() && m_auth->currentUser()->hasStaffPin();
    const auto action = co_await ShopProfileDialogs::manageStaffPin(hasStaffPin);
    if (action == ShopProfileDialogs::StaffPinAction::None || !self)
        co_return;
    // The owner's PIN is asked once an action is chosen, and a new staff PIN only after that.
    // Leaving one of these dialogs ends the action before the account is touched.
    const std::optional<QString> pin = co_await askOwnerPin(this);
    // The order matters: m_auth is a member, so it may be read only after self has shown that the
    // screen is alive.
    if (!pin || !self || !m_auth)
        co_return;
    std::optional<Failure> error;
    QString done;
    if (action == ShopProfileDialogs::StaffPinAction::Disable) {
        error = co_await m_auth->clearStaffPin(*pin);
        done = Texts::employeeCodeDisabled();
    } else {
        const std::optional<QString> staffPin = co_await ShopProfileDialogs::askNewStaffPin();
        if (!staffPin || !self || !m_auth)
            co_return;
        error = co_await m_auth->setStaffPin(*pin, *staffPin);
        done = Texts::employeeCodeSaved();
    }
    if (!self)
        co_return;
    // Runs after a failure as well as a success, and before the outcome is told.
    refreshUser();
    if (error)
        AppSnackbar::error(friendlyError(*error));
    else
        AppSnackbar::success(done);
}

QCoro::Task<> ShopProfileScreen::_setEmailNotifications(bool enabled)
{
    if (!m_auth)
        co_return;
    const kit::Guard self(this);
    const std::optional<Failure> error = co_await m_auth->setEmailNotifications(enabled);
    if (error && self)
        AppSnackbar::error(friendlyError(*error));
}

QCoro::Task<> ShopProfileScreen::_changeEmail()
{
    const std::optional<QString> pin = co_await askOwnerPin(this);
    if (!pin)
        co_return;
    // Needs no guard: after the PIN only locals and the router are used. The PIN travels in the
    // arguments to the next screen.
    co_await kit::Router::instance().toNamed(
        Routes::authEmail, QVariant::fromValue(EmailVerifyArgs{QStringLiteral("change"), *pin}));
}

QCoro::Task<> ShopProfileScreen::_logout()
{
    QPointer<AuthController> auth = m_auth;
    const QString title = Texts::logOut();
    // The dialog is awaited first, so auth is tested after it has closed, when the controller may
    // be gone.
    if (co_await ShopProfileDialogs::confirm(title, title, title) && auth)
        co_await auth->logout();
}

QCoro::Task<> ShopProfileScreen::_logoutEverywhere()
{
    const kit::Guard self(this);
    const QString title = Texts::logOutAllDevices();
    const bool confirmed =
        co_await ShopProfileDialogs::confirm(title, Texts::logOutAllDevicesWarning(), title);
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> pin = co_await askOwnerPin(this);
    if (!pin || !self || !m_auth)
        co_return;
    // The PIN comes after the confirmation, so a refusal there never leads to a PIN prompt. Only a
    // failure is told here.
    const std::optional<Failure> error = co_await m_auth->logoutEverywhere(*pin);
    if (error && self)
        AppSnackbar::error(friendlyError(*error));
}
