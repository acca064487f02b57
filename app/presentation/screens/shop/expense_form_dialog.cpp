/*
 * Builds the form for one expense and writes it through the shop controller. The constructor lays
 * out the fields and fills them from the stored expense, or with the first category and today's
 * date. Picking a receipt just remembers a local file and shows its thumbnail, and the upload
 * waits for the save. Saving reads and checks the fields, then hands the base class's runSave a
 * coroutine that uploads the picture first, since the write needs its address, and then adds or
 * updates the expense.
 */
#include "presentation/screens/shop/expense_form_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/units.h"
#include "data/models/row_changes.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include "korvani/picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kAttach = 0xE226;
// Side of both the picked and the stored receipt's thumbnail, so swapping one for the other does
// not move the row.
constexpr int kThumb = 40;

// The codes are what a save stores. After renaming one, expenses stored with the old code would
// open under "other" with that code as typed text. Moving another entry to the front changes a new
// expense's category.
const MoneyFormDialog::Choice kCategories[] = {
    {"rent", Texts::expenseRent},
    {"salaries", Texts::expenseSalaries},
    {"electricity", Texts::expenseElectricity},
    {"water", Texts::expenseWater},
    {"internet", Texts::expenseInternet},
    {"transport", Texts::expenseTransport},
    {"maintenance", Texts::expenseMaintenance},
    {"supplies", Texts::expenseSupplies},
    {"taxes", Texts::expenseTaxes},
    {"marketing", Texts::expenseMarketing},
    {"other", Texts::other},
};

} // namespace

const QStringList &ExpenseFormDialog::categoryKeys()
{
    // Built on the first call and kept, so the returned reference stays valid while the dialogs
    // use it.
    static const QStringList keys = choiceCodes(kCategories);
    return keys;
}

QString ExpenseFormDialog::categoryLabel(const std::optional<QString> &category)
{
    // The dereference is reached only for a text that is not empty, so the optional holds a value
    // there.
    return choiceLabel(kCategories,
                       category.value_or(QString()).isEmpty() ? QStringLiteral("other") : *category);
}

// The initializer list moves existing into m_existing, so the body must read the member and not
// the parameter.
ExpenseFormDialog::ExpenseFormDialog(Session &session, std::optional<ExpenseModel> existing, QWidget *parent)
    : MoneyFormDialog(QStringLiteral("expense"), parent), m_session(&session), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("expenseForm"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(m_existing ? Texts::edit(l) : Texts::addExpense(l));

    // Read before the widgets exist, and kept in a local until makeOtherField has created the
    // field it goes into.
    const QString otherText = readStoredCategory();

    // Scrolls when the column is too short for the whole form.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("formBody"));
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->addWidget(caption(Texts::category(l)));
    content->addWidget(choiceChips(kCategories, [this](const QString &key) { selectCategory(key); }));
    makeOtherField(Texts::specifyCategory(l));
    otherField()->setText(otherText);
    content->addWidget(otherField());

    m_name = new KvTextField(Texts::expenseName(l));
    m_name->setObjectName(QStringLiteral("expenseName"));
    content->addWidget(m_name);

    KvTextField::Options amountOptions;
    amountOptions.keyboardType = KvKeyboardType::number;
    amountOptions.inputFormatters = {DecimalField::characters()};
    amountOptions.validator = [](const QString &text) { return DecimalField::problem(text); };
    m_amount = new KvTextField(Texts::amount(l), amountOptions);
    m_amount->setObjectName(QStringLiteral("expenseAmount"));
    content->addWidget(m_amount);

    auto *dateBox = new QWidget;
    dateRow(dateBox);
    // A push button draws its icon on the leading side of its layout direction, so the reversed
    // direction puts an icon after the text. The direction is read once, while the form is built.
    dateButton()->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight
                                                                          : Qt::RightToLeft);
    content->addWidget(dateBox);

    KvTextField::Options descriptionOptions;
    descriptionOptions.maxLength = 1000;
    m_description = new KvTextField(Texts::descriptionOptional(l), descriptionOptions);
    m_description->setObjectName(QStringLiteral("expenseDescription"));
    content->addWidget(m_description);

    content->addWidget(buildReceiptRow(l));

    // Takes the spare height, so that the fields stay together at the top of a tall dialog.
    content->addStretch(1);
    finish(column, card, body);

    if (m_existing) {
        m_name->setText(m_existing->name());
        // The amount as stored: rounding it here would change it on a save that never touched it.
        m_amount->setText(trimNum(m_existing->amount()));
        m_description->setText(m_existing->description().value_or(QString()));
    }
    // The time of day is dropped, since the form works with whole days.
    setDate(m_existing ? m_existing->expenseDate().date() : kit::Clock::current().now().date());
    // m_category is already set by readStoredCategory. This call is here for markChoice, so that
    // the chips agree with it, and so it comes after they are built.
    selectCategory(m_category);
}

