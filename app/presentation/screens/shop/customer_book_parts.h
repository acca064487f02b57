#pragma once

#include "core/theme/app_style.h"
#include "core/utils/decimal.h"
#include "presentation/controllers/shop/book_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class KvTextField;
class QColor;
class QFrame;
class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class SmallButton;

// What the two customer pages of the shop (an app client's book and an offline customer's book)
// build and check alike: the customer card, the book panel and its inputs, the three book actions
// and the refusals said before a write.
class CustomerBookParts
{
public:
    CustomerBookParts() = delete;

    static QLabel *text(const QString &value, int size, int weight, const QColor &color,
                        const QString &name = {});
    // The same at a size and weight of the theme's scale.
    static QLabel *text(const QString &value, TextSize size, TextWeight weight, const QColor &color,
                        const QString &name = {});
    // An outlined button in `color`; `padded` gives its text a little room on the sides.
    static QPushButton *outlined(const QString &label, const QString &name, const QColor &color, bool padded);
    // The expiry button's text: the day, or the invitation to choose one.
    static QString expiryText(const std::optional<QDate> &expiry);
    // "Carnet de dette — Activé" or "— Désactivé".
    static QString bookStateText(bool enabled);
    static QString headingStyle(const QColor &color);

    // A white rounded card named `name`.
    static QFrame *card(const QString &name);

    struct CustomerCard
    {
        QFrame *frame = nullptr;
        QLabel *balance = nullptr;
    };
    // The avatar, the `who` column and the balance with its caption. `singleLines` keeps the labels
    // of the avatar and `who` to one line each.
    static CustomerCard customerCard(const QString &name, QWidget *avatar, QVBoxLayout *who, bool singleLines,
                                     const QString &balanceName);
    // The balance, red while owed; unknown (none read): "…" while a read runs, else said unknown.
    static void showBalance(QLabel *label, std::optional<Decimal> balance, bool reading = false);

    // The book panel's frame and its column.
    static QVBoxLayout *bookPanel(const QString &name, QFrame **panel);

    struct BookFields
    {
        QHBoxLayout *row = nullptr;
        KvTextField *limit = nullptr;
        QPushButton *expiry = nullptr;
    };
    // The limit field beside the expiry button; `onLimitChanged` may be empty.
    static BookFields bookFields(const QString &limitName, const QString &expiryName,
                                 std::function<void(const QString &)> onLimitChanged);
    // The limit field's trimmed text as a number, 0 when it is none.
    static Decimal typedLimit(const KvTextField *field);

    struct BookActions
    {
        QHBoxLayout *row = nullptr;
        SmallButton *addDebt = nullptr;
        SmallButton *deduct = nullptr;
        SmallButton *remove = nullptr;
    };
    // "Ajouter une dette", "Déduire la dette" and "Supprimer le client", named `prefix` + AddDebt,
    // Deduct and Remove.
    static BookActions bookActions(const QString &prefix);

    // A stack as tall as the page it shows (the spinner, the entries at their full height, or a
    // note), not as its tallest one: the history inside a page that scrolls as a whole.
    static QStackedWidget *fittedStack();

    // The history's title, "Journal du client".
    static QLabel *historyTitle();
    static QWidget *spinnerPage();
    static QLabel *emptyHistory(const QString &name);

    static QString successText();
    // The first rule the limit and expiry break, or an empty text.
    static QString validateBook(Decimal limit, const std::optional<QDate> &expiry);
    // Why a debt cannot be added (book closed) or deducted (nothing due), or an empty text.
    static QString entryRefusal(bool deduct, Decimal balance, bool creditEnabled);
    // Why `amount` cannot be deducted (more than due) or added (past `limit`, when one counts).
    static QString amountRefusal(bool deduct, Decimal amount, Decimal balance, std::optional<Decimal> limit);
    // Refused while a debt is due.
    static QString closeRefusal(Decimal balance);
    static QString removeRefusal(Decimal balance);
    // The text of a book rule's refusal (removing the customer or closing the book when it owes).
    static QString refusalText(BookRules::Refusal refusal, bool removing);
    static QCoro::Task<bool> confirmRemove();

    // A write's failure as said to the user: `owesText` for the backend's refusal of a customer
    // who owes (the refusal closes books, removes customers and more: each says its own), else
    // friendlyError.
    static QString failureText(const std::exception_ptr &failure, const QString &owesText = {});

    // One write with the page busy: `setBusy(true)` first, `setBusy(false)` after unless the page
    // has gone; a failure is said through failureText.
    static QCoro::Task<> busyWrite(QPointer<QObject> page, std::function<void(bool)> setBusy,
                                   std::function<QCoro::Task<>()> write, QString owesText = {});
};
