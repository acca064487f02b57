/*
 * Supplies the pieces for showing and editing a customer's debt book: styled labels, cards, fields
 * and buttons, the wording of refusals, and the frame around a write. Widgets are handed out
 * without a parent, so the caller must place them in a layout or widget that then owns them.
 * Checks work in two steps: BookRules returns a refusal code, then refusalText turns it into a
 * localized message, where an empty string means no refusal. Failures of the write itself go
 * through busyWrite to failureText and appear in a snackbar.
 */
#include "presentation/screens/shop/customer_book_parts.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/text_input_formatter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kAdd = 0xE145;
constexpr char16_t kRemove = 0xE15B;
constexpr char16_t kPersonRemove = 0xEF66;

// A stack that takes its size from the current page alone. A plain QStackedWidget asks for room
// for its largest page, so with pages 40 and 300 pixels high the short one would also be given
// 300.
class FittedStack : public QStackedWidget
{
public:
    FittedStack()
    {
        // Layouts cache the size hints they have asked for, so a page change must tell the parent
        // layout to ask again.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return currentWidget() ? currentWidget()->minimumSizeHint() : QSize();
    }
    bool hasHeightForWidth() const override
    {
        return currentWidget() && currentWidget()->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        return currentWidget() ? currentWidget()->heightForWidth(width) : -1;
    }
};

} // namespace

QLabel *CustomerBookParts::text(const QString &value, int size, int weight, const QColor &color,
                                const QString &name)
{
    auto *label = new QLabel(value);
    label->setObjectName(name);
    // Values are shown as plain text, so markup characters in a customer's name appear as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
            .arg(color.name())
            .arg(size)
            .arg(weight));
    return label;
}

QLabel *CustomerBookParts::text(const QString &value, TextSize size, TextWeight weight, const QColor &color,
                                const QString &name)
{
    return text(value, AppStyle::px(size), static_cast<int>(weight), color, name);
}

QPushButton *CustomerBookParts::outlined(const QString &label, const QString &name, const QColor &color,
                                         bool padded)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    // The second placeholder colours both text and border, the third does so while disabled. The
    // last one adds side padding on request and is otherwise replaced by nothing.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %2;"
                                         " border-radius: 12px; %4%5 }"
                                         "QPushButton:disabled { color: %3; border-color: %3; }")
                              .arg(AppTheme::white().name(), color.name(), AppTheme::outline().name(),
                                   AppStyle::font(TextSize::body, TextWeight::medium),
                                   padded ? QStringLiteral(" padding: 0 8px;") : QString()));
    return button;
}

QString CustomerBookParts::expiryText(const std::optional<QDate> &expiry)
{
    return expiry ? Fmt::day(*expiry) : Texts::chooseADate(AppLocalizations::current());
}

QString CustomerBookParts::bookStateText(bool enabled)
{
    const AppLocalizations &l = AppLocalizations::current();
    return Texts::debtBook(l) + QStringLiteral(" — ") + (enabled ? Texts::enabled(l) : Texts::disabled(l));
}

QString CustomerBookParts::headingStyle(const QColor &color)
{
    return AppStyle::text(TextSize::body, TextWeight::bold, color);
}

// The style is bound to the object name, so it paints this frame and not its children. The name
// must therefore be a valid style sheet id, and renaming the frame later would leave the rule
// without a match.
QFrame *CustomerBookParts::card(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                             .arg(name, AppTheme::white().name())
                             .arg(AppTheme::cardRadius));
    return frame;
}