// A stored text outside the keys was typed under "other"; no category at all opens there too,
// with nothing typed.
QString ExpenseFormDialog::readStoredCategory()
{
    QString otherText;
    // Stands for a new expense. With a stored one, both branches below replace it.
    m_category = categoryKeys().first();
    if (m_existing) {
        const QString stored = m_existing->category().value_or(QString());
        // Stored "rent" selects that chip and returns an empty text, while stored "Gifts" selects
        // "other" and returns "Gifts" for its field. The comparison is exact, so "Rent" would
        // count as typed text.
        if (categoryKeys().contains(stored)) {
            m_category = stored;
        } else {
            m_category = QStringLiteral("other");
            otherText = stored;
        }
    }
    return otherText;
}

// The attach button, the picked or stored receipt's thumbnail and the upload spinner.
QWidget *ExpenseFormDialog::buildReceiptRow(const AppLocalizations &l)
{
    auto *receiptBox = new QWidget;
    auto *receiptRow = new QHBoxLayout(receiptBox);
    receiptRow->setContentsMargins(0, 0, 0, 0);
    m_receiptButton = new QPushButton(Texts::attachReceipt(l));
    m_receiptButton->setObjectName(QStringLiteral("expenseReceipt"));
    m_receiptButton->setCursor(Qt::PointingHandCursor);
    m_receiptButton->setIcon(MaterialIcon::icon(kAttach, 18, AppTheme::ink(), AppTheme::inkFaint()));
    m_receiptButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                       " border-radius: 10px; padding: 6px 12px; %3 }")
            .arg(AppTheme::white().name(), AppTheme::outline().name(), AppStyle::font(TextSize::note)));
    // The click handler cannot await the picker, so the coroutine is spawned under a name and runs
    // on by itself.
    connect(m_receiptButton, &QPushButton::clicked, this,
            [this] { kit::spawn(pickReceipt(), "expense receipt"); });
    receiptRow->addWidget(m_receiptButton);
    // Stays hidden until showThumb has a picked file to draw.
    m_thumb = new QLabel;
    m_thumb->setTextFormat(Qt::PlainText);
    m_thumb->setObjectName(QStringLiteral("expenseReceiptThumb"));
    m_thumb->setFixedSize(kThumb, kThumb);
    m_thumb->hide();
    receiptRow->addWidget(m_thumb);
    const QString receiptUrl = m_existing ? m_existing->receiptUrl().value_or(QString()) : QString();
    // Without a stored receipt m_remoteThumb stays null, which is why showThumb tests it before
    // hiding it.
    if (!receiptUrl.isEmpty()) {
        auto *remote = new NetworkImage;
        remote->setObjectName(QStringLiteral("expenseReceiptRemote"));
        remote->setFixedSize(kThumb, kThumb);
        remote->setCornerRadius(8);
        remote->setUrl(receiptUrl);
        m_remoteThumb = remote;
        receiptRow->addWidget(remote);
    }
    receiptRow->addStretch(1);
    receiptRow->addWidget(makeSpinner());
    return receiptBox;
}

QCoro::Task<bool> ExpenseFormDialog::open(Session &session, std::optional<ExpenseModel> existing)
{
    // A dialog that ends without an answer gives an invalid QVariant, which toBool() reads as
    // false, the same as not saved.
    const QVariant answer =
        co_await kit::Overlay::instance().dialog(new ExpenseFormDialog(session, std::move(existing)));
    co_return answer.toBool();
}

// Used by the chips and by the constructor, so the stored key and the marked chip change together.
// The key is not checked against categoryKeys().
void ExpenseFormDialog::selectCategory(const QString &key)
{
    m_category = key;
    markChoice(key);
}

