// Expenses and stock losses of the signed-in shop; the finance repository reads and writes them.
// A recorded or undone loss reloads the products, whose stock it changed.
#include "presentation/controllers/shop/shop_finance.h"

#include "data/repositories/finance_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/guard.h"

// Passes the shop's expenses and stock losses to and from the finance repository, keeping no copy
// of a row. After an expense is written or a loss archived nothing is read again here, so a caller
// showing the lists has to load them anew. Recording or undoing a loss goes one step further and
// reloads the held stock once the write has succeeded. A failed repository call throws through to
// the caller.
QCoro::Task<RowPage<ExpenseModel>> ShopFinance::loadExpenses(std::optional<DateRange> range, bool archived,
                                                             std::optional<PageCursor> after)
{
    co_return co_await m_financeRepo()->expenses(m_shop.shopId(), range, archived, after);
}

QCoro::Task<ExpenseSums> ShopFinance::loadExpenseSums(std::optional<DateRange> range)
{
    co_return co_await m_financeRepo()->expenseSums(m_shop.shopId(), range);
}

QCoro::Task<> ShopFinance::addExpense(Decimal amount, QString category, QDateTime date, QString description,
                                      QString name, std::optional<QString> receiptUrl, QUuid requestKey)
{
    co_await m_financeRepo()->addExpense(m_shop.shopId(), amount, category, date, description, name,
                                         receiptUrl, requestKey);
}

QCoro::Task<> ShopFinance::updateExpense(QString id, ExpenseChanges columns)
{
    co_await m_financeRepo()->updateExpense(m_shop.shopId(), id, columns);
}

// The flag works both ways, moving the row between the two lists loadExpenses() can return; the
// sums count archived records too, so they stay the same.
QCoro::Task<> ShopFinance::archiveExpense(QString id, bool archived)
{
    co_await m_financeRepo()->archiveExpense(m_shop.shopId(), id, archived);
}

QCoro::Task<> ShopFinance::undoExpense(QString id)
{
    co_await m_financeRepo()->undoExpense(m_shop.shopId(), id);
}

QCoro::Task<RowPage<LossModel>> ShopFinance::loadLosses(std::optional<DateRange> range, bool expiry,
                                                        bool archived, std::optional<PageCursor> after)
{
    co_return co_await m_financeRepo()->losses(m_shop.shopId(), range, expiry, archived, after);
}

QCoro::Task<LossSums> ShopFinance::loadLossSums(std::optional<DateRange> range)
{
    co_return co_await m_financeRepo()->lossSums(m_shop.shopId(), range);
}

QCoro::Task<> ShopFinance::recordLoss(QString productId, QString reason, QDateTime lossDate, Decimal quantity,
                                      QUuid requestKey)
{
    m_shop.shopId();
    // The controller may be destroyed while the write is on its way, so self is tested after the
    // await, before a member is touched.
    const kit::Guard self(this);
    // If this throws, the reload is skipped and the caller learns that the loss was not confirmed.
    co_await m_financeRepo()->recordLoss(productId, reason, lossDate, quantity, requestKey);
    // Recorded is done: a failing reload must not invite a second loss.
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->m_shop.stockArea().reloadHeld()));
}

QCoro::Task<> ShopFinance::archiveLoss(QString id, bool archived)
{
    co_await m_financeRepo()->archiveLoss(m_shop.shopId(), id, archived);
}

QCoro::Task<> ShopFinance::undoLoss(QString id)
{
    m_shop.shopId();
    const kit::Guard self(this);
    // The undo has to finish before the reload starts, or the products could be read with their
    // stock from before it.
    co_await m_financeRepo()->undoLoss(id);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->m_shop.stockArea().reloadHeld()));
}
