// The client detail screen's actions: the credit panel, the closing banner, debts and removal.
#include "presentation/screens/shop/client_detail_screen.h"

#include "core/utils/app_snackbar.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/debt_entry_dialog.h"
#include "presentation/widgets/common/report_sheet.h"

#include "kit/clock.h"
#include "kit/router.h"

namespace {

QString successText()
{
    return AppLocalizations::current().pick(QStringLiteral("تم بنجاح"), QStringLiteral("Succès"));
}

} // namespace

QString ShopClientDetailScreen::_validateCreditInputs() const
{
    const AppLocalizations &l = AppLocalizations::current();
    if (typedLimit() <= 0)
        return l.pick(QStringLiteral("أدخل سقف دين صحيح أكبر من صفر"),
                      QStringLiteral("Saisissez un plafond de dette valide (> 0)"));
    if (!m_expiry || *m_expiry < CustomerDialogs::tomorrow())
        return l.pick(QStringLiteral("اختر تاريخ انتهاء الدين"),
                      QStringLiteral("Choisissez une date d'expiration"));
    return {};
}

QCoro::Task<> ShopClientDetailScreen::_pickExpiry()
{
    QPointer<ShopClientDetailScreen> self(this);
    const QDate first = CustomerDialogs::tomorrow();
    const QDate last = kit::Clock::current().now().addSecs(315360000).date();
    const std::optional<QDate> picked =
        co_await CustomerDialogs::pickDate(first, last, CustomerDialogs::initialExpiry(m_expiry));
    if (self && picked)
        setExpiry(picked);
}

QCoro::Task<> ShopClientDetailScreen::_runBookWrite(std::function<QCoro::Task<>()> write,
                                                    std::function<void()> applied, QString success,
                                                    bool reloadLog)
{
    QPointer<ShopClientDetailScreen> self(this);
    m_busy = true;
    refreshPanel();
    try {
        co_await write();
        if (self) {
            if (applied)
                applied();
            if (reloadLog)
                co_await _loadLog();
            if (self)
                AppSnackbar::success(success);
        }
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
    }
    if (!self)
        co_return;
    m_busy = false;
    refreshPanel();
}

QCoro::Task<> ShopClientDetailScreen::_approveOpen()
{
    if (m_busy)
        co_return;
    const QString message = _validateCreditInputs();
    if (!message.isEmpty()) {
        AppSnackbar::error(message);
        co_return;
    }
    const double limit = typedLimit();
    co_await _runBookWrite(
        [controller = m_controller, id = m_client.customerId(), limit, expiry = m_expiry] {
            return controller->approveCreditRequest(id, limit, expiry);
        },
        [this, limit] {
            m_creditEnabled = true;
            m_limitHere = limit;
        },
        successText());
}

QCoro::Task<> ShopClientDetailScreen::_rejectOpen()
{
    if (m_busy)
        co_return;
    co_await _runBookWrite([controller = m_controller,
                            id = m_client.customerId()] { return controller->rejectCreditRequest(id); },
                           {}, successText());
}

QCoro::Task<> ShopClientDetailScreen::_saveSettings()
{
    if (m_busy)
        co_return;
    const QString message = _validateCreditInputs();
    if (!message.isEmpty()) {
        AppSnackbar::error(message);
        co_return;
    }
    const double limit = typedLimit();
    co_await _runBookWrite(
        [controller = m_controller, id = m_client.customerId(), limit, expiry = m_expiry] {
            return controller->updateCreditSettings(id, limit, expiry);
        },
        [this, limit] { m_limitHere = limit; }, successText());
}

QCoro::Task<> ShopClientDetailScreen::_closeLedger()
{
    if (m_busy)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    if (m_balance > 0) {
        AppSnackbar::error(l.pick(QStringLiteral("لا يمكن إغلاق الدفتر مع وجود دين مستحق"),
                                  QStringLiteral("Impossible de fermer le carnet : une dette est due")));
        co_return;
    }
    QPointer<ShopController> controller = m_controller;
    co_await _runBookWrite(
        [controller, id = m_client.customerId()]() -> QCoro::Task<> {
            co_await controller->disableCredit(id);
            if (controller && controller->hasPendingCloseRequest(id))
                co_await controller->resolveCloseRequest(id, true);
        },
        [this] { m_creditEnabled = false; },
        l.pick(QStringLiteral("تم إغلاق دفتر الدين"), QStringLiteral("Carnet de dette fermé")));
}

QCoro::Task<> ShopClientDetailScreen::_rejectClose()
{
    if (m_busy)
        co_return;
    co_await _runBookWrite(
        [controller = m_controller, id = m_client.customerId()] {
            return controller->resolveCloseRequest(id, false);
        },
        {}, successText());
}

