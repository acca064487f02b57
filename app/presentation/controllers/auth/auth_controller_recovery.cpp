// The ways back in without the PIN, or with more than the PIN: the PIN reset by a code mailed to
// the account's address, the support request, and the mailed code a sign-in asks for once the
// account's wrong PINs of the day reached their ceiling. Every code this app asks for is bound to
// a request id of its own, so other clients behind the same address neither reach nor replace it.
#include "presentation/controllers/auth/auth_controller.h"

#include "data/backend/edge_function_exception.h"
#include "data/failure.h"
#include "data/services/auth_service.h"

#include "kit/guard.h"

#include <QRandomGenerator>

QString AuthController::_codeRequest(const QString &username)
{
    if (m_codeRequest.isEmpty() || m_codeRequestUsername != username) {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        m_codeRequest =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
        m_codeRequestUsername = username;
    }
    return m_codeRequest;
}

QCoro::Task<std::optional<Failure>> AuthController::sendResetCode()
{
    if (!pendingUsername)
        co_return Failure();
    const kit::Guard self(this);
    _setLoading(true);
    clearError();
    std::optional<Failure> result;
    bool refused = false;
    try {
        const int seconds =
            co_await authService().sendResetCode(*pendingUsername, _codeRequest(*pendingUsername));
        if (self)
            resendSeconds = seconds;
    } catch (const EdgeFunctionException &e) {
        // The server function's answers go back unshown: the recovery screen reacts to them itself.
        result = Failure::of(e);
        refused = true;
    } catch (...) {
        result = currentFailure();
    }
    if (!self)
        co_return std::nullopt;
    if (result && !refused)
        _setError(*result);
    _setLoading(false);
    co_return result;
}

QCoro::Task<std::optional<Failure>> AuthController::checkResetCode(QString code)
{
    if (!pendingUsername)
        co_return Failure();
    try {
        co_await authService().checkResetCode(*pendingUsername, code, _codeRequest(*pendingUsername));
        co_return std::nullopt;
    } catch (...) {
        co_return currentFailure();
    }
}

QCoro::Task<> AuthController::resetPin(QString code, QString newPin)
{
    if (!pendingUsername)
        co_return;
    const kit::Guard self(this);
    const QString username = *pendingUsername;
    _setLoading(true);
    clearError();
    std::exception_ptr failure;
    try {
        const UserModel user =
            co_await authService().resetPin(username, code, newPin, _codeRequest(username));
        if (!self)
            co_return;
        co_await _enterSession(user, username, false, true);
        if (!self)
            co_return;
        pendingPin.reset();
        _navigateByRole(user);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _setError(Failure::of(failure));
    _setLoading(false);
}

QCoro::Task<bool> AuthController::hasOpenSupportRequest()
{
    if (!pendingUsername)
        co_return false;
    co_return co_await authService().hasOpenSupportRequest(*pendingUsername);
}

QCoro::Task<bool> AuthController::requestSupport()
{
    if (!pendingUsername)
        co_return false;
    co_return co_await authService().createSupportRequest(*pendingUsername);
}

QCoro::Task<std::optional<Failure>> AuthController::sendSignInCode()
{
    if (m_mailedCodeUsername.isEmpty())
        co_return Failure();
    const kit::Guard self(this);
    const QString username = m_mailedCodeUsername;
    std::optional<Failure> result;
    try {
        const int seconds = co_await authService().sendResetCode(username, _codeRequest(username));
        if (self)
            resendSeconds = seconds;
    } catch (...) {
        result = currentFailure();
    }
    co_return result;
}
