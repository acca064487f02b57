#include "presentation/controllers/auth/auth_controller.h"

#include "core/navigation/route_names.h"

#include "l10n/texts_auth.h"
#include "presentation/controllers/auth/account_settings.h"
#include "presentation/controllers/auth/auth_navigation.h"

#include "data/repositories/accounts_repository.h"

#include "core/services/network_image_cache.h"
#include "core/services/notification_service.h"
#include "core/utils/app_snackbar.h"
#include "data/backend/edge_function_exception.h"
#include "data/backend/supabase_service.h"
#include "data/failure.h"
#include "data/refusal.h"
#include "data/services/auth_service.h"
#include "data/services/presence_service.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/auth/lock_service.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/postgrest.h"

#include <QCoroSignal>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;
using namespace AuthNavigation;

namespace {

constexpr std::chrono::seconds kErrorLifetime{10};

QCoro::Task<std::optional<UserModel>> attachPhoto(supabase::Client &backend, Session &session, UserModel user,
                                                  QString photo)
{
    const bool shop = user.isShop();
    QString url;
    if (shop)
        url = co_await session.uploadShopPhoto(photo);
    else
        url = co_await session.uploadProfilePhoto(photo);
    co_await AccountsRepository(backend).setPhotoUrl(user.id(), url, shop);
    // Its own account calls: the controller may be gone by now, the client is not.
    SupabaseService functions(&backend);
    co_return co_await AuthService(functions).getCurrentUser();
}

} // namespace

int AuthController::lockoutMinutes(const QDateTime &now, const QDateTime &lockedUntil)
{
    const qint64 ms = std::max<qint64>(0, now.msecsTo(lockedUntil));
    return int(ms / 60000) + 1;
}

AuthController::AuthController(supabase::Client *backend, TermsQuestion askTerms, QObject *parent)
    : kit::Controller(parent), m_backend(backend), m_supabase(std::make_unique<SupabaseService>(backend)),
      m_auth(std::make_unique<AuthService>(*m_supabase)),
      m_settings(std::make_unique<AccountSettings>(*this)), m_askTerms(std::move(askTerms))
{
    // People's pictures are cached for the signed-in account, in its session; none while signed out.
    NetworkImageCache::setAccountCache([self = QPointer<AuthController>(this)]() -> NetworkImageCache * {
        if (!self || !self->m_session || self->m_session->hasEnded())
            return nullptr;
        return &self->m_session->pictures();
    });
}

AuthController::~AuthController() = default;

AuthService &AuthController::authService() const
{
    return *m_auth;
}

Session *AuthController::session()
{
    const std::optional<QString> userId = authService().currentUserId();
    if (!userId || !m_backend)
        return nullptr;
    if (m_session && !m_session->hasEnded() && m_session->userId() == *userId)
        return m_session;
    // Another user over the same client, or a new sign-in after the client signed out: the last
    // session goes first.
    _endSession();
    m_session = new Session(*m_backend, *userId, this);
    if (m_stampsPresence)
        m_session->presence().start();
    return m_session;
}

void AuthController::stampPresence()
{
    m_stampsPresence = true;
    if (Session *current = session())
        current->presence().start();
}

void AuthController::_endSession()
{
    Session *ending = std::exchange(m_session, nullptr);
    if (!ending)
        return;
    ending->end();
    // Deleted later: the end may come from inside a call of something the session owns.
    ending->deleteLater();
}

supabase::Client &AuthController::backend() const
{
    if (!m_backend)
        throw std::logic_error("the account controller was made before the backend client");
    return *m_backend;
}

void AuthController::onInit()
{
    // A session kept from an earlier run is the user's from the first screen on.
    session();
    kit::spawn(_restoreSession(), "session restore");
    if (!m_backend)
        return;
    // A session ended elsewhere (revoked, refused refresh) leads back to the username screen;
    // the sign-out that logout() itself causes arrives while loggingOut is set. Either way the
    // client no longer speaks for the session's user: what it owns stops at once (it is let go
    // with the screens), and a later sign-in, even as the same user, makes a new one.
    connect(&m_backend->auth(), &supabase::Auth::authStateChanged, this,
            [this](const supabase::AuthState &state) {
                if (state.event != supabase::AuthChangeEvent::SignedOut)
                    return;
                if (m_session)
                    m_session->signedOut();
                if (!loggingOut && currentUser())
                    kit::spawn(logout(), "logout after the session ended");
            });
}