CustomerBookParts::CustomerCard CustomerBookParts::customerCard(const QString &name, QWidget *avatar,
                                                                QVBoxLayout *who, bool singleLines,
                                                                const QString &balanceName)
{
    const AppLocalizations &l = AppLocalizations::current();
    CustomerCard parts;
    parts.frame = card(name);
    auto *row = new QHBoxLayout(parts.frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(avatar, 0, Qt::AlignTop);
    row->addLayout(who, 1);
    // One line each: wrapped labels would let the card claim heights the panel below needs.
    if (singleLines) {
        // Adding the layout above has already made its labels children of the frame, which is why
        // findChildren reaches them. The balance and its caption are created further down and keep
        // their wrapping.
        for (QLabel *label : parts.frame->findChildren<QLabel *>())
            label->setWordWrap(false);
    }
    auto *money = new QVBoxLayout;
    money->setSpacing(2);
    parts.balance = text(QString(), TextSize::heading, TextWeight::heavy, AppTheme::success(), balanceName);
    parts.balance->setAlignment(Qt::AlignCenter);
    money->addWidget(parts.balance);
    auto *caption =
        text(Texts::currentBalance(l), TextSize::caption, TextWeight::regular, AppTheme::inkFaint());
    caption->setAlignment(Qt::AlignCenter);
    money->addWidget(caption);
    money->addStretch(1);
    row->addLayout(money);
    return parts;
}

// A known balance, even zero, is shown as an amount; with none known, the label shows an ellipsis
// during a reading and the unknown-balance text otherwise. The balance takes precedence over the
// reading flag, so reading again does not blank an amount already known.
void CustomerBookParts::showBalance(QLabel *label, std::optional<Decimal> balance, bool reading)
{
    QColor color = AppTheme::inkFaint();
    if (balance) {
        label->setText(Fmt::wholeMoney(*balance));
        color = BookRules::owes(*balance) ? AppTheme::error() : AppTheme::success();
    } else {
        label->setText(reading ? QStringLiteral("…") : Texts::balanceUnknown(AppLocalizations::current()));
    }
    // This replaces the label's whole style sheet, so the font has to be given again along with
    // the colour.
    label->setStyleSheet(QStringLiteral("color: %1; %2")
                             .arg(color.name(), AppStyle::font(TextSize::heading, TextWeight::heavy)));
}

// Returns the column to fill and hands the new frame back through panel, which must not be null.
QVBoxLayout *CustomerBookParts::bookPanel(const QString &name, QFrame **panel)
{
    *panel = card(name);
    auto *column = new QVBoxLayout(*panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    return column;
}

CustomerBookParts::BookFields
CustomerBookParts::bookFields(const QString &limitName, const QString &expiryName,
                              std::function<void(const QString &)> onLimitChanged)
{
    const AppLocalizations &l = AppLocalizations::current();
    BookFields parts;
    parts.row = new QHBoxLayout;
    parts.row->setSpacing(8);
    KvTextField::Options limit = DecimalField::options();
    limit.textDirection = Qt::LeftToRight;
    limit.onChanged = std::move(onLimitChanged);
    parts.limit = new KvTextField(Texts::creditLimit(l), limit);
    parts.limit->setObjectName(limitName);
    parts.row->addWidget(parts.limit, 1);
    auto *expiryColumn = new QVBoxLayout;
    expiryColumn->setSpacing(6);
    expiryColumn->addWidget(
        text(Texts::creditExpiryDate(l), TextSize::label, TextWeight::medium, AppTheme::ink()));
    parts.expiry = new QPushButton;
    parts.expiry->setObjectName(expiryName);
    parts.expiry->setCursor(Qt::PointingHandCursor);
    parts.expiry->setMinimumHeight(44);
    parts.expiry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px;"
                       " color: %3; font-size: %4px; }")
            .arg(AppTheme::fieldFill().name())
            .arg(AppTheme::fieldRadius)
            .arg(AppTheme::ink().name())
            .arg(AppStyle::px(TextSize::body)));
    expiryColumn->addWidget(parts.expiry);
    parts.row->addLayout(expiryColumn, 1);
    return parts;
}

// Text that yields no number becomes a default Decimal, so the result can go straight to
// validateBook with no separate case for an empty field.
Decimal CustomerBookParts::typedLimit(const KvTextField *field)
{
    return DecimalField::value(field->text()).value_or(Decimal());
}

CustomerBookParts::BookActions CustomerBookParts::bookActions(const QString &prefix)
{
    const AppLocalizations &l = AppLocalizations::current();
    BookActions parts;
    parts.row = new QHBoxLayout;
    parts.row->setSpacing(8);
    parts.addDebt = new SmallButton(Texts::addDebt(l), kAdd, false);
    parts.deduct = new SmallButton(Texts::deductDebt(l), kRemove, false);
    parts.remove = new SmallButton(Texts::removeCustomer(l), kPersonRemove, true);
    // The prefix keeps the names apart where several sets of buttons exist: a prefix of offline
    // gives offlineAddDebt, offlineDeduct and offlineRemove.
    parts.addDebt->setObjectName(prefix + QStringLiteral("AddDebt"));
    parts.deduct->setObjectName(prefix + QStringLiteral("Deduct"));
    parts.remove->setObjectName(prefix + QStringLiteral("Remove"));
    for (SmallButton *button : {parts.addDebt, parts.deduct, parts.remove})
        parts.row->addWidget(button, 1);
    return parts;
}

QStackedWidget *CustomerBookParts::fittedStack()
{
    return new FittedStack;
}