QCoro::Task<> ShopClientDetailScreen::_openDebtDialog(bool deduct)
{
    const AppLocalizations &l = AppLocalizations::current();
    if (deduct && m_balance <= 0) {
        AppSnackbar::error(
            l.pick(QStringLiteral("لا يوجد دين لخصمه"), QStringLiteral("Aucune dette à déduire")));
        co_return;
    }
    if (!deduct && !m_creditEnabled) {
        AppSnackbar::error(l.pick(QStringLiteral("فعّل دفتر الدين لهذا الزبون أولاً"),
                                  QStringLiteral("Activez d'abord le carnet de dette pour ce client")));
        co_return;
    }
    QPointer<ShopClientDetailScreen> self(this);
    const std::optional<DebtEntryDialog::Entry> entry =
        co_await DebtEntryDialog::open(deduct, [self, deduct](double amount) {
            if (!self || amount <= 0 || self->m_busy)
                return false;
            const AppLocalizations &l10n = AppLocalizations::current();
            if (deduct && amount > self->m_balance) {
                AppSnackbar::error(l10n.pick(QStringLiteral("المبلغ أكبر من الدين المستحق"),
                                             QStringLiteral("Le montant dépasse la dette due")));
                return false;
            }
            if (!deduct && self->m_balance + amount > self->currentLimit()) {
                AppSnackbar::error(l10n.pick(QStringLiteral("تجاوزت حد الدين المسموح"),
                                             QStringLiteral("Limite de crédit dépassée")));
                return false;
            }
            // Taken at once, so a second tap before the dialog has gone sends nothing.
            self->m_busy = true;
            return true;
        });
    if (!self || !entry)
        co_return;
    const std::optional<QString> description =
        entry->description.isEmpty() ? std::nullopt : std::optional<QString>(entry->description);
    const QString id = m_client.customerId();
    const double amount = entry->amount;
    if (deduct) {
        co_await _runBookWrite(
            [controller = m_controller, id, amount, description] {
                return controller->recordManualPayment(id, amount, description);
            },
            {}, successText());
    } else {
        // A request the customer answers: the history has nothing new yet.
        co_await _runBookWrite(
            [controller = m_controller, id, amount, description] {
                return controller->addDebt(id, amount, description);
            },
            {},
            AppLocalizations::current().pick(QStringLiteral("تم إرسال طلب الدين للعميل"),
                                             QStringLiteral("Demande de dette envoyée au client")),
            false);
    }
}

QCoro::Task<> ShopClientDetailScreen::_removeClient()
{
    if (m_busy)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    if (m_balance > 0) {
        AppSnackbar::error(l.pick(QStringLiteral("لا يمكن إزالة عميل عليه دين مستحق"),
                                  QStringLiteral("Impossible de retirer un client endetté")));
        co_return;
    }
    QPointer<ShopClientDetailScreen> self(this);
    const bool yes = co_await CustomerDialogs::confirm(
        l.pick(QStringLiteral("إزالة العميل"), QStringLiteral("Supprimer le client")),
        l.pick(QStringLiteral("هل تريد إزالة هذا العميل؟"), QStringLiteral("Supprimer ce client ?")),
        l.pick(QStringLiteral("حذف"), QStringLiteral("Supprimer")), true);
    if (!self || !yes || m_busy)
        co_return;
    m_busy = true;
    refreshPanel();
    std::optional<QString> refusal;
    std::optional<QString> failure;
    try {
        refusal = co_await m_controller->removeClient(m_client.customerId());
    } catch (...) {
        // No connection, or the reload after the removal failed: said, and the screen stays.
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    refreshPanel();
    if (failure) {
        AppSnackbar::error(*failure);
        co_return;
    }
    if (refusal) {
        AppSnackbar::error(friendlyError(*refusal));
        co_return;
    }
    kit::Router::instance().back();
}

QCoro::Task<> ShopClientDetailScreen::openReport()
{
    const AppLocalizations &l = AppLocalizations::current();
    co_await ReportSheet::show(
        {{QStringLiteral("fake_account"),
          l.pick(QStringLiteral("حساب وهمي"), QStringLiteral("Compte fictif"))},
         {QStringLiteral("repeat_cancel"),
          l.pick(QStringLiteral("إرسال طلبات وإلغاؤها بشكل متكرر"),
                 QStringLiteral("Commandes envoyées puis annulées de façon répétée"))},
         {QStringLiteral("other"), l.pick(QStringLiteral("أخرى"), QStringLiteral("Autre"))}},
        QStringLiteral("report_customer"), m_client.customerId());
}