void AuthController::onClose()
{
    _endSession();
    if (_errorTimer) {
        _errorTimer->stop();
        _errorTimer->deleteLater();
    }
}

QCoro::Task<> AuthController::_restoreSession()
{
    if (!authService().currentSession())
        co_return;
    const kit::Guard self(this);
    const std::optional<UserModel> user = co_await authService().getCurrentUser();
    if (!self)
        co_return;
    currentUser = user;
    if (!user)
        co_return;
    // A kept session registers no device: that was done when it began.
    co_await _enterSession(*user, user->username(), QSettings().value(staffPreference, false).toBool(),
                           false);
}

void AuthController::_setLoading(bool value)
{
    isLoading = value;
}

void AuthController::clearError()
{
    if (_errorTimer) {
        _errorTimer->stop();
        _errorTimer->deleteLater();
        _errorTimer = nullptr;
    }
    errorText = QString();
}

void AuthController::_setError(const Failure &failure)
{
    const QDateTime now = kit::Clock::current().now();
    QString message;
    if (lockedUntil() && *lockedUntil() > now) {
        const int minutes = lockoutMinutes(now, *lockedUntil());
        message = Texts::accountLockedRetryInMinutes().arg(minutes);
    } else {
        message = friendlyError(failure);
    }
    errorText = message;
    AppSnackbar::error(message);

    if (_errorTimer) {
        _errorTimer->stop();
        _errorTimer->deleteLater();
    }
    _errorTimer = kit::Clock::current().createTimer(this);
    _errorTimer->setSingleShot(true);
    connect(_errorTimer, &kit::ClockTimer::timeout, this, &AuthController::clearError);
    _errorTimer->start(kErrorLifetime);
}

void AuthController::_captureLockout(const std::exception_ptr &error)
{
    lockedUntil = std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const EdgeFunctionException &e) {
        // Only the lock-out time is read here; the caller shows the failure itself.
        if (refusalOf(e) != Refusal::AccountLocked || !e.details())
            return;
        const QJsonValue until = e.details()->value("locked_until"_L1);
        if (!until.isString())
            return;
        const QDateTime time = QDateTime::fromString(until.toString(), Qt::ISODateWithMs);
        if (time.isValid())
            lockedUntil = time.toLocalTime();
    } catch (...) {
        // Any other failure carries no lock-out time; the caller shows the failure itself.
    }
}

QCoro::Task<> AuthController::_setStaffMode(bool value)
{
    staffMode = value;
    QSettings preferences;
    preferences.setValue(staffPreference, value);
    preferences.sync();
    co_return;
}

void AuthController::_clearPendingState()
{
    pendingUsername.reset();
    pendingPin.reset();
    _clearSignInState();
}

QCoro::Task<> AuthController::_registerDevice()
{
    try {
        co_await NotificationService::instance().registerDevice();
    } catch (...) {
        // Push registration never stands in the way of a sign-in.
    }
}

QCoro::Task<> AuthController::_enterSession(UserModel user, QString username, bool staff, bool registerDevice)
{
    const kit::Guard self(this);
    session();
    currentUser = user;
    co_await _setStaffMode(staff);
    co_await LockService::instance().saveUsername(username);
    if (!self)
        co_return;
    // Last: the session's own state is whole before the account hears from the backend.
    co_await _tellAccountLanguage();
    if (self && registerDevice)
        co_await _registerDevice();
}

QCoro::Task<> AuthController::_tellAccountLanguage()
{
    const std::optional<UserModel> user = currentUser();
    const QString code = AppLocalizations::current().localeName();
    if (!_isSessionUser(user) || user->language() == code)
        co_return;
    UserModel::Fields fields = user->fields();
    fields.language = code;
    currentUser = UserModel(std::move(fields));
    try {
        co_await AccountsRepository(backend()).setLanguage(user->id(), code);
    } catch (...) {
        // The next sign-in or start-up tries again.
    }
}

