// Expenses and stock losses of the signed-in shop; the finance repository reads and writes them.
// A recorded or undone loss reloads the products, whose stock it changed.
#include "presentation/controllers/shop/shop_controller.h"

#include "data/repositories/finance_repository.h"
#include "presentation/controllers/common/await_all.h"

#include "kit/guard.h"

// Passes the expense and loss books through to the finance repository, adding the shop id where
// the repository asks for it. Pages and sums are returned to the caller and not kept in the
// controller, so a screen must read them again after a change. Only recording or undoing a loss
// goes further, since those also refresh the products list.
QCoro::Task<RowPage<ExpenseModel>> ShopController::loadExpenses(std::optional<DateRange> range, bool archived,
                                                                std::optional<PageCursor> after)
{
    co_return co_await FinanceRepository().expenses(_shopId(), range, archived, after);
}

QCoro::Task<ExpenseSums> ShopController::loadExpenseSums(std::optional<DateRange> range)
{
    co_return co_await FinanceRepository().expenseSums(_shopId(), range);
}

// The request key is made by the caller and handed on unchanged, as in recordLoss. Failures reach
// the caller.
QCoro::Task<> ShopController::addExpense(Decimal amount, QString category, QDateTime date,
                                         QString description, QString name, std::optional<QString> receiptUrl,
                                         QUuid requestKey)
{
    co_await FinanceRepository().addExpense(_shopId(), amount, category, date, description, name, receiptUrl,
                                            requestKey);
}

// `columns` goes on as given, with no check here of which columns it names.
QCoro::Task<> ShopController::updateExpense(QString id, QJsonObject columns)
{
    co_await FinanceRepository().updateExpense(_shopId(), id, columns);
}

// The flag is passed on, so the same method serves both directions; archiveLoss works alike.
QCoro::Task<> ShopController::archiveExpense(QString id, bool archived)
{
    co_await FinanceRepository().archiveExpense(_shopId(), id, archived);
}

QCoro::Task<> ShopController::undoExpense(QString id)
{
    co_await FinanceRepository().undoExpense(_shopId(), id);
}

QCoro::Task<RowPage<LossModel>> ShopController::loadLosses(std::optional<DateRange> range, bool expiry,
                                                           bool archived, std::optional<PageCursor> after)
{
    co_return co_await FinanceRepository().losses(_shopId(), range, expiry, archived, after);
}

QCoro::Task<LossSums> ShopController::loadLossSums(std::optional<DateRange> range)
{
    co_return co_await FinanceRepository().lossSums(_shopId(), range);
}

// The controller may go away while the loss is written. The loss stands all the same, and only the
// reload of the products is skipped.
QCoro::Task<> ShopController::recordLoss(QString productId, QString reason, QDateTime lossDate,
                                         Decimal quantity, QUuid requestKey)
{
    _shopId();
    const kit::Guard self(this);
    co_await FinanceRepository().recordLoss(productId, reason, lossDate, quantity, requestKey);
    // Recorded is done: a failing reload must not invite a second loss.
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadProducts()));
}

QCoro::Task<> ShopController::archiveLoss(QString id, bool archived)
{
    co_await FinanceRepository().archiveLoss(_shopId(), id, archived);
}

// As in recordLoss, the reload comes after the write, so that it reads the stock as the undo left
// it, and its failure does not count as a failed undo.
QCoro::Task<> ShopController::undoLoss(QString id)
{
    _shopId();
    const kit::Guard self(this);
    co_await FinanceRepository().undoLoss(id);
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->loadProducts()));
}