QCoro::Task<> ExpenseFormDialog::pickReceipt()
{
    // Must be made before the wait: the form can be closed while the picker is open, and members
    // may be touched afterwards only if the guard still holds.
    const kit::Guard self(this);
    std::optional<QString> file;
    try {
        file = co_await Session::pickImage(m_session, false);
    } catch (const std::exception &) {
        // A refused file (type, empty, too large) leaves the choice as it was.
        co_return;
    }
    // No file means nothing was chosen, and an earlier pick is kept.
    if (!self || !file)
        co_return;
    m_receiptFile = file;
    showThumb();
}

// Needs m_receiptFile to be set, as it is dereferenced without a test. A stored receipt's picture
// is hidden, but its address in m_existing is untouched.
void ExpenseFormDialog::showThumb()
{
    // The picture is scaled to cover the square and then cut from its top left corner. One of 800
    // x 400 becomes 80 x 40, and the copy keeps the left 40 columns.
    const QImage thumb =
        picture::scaled(picture::read(*m_receiptFile), QSize(kThumb, kThumb), Qt::KeepAspectRatioByExpanding);
    m_thumb->setPixmap(QPixmap::fromImage(thumb.copy(0, 0, kThumb, kThumb)));
    m_thumb->show();
    if (m_remoteThumb)
        m_remoteThumb->hide();
}

QCoro::Task<> ExpenseFormDialog::save()
{
    if (m_saving)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    const QString name = m_name->text().trimmed();
    // An unreadable number says so under its field, and is refused below as no number.
    m_amount->validate();
    const Decimal amount = DecimalField::value(m_amount->text()).value_or(Decimal());
    // Refuses a name of spaces alone and an amount of 0 or less. An empty description is allowed.
    if (name.isEmpty() || amount <= 0) {
        AppSnackbar::error(Texts::error(l));
        co_return;
    }
    // With the "other" chip the typed text takes the key's place: "  Gifts " is stored as "Gifts",
    // which readStoredCategory later puts back into the field.
    QString category = m_category;
    if (category == QLatin1String("other")) {
        // A null text is stored as no category.
        const QString typed = otherField()->text().trimmed();
        // Trimming can leave a text that is empty but not null, and the update below tests
        // isNull(), so an empty one is replaced by a null one.
        category = typed.isEmpty() ? QString() : typed;
    }
    const QString description = m_description->text().trimmed();
    // The picture is uploaded again on each try, so its file (not its address) is the draft's.
    const QUuid key =
        m_requestKey.forDraft(QStringList{name, amount.toString(), category, description,
                                          date().toString(Qt::ISODate), m_receiptFile.value_or(QString())});
    // The texts, the amount and the key are captured as copies, so typing during the save does not
    // alter them. The session is captured apart from the dialog, so reaching it does not go
    // through a member.
    co_await runSave(
        [this, session = m_session, name, amount, category, description, key]() -> QCoro::Task<> {
            const kit::Guard self(this);
            // Without a new picture the stored address is written back unchanged. A new expense
            // without one gets no address.
            std::optional<QString> receiptUrl = m_existing ? m_existing->receiptUrl() : std::nullopt;
            if (m_receiptFile) {
                const ShopController &shop = *Session::of(session).shop();
                const QString shopId = shop.shop() ? shop.shop()->id() : QString();
                // An exception here leaves the coroutine before the write, so no expense is stored
                // without the picture that was picked for it.
                receiptUrl = co_await Session::of(session).uploadExpenseReceipt(*m_receiptFile, shopId);
            }
            // The upload may outlast the form. What follows reads date() and m_existing from it,
            // so a form closed by then ends here with nothing written.
            if (!self)
                co_return;
            ShopController *controller = Session::of(session).shop();
            // Adding takes a date with a time, so the chosen day becomes its midnight in local
            // time. The update takes the plain day.
            const QDateTime day(date(), QTime(0, 0));
            // The designated initializers must keep the order in which ExpenseChanges declares its
            // members. The name, amount, day and description are passed whether or not they were
            // edited.
            if (m_existing) {
                co_await controller->updateExpense(
                    m_existing->id(),
                    ExpenseChanges{.name = name,
                                   .amount = amount,
                                   .expenseDate = date(),
                                   .description = description,
                                   .category = category.isNull() ? std::nullopt : std::optional(category),
                                   .receiptUrl = receiptUrl});
            } else {
                // The request key goes with an addition alone, where a repeated try could
                // otherwise create a second expense. An update names its expense by id.
                co_await controller->addExpense(amount, category, day, description, name, receiptUrl, key);
            }
        });
}