QCoro::Task<> AuthController::checkUsername(QString username, bool create)
{
    const kit::Guard self(this);
    _setLoading(true);
    clearError();
    pendingUsername = username;
    _clearSignInState();
    std::exception_ptr failure;
    try {
        QSettings().setValue(lastUsernamePreference, username);
        const AuthService::UsernameCheck check = co_await authService().checkUsername(username);
        if (!self)
            co_return;
        // These two answers stay under the form: no message bar, no clearing timer.
        if (create && check.exists)
            errorText = Texts::usernameTaken();
        else if (create)
            push(QString(Routes::authRegisterPin));
        else if (check.exists)
            push(QString(Routes::authLoginPin));
        else
            errorText = Texts::noAccountWithThisName();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Past the address's lookup limit the check answers rate_limited for every name; sign-in
    // still takes the right PIN then, so the owner goes on and the PIN decides.
    if (failure && !create && refusalOf(failure) == Refusal::RateLimited) {
        failure = nullptr;
        push(QString(Routes::authLoginPin));
    }
    if (failure)
        _setError(Failure::of(failure));
    _setLoading(false);
}

QCoro::Task<> AuthController::login(QString pin, std::optional<QString> mailedCode)
{
    if (!pendingUsername)
        co_return;
    const kit::Guard self(this);
    const QString username = *pendingUsername;
    _setLoading(true);
    clearError();
    signInFailure.reset();
    std::exception_ptr failure;
    try {
        std::optional<AuthService::MailedCode> mailed;
        if (mailedCode)
            mailed = AuthService::MailedCode{*mailedCode, _codeRequest(username)};
        const AuthService::SignIn signIn = co_await authService().login(username, pin, mailed);
        if (!self)
            co_return;
        _clearSignInState();
        co_await _enterSession(signIn.user, username, signIn.isStaff, true);
        if (!self)
            co_return;
        pendingPin.reset();
        // Unfinished onboarding comes first, whatever the ban or e-mail state.
        if (signIn.onboardingCompleted)
            _navigateByRole(signIn.user);
        else
            replaceAll(emailRoute, onboardingArgument());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _signInFailed(failure, username);
    _setLoading(false);
}

void AuthController::_signInFailed(const std::exception_ptr &failure, const QString &username)
{
    signInFailure = Failure::of(failure);
    if (signInFailure->is(Refusal::EmailCodeRequired))
        m_mailedCodeUsername = username;
    _captureLockout(failure);
    _setError(*signInFailure);
}

void AuthController::_clearSignInState()
{
    signInFailure.reset();
    m_mailedCodeUsername.clear();
}

QCoro::Task<> AuthController::registerAccount(QString name, std::optional<QString> phone,
                                              std::optional<QString> photo, UserRole role,
                                              std::optional<QString> shopName,
                                              std::optional<QString> shopType)
{
    if (!pendingUsername || !pendingPin)
        co_return;
    const kit::Guard self(this);
    const QString username = *pendingUsername;
    _setLoading(true);
    clearError();
    std::exception_ptr failure;
    try {
        UserModel user =
            co_await authService().registerAccount({username, *pendingPin, role, name, phone, shopName,
                                                    shopType, AppLocalizations::current().localeName()});
        if (!self)
            co_return;
        if (photo) {
            // A photo that cannot be stored leaves the account without one; the flow goes on.
            try {
                Session *current = session();
                if (!current)
                    throw std::logic_error("an account was made without a session");
                if (const std::optional<UserModel> withPhoto =
                        co_await attachPhoto(backend(), *current, user, *photo))
                    user = *withPhoto;
            } catch (...) {
                // Not said: the account stands, and the profile offers to set the photo again.
            }
            if (!self)
                co_return;
        }
        co_await _enterSession(user, username, false, true);
        if (!self)
            co_return;
        replaceAll(emailRoute, onboardingArgument());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _setError(Failure::of(failure));
    _setLoading(false);
}

QCoro::Task<std::optional<Failure>> AuthController::sendEmailCode(std::optional<QString> email,
                                                                  std::optional<QString> ownerPin)
{
    const kit::Guard self(this);
    _setLoading(true);
    clearError();
    std::optional<Failure> result;
    try {
        const int seconds = co_await authService().sendEmailCode(email, ownerPin);
        if (self)
            resendSeconds = seconds;
    } catch (...) {
        result = currentFailure();
    }
    if (!self)
        co_return std::nullopt;
    // A rate limit is the screen's to show, with its wait; a missing PIN the screen's to ask for.
    if (result && !result->is(Refusal::RateLimited) && !result->is(Refusal::PinRequired))
        _setError(*result);
    _setLoading(false);
    co_return result;
}

QCoro::Task<bool> AuthController::confirmEmail(QString code)
{
    const kit::Guard self(this);
    _setLoading(true);
    clearError();
    bool confirmed = false;
    std::exception_ptr failure;
    try {
        co_await authService().verifyEmailCode(code);
        if (!self)
            co_return false;
        co_await refreshUser();
        confirmed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return confirmed;
    if (failure)
        _setError(Failure::of(failure));
    _setLoading(false);
    co_return confirmed;
}

QCoro::Task<> AuthController::finishOnboarding()
{
    const kit::Guard self(this);
    co_await refreshUser();
    if (self)
        _navigateByRole(currentUser());
}

QCoro::Task<> AuthController::refreshUser()
{
    const kit::Guard self(this);
    const std::optional<UserModel> user = co_await authService().getCurrentUser();
    if (self && _isSessionUser(user))
        currentUser = user;
}

bool AuthController::_isSessionUser(const std::optional<UserModel> &user) const
{
    // A profile read that ends after a logout (or a switch of account) must not sign its user in again.
    return user && authService().currentUserId() == user->id();
}

void AuthController::_navigateByRole(const std::optional<UserModel> &user)
{
    if (!user)
        return;
    // Only the owner withdraws the owner's decision: a staff sign-in leaves the schedule alone.
    if (!staffMode())
        kit::spawn(_cancelDeletionIfScheduled(), "deletion withdrawal");
    if (user->isActivelyBanned(kit::Clock::current().now())) {
        replaceAll(bannedRoute);
    } else if (user->emailVerified()) {
        replaceAll(user->isShop() ? shopHomeRoute : customerHomeRoute);
        _promptTermsIfNeeded(*user);
    } else {
        replaceAll(emailRoute);
    }
}

QCoro::Task<> AuthController::_cancelDeletionIfScheduled()
{
    const kit::Guard self(this);
    ++m_withdrawalsRunning;
    try {
        const bool cancelled = co_await AccountsRepository(backend()).cancelAccountDeletion();
        if (cancelled)
            AppSnackbar::success(Texts::accountDeletionCancelled());
    } catch (...) {
        // Nothing was scheduled, or the backend could not say: signing in goes on either way.
    }
    if (self && --self->m_withdrawalsRunning == 0)
        Q_EMIT self->deletionWithdrawalFinished();
}

QCoro::Task<> AuthController::deletionWithdrawalSettled()
{
    const kit::Guard self(this);
    while (self && self->m_withdrawalsRunning > 0)
        co_await qCoro(self.data(), &AuthController::deletionWithdrawalFinished);
}

void AuthController::_promptTermsIfNeeded(const UserModel &user)
{
    if (user.termsAcceptedAt() || !m_askTerms)
        return;
    // After the landing screen's first frame, so the sheet opens over it.
    QTimer::singleShot(0, this, [this] { kit::spawn(_askTerms(), "terms consent"); });
}

QCoro::Task<> AuthController::_askTerms()
{
    // One sheet at a time: a landing while it is still open (an unlock) asks nothing more.
    if (m_askingTerms)
        co_return;
    m_askingTerms = true;
    const kit::Guard self(this);
    const std::optional<bool> answer = co_await m_askTerms();
    if (!self)
        co_return;
    m_askingTerms = false;
    // Closed by the app (the lock screen clears what it covers): nobody refused, so the session
    // stays and the next landing (the unlock) asks again.
    if (!answer)
        co_return;
    if (!*answer) {
        co_await logout();
        co_return;
    }
    try {
        co_await authService().acceptTerms();
    } catch (...) {
        // Nothing shown: the profile still lacks the acceptance, so the next landing asks again.
    }
    try {
        co_await refreshUser();
    } catch (...) {
        // The profile held stays; the next landing or refresh reads it again.
    }
}