QLabel *CustomerBookParts::historyTitle()
{
    return text(Texts::customerLog(AppLocalizations::current()), TextSize::lead, TextWeight::bold,
                AppTheme::ink());
}

QWidget *CustomerBookParts::spinnerPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new ProgressSpinner(32, 3, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    return page;
}

QLabel *CustomerBookParts::emptyHistory(const QString &name)
{
    QLabel *label = text(Texts::noDebts(AppLocalizations::current()), TextSize::label, TextWeight::regular,
                         AppTheme::inkFaint(), name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString CustomerBookParts::successText()
{
    return Texts::success(AppLocalizations::current());
}

// Judges limit and expiry in one call and yields a single message, so if both are wrong only one
// is named at a time.
QString CustomerBookParts::validateBook(Decimal limit, const std::optional<QDate> &expiry)
{
    return refusalText(BookRules::bookTerms(limit, expiry, CustomerDialogs::tomorrow()), false);
}

// Needs no amount, so it can be asked before the user is prompted for one; amountRefusal does the
// check that depends on the amount.
QString CustomerBookParts::entryRefusal(bool deduct, Decimal balance, bool creditEnabled)
{
    return refusalText(BookRules::entry(deduct, balance, creditEnabled), false);
}

QString CustomerBookParts::amountRefusal(bool deduct, Decimal amount, Decimal balance,
                                         std::optional<Decimal> limit)
{
    return refusalText(BookRules::amount(deduct, amount, balance, limit), false);
}

QString CustomerBookParts::closeRefusal(Decimal balance)
{
    return refusalText(BookRules::close(balance), false);
}

// Removing a customer follows the same rule as closing the book; the true flag only selects other
// wording for a debt still owed.
QString CustomerBookParts::removeRefusal(Decimal balance)
{
    return refusalText(BookRules::close(balance), true);
}

QString CustomerBookParts::refusalText(BookRules::Refusal refusal, bool removing)
{
    const AppLocalizations &l = AppLocalizations::current();
    switch (refusal) {
    case BookRules::Refusal::None:
        return {};
    case BookRules::Refusal::NoLimit:
        return Texts::enterValidDebtCeiling(l);
    case BookRules::Refusal::NoExpiry:
        return Texts::chooseExpiryDate(l);
    case BookRules::Refusal::NothingDue:
        return Texts::noDebtToDeduct(l);
    case BookRules::Refusal::AboveDue:
        return Texts::amountExceedsDebt(l);
    case BookRules::Refusal::BookClosed:
        return Texts::enableBookFirst(l);
    case BookRules::Refusal::AboveLimit:
        return Texts::creditLimitExceeded(l);
    case BookRules::Refusal::StillOwes:
        return removing ? Texts::cannotRemoveIndebtedCustomer(l) : Texts::cannotCloseBookWithDebt(l);
    }
    // Reached only by a value without a case above. It gives the same empty text as None, so a new
    // refusal code needs its own case or it would pass as no refusal.
    return {};
}

QCoro::Task<bool> CustomerBookParts::confirmRemove()
{
    const AppLocalizations &l = AppLocalizations::current();
    co_return co_await CustomerDialogs::confirm(Texts::removeCustomer(l), Texts::removeCustomerConfirm(l),
                                                Texts::deleteAction(l), true);
}

// The code tested here is the one refusalOf reads from the exception, not a BookRules::Refusal. An
// empty owesText skips the test, so a caller without its own wording for a debt gets the general
// message.
QString CustomerBookParts::failureText(const std::exception_ptr &failure, const QString &owesText)
{
    if (!owesText.isEmpty() && refusalOf(failure) == Refusal::HasDebt)
        return owesText;
    return friendlyError(failure);
}

// Parameters are taken by value because the coroutine can outlive the caller's scope once write
// suspends; holding write here also keeps its captures alive until the awaited task ends. A
// failure of the write ends as a snackbar and is not passed on, so an awaiting caller cannot tell
// it from success.
QCoro::Task<> CustomerBookParts::busyWrite(QPointer<QObject> page, std::function<void(bool)> setBusy,
                                           std::function<QCoro::Task<>()> write, QString owesText)
{
    setBusy(true);
    try {
        co_await write();
    } catch (...) {
        // The page may have been destroyed during the wait, and then the failure is dropped
        // without a message.
        if (page)
            AppSnackbar::error(failureText(std::current_exception(), owesText));
    }
    // setBusy may reach into the page's widgets, so it must not run once the page is gone. On a
    // living page the busy state is lifted after success and failure alike.
    if (!page)
        co_return;
    setBusy(false);
}
