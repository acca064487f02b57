/*
 * Builds the form that records a stock loss and turns its fields into one recordLoss call. The
 * constructor assembles the shared parts from MoneyFormDialog around a product button and a stack
 * of quantity fields. pickProduct opens a searchable sheet and passes the tapped product to
 * chooseProduct, which switches the stack to the field for its unit. save reads that visible
 * field, the marked reason and the date, refuses a missing product or a quantity that is not
 * positive, and leaves waiting for the write, reporting its failure and closing to runSave.
 */
#include "presentation/screens/shop/loss_form_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/input_sanitizer.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/lists/product_query.h"
#include "presentation/screens/shop/pos_rows_model.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr char16_t kInventory = 0xE1A1;
constexpr char16_t kSearch = 0xE8B6;

// The codes are what save passes to recordLoss, the labels just what the chips show. Order
// matters, since the constructor preselects the first entry, "damage". markChoice and save compare
// against "other" by name, so that code cannot be renamed here alone.
const MoneyFormDialog::Choice kReasons[] = {
    {"damage", Texts::lossDamage},
    {"expiry", Texts::lossExpiry},
    {"breakage", Texts::lossBreakage},
    {"theft", Texts::lossTheft},
    {"loss", Texts::lossMissing},
    {"inventory_error", Texts::lossInventoryError},
    {"internal_use", Texts::lossInternalUse},
    {"other", Texts::other},
};

KvTextField *makeQuantityField(const QString &label, const QString &suffix,
                               DecimalField::Kind kind, const QString &name)
{
    KvTextField::Options options = DecimalField::options({}, kind);
    if (!suffix.isEmpty()) {
        auto *unit = new QLabel(suffix);
        unit->setTextFormat(Qt::PlainText);
        unit->setStyleSheet(QStringLiteral("color: %1; padding: 0 8px;").arg(AppTheme::inkMuted().name()));
        options.suffix = unit;
    }
    auto *field = new KvTextField(label, options);
    field->setObjectName(name);
    return field;
}

QString interfaceLanguage()
{
    return AppLocalizations::current().localeName();
}

} // namespace

const QStringList &LossFormDialog::reasonCodes()
{
    static const QStringList codes = choiceCodes(kReasons);
    return codes;
}

QString LossFormDialog::reasonLabel(const QString &reason)
{
    return choiceLabel(kReasons, reason);
}

QList<ProductModel> LossFormDialog::sheetProducts(const QList<ProductModel> &products, const QString &search,
                                                  const QString &language)
{
    ProductQuery query;
    query.text = search;
    return query.apply(products, language);
}

LossFormDialog::LossFormDialog(ShopController &controller, QWidget *parent)
    : MoneyFormDialog(QStringLiteral("loss"), parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("lossForm"));
    // Its product picker lists the shop's products.
    controller.want(ShopList::Products);
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(Texts::recordLoss(l));

    // Scrolls when the column is too short for the whole form.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("formBody"));
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    m_productButton = new QPushButton;
    m_productButton->setObjectName(QStringLiteral("lossProduct"));
    m_productButton->setCursor(Qt::PointingHandCursor);
    m_productButton->setIcon(MaterialIcon::icon(kInventory, 18, AppTheme::ink(), AppTheme::inkFaint()));
    m_productButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                       " border-radius: 10px; padding: 8px 12px; %3 }")
            .arg(AppTheme::white().name(), AppTheme::outline().name(), AppStyle::font(TextSize::body)));
    connect(m_productButton, &QPushButton::clicked, this,
            [this] { kit::spawn(pickProduct(), "loss product"); });
    content->addWidget(m_productButton);

    const QString quantityLabel = Texts::damagedQuantity(l);
    // Three fields share one slot, and QStackedWidget shows the first one added, so the form opens
    // on the disabled field until chooseProduct switches the page.
    m_quantities = new QStackedWidget;
    m_noQuantity = makeQuantityField(quantityLabel, {}, DecimalField::Kind::decimal,
                                     QStringLiteral("lossQuantityNone"));
    m_noQuantity->setEnabled(false);
    m_kgQuantity =
        makeQuantityField(quantityLabel, Texts::kilogram(l), DecimalField::Kind::decimal,
                          QStringLiteral("lossQuantityKg"));
    m_unitQuantity = makeQuantityField(quantityLabel, Texts::unitWord(l), DecimalField::Kind::whole,
                                       QStringLiteral("lossQuantityUnit"));
    m_quantities->addWidget(m_noQuantity);
    m_quantities->addWidget(m_kgQuantity);
    m_quantities->addWidget(m_unitQuantity);
    m_quantities->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    content->addWidget(m_quantities);
    m_help = new QLabel;
    m_help->setTextFormat(Qt::PlainText);
    m_help->setObjectName(QStringLiteral("lossQuantityHelp"));
    m_help->setWordWrap(true);
    AppStyle::setText(m_help, TextSize::small, TextTone::inkFaint);
    content->addWidget(m_help);

    content->addWidget(caption(Texts::lossReason(l)));
    content->addWidget(choiceChips(kReasons, [this](const QString &code) { selectReason(code); }));
    content->addWidget(makeOtherField(Texts::specifyReason(l)));

    auto *dateBox = new QWidget;
    dateRow(dateBox)->addWidget(makeSpinner());
    content->addWidget(dateBox);

    content->addStretch(1);
    finish(column, card, body);

    // First values come last because they need the finished widgets: setDate writes to the date
    // button from dateRow, and selectReason reaches the free text field from makeOtherField
    // through markChoice. Both pointers are null before that.
    m_productButton->setText(Texts::chooseProduct(l));
    m_help->setText(Texts::chooseProductFirst(l));
    setDate(kit::Clock::current().now().date());
    selectReason(reasonCodes().first());
}

QCoro::Task<bool> LossFormDialog::open(ShopController &controller)
{
    // The coroutine resumes when the overlay closes: runSave closes it with true, the cancel
    // button with false, and an invalid answer also reads as false.
    const QVariant answer = co_await kit::Overlay::instance().dialog(new LossFormDialog(controller));
    co_return answer.toBool();
}

KvTextField *LossFormDialog::quantityField() const
{
    // Each page of the stack is a KvTextField, so the cast succeeds; save dereferences the result
    // without a test.
    return qobject_cast<KvTextField *>(m_quantities->currentWidget());
}

void LossFormDialog::chooseProduct(const ProductModel &product)
{
    const AppLocalizations &l = AppLocalizations::current();
    m_product = product;
    m_productButton->setText(product.localName(interfaceLanguage()));
    const bool byWeight = product.unitType() == QLatin1String("par_kg");
    // Both fields are emptied, so a number typed for the previous product, such as 2.5 kilograms,
    // is not carried over to the next one.
    m_kgQuantity->setText({});
    m_unitQuantity->setText({});
    m_quantities->setCurrentWidget(byWeight ? m_kgQuantity : m_unitQuantity);
    m_help->setText(byWeight ? Texts::quantityInKilos(l) : Texts::quantityInUnits(l));
}

void LossFormDialog::selectReason(const QString &code)
{
    m_reason = code;
    markChoice(code);
}

QCoro::Task<> LossFormDialog::pickProduct()
{
    const AppLocalizations &l = AppLocalizations::current();
    // The form can be destroyed while the sheet is open. The guard lives in the coroutine and
    // tells so after the wait, before any member is touched.
    const kit::Guard self(this);
    // A copy of the products as they are now, so a reload behind the open sheet does not shift the
    // rows. Without a controller the sheet opens empty.
    const QList<ProductModel> all = m_controller ? m_controller->products() : QList<ProductModel>();
    const QString language = interfaceLanguage();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("lossProductSheet"));
    AppStyle::setBox(card, BoxFill::white, 20, BoxBorder::none, BoxCorners::top);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("lossProductSearch"));
    SanitizingFormatter::install(search);
    search->setPlaceholderText(Texts::chooseProduct(l));
    search->addAction(MaterialIcon::icon(kSearch, 20, AppTheme::inkFaint(), AppTheme::inkFaint()),
                      QLineEdit::LeadingPosition);
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px;"
                                         " padding: 8px; font-size: %3px; }")
                              .arg(AppTheme::fieldFill().name())
                              .arg(AppTheme::fieldRadius)
                              .arg(AppStyle::px(TextSize::body)));
    column->addWidget(search);
    auto *model = new PosRowsModel(false);
    model->setIcon(MaterialIcon::icon(kInventory, 22, AppTheme::inkMuted(), AppTheme::inkFaint()));
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("lossProductList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setModel(model);
    // setModel does not take ownership, so the model is handed to the list and is deleted with it.
    model->setParent(list);
    column->addWidget(list, 1);
    // Shared by the row functions and this coroutine, which still needs the matches after the
    // sheet has closed.
    auto matches = std::make_shared<QList<ProductModel>>();
    auto fill = [model, matches, all, language, &l](const QString &text) {
        *matches = sheetProducts(all, text, language);
        // A row is identified by its position in matches, as text: the third match is "2". The
        // matches are replaced before the model gets its new count, so count and contents agree
        // when rows are drawn.
        model->setSource({int(matches->size()),
                          [matches](int i) { return QString::number(i); },
                          [matches, language, &l](int i) {
                              const ProductModel &p = matches->at(i);
                              return p.localName(language) + QLatin1Char('\n') + Texts::stock(l) +
                                     QStringLiteral(": ") + formatQty(p.unitType(), l, p.stock());
                          },
                          {}});
    };
    fill(QString());
    // The field's text as it is now: the cleaner may have changed it since this change was announced.
    connect(search, &QLineEdit::textChanged, list, [search, fill] { fill(search->text()); });
    connect(list, &QListView::clicked, list,
            [list](const QModelIndex &index) { kit::Overlay::close(list, index.data(Qt::UserRole)); });
    const QVariant chosen = co_await kit::Overlay::instance().bottomSheet(card);
    // An invalid answer means the sheet was closed without a choice, and the form keeps the
    // product it had.
    if (!self || !chosen.isValid())
        co_return;
    // The answer is a position in the last filtered list, not in all: with a search that leaves
    // two products, "1" means the second of those two. The bounds are tested before indexing.
    const qsizetype row = chosen.toString().toLongLong();
    if (row >= 0 && row < matches->size())
        chooseProduct(matches->at(row));
}

QCoro::Task<> LossFormDialog::save()
{
    // The session ended under the form: there is no shop left to write to.
    if (m_saving || !m_controller)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    // An unreadable number says so under its field, and is refused below as no number.
    quantityField()->validate();
    // The text is read by the rules of the field it came from: whole numbers for pieces, decimals
    // otherwise.
    const auto kind =
        quantityField() == m_unitQuantity ? DecimalField::Kind::whole : DecimalField::Kind::decimal;
    const Decimal quantity = DecimalField::value(quantityField()->text(), kind).value_or(Decimal());
    if (!m_product || quantity <= 0) {
        AppSnackbar::error(Texts::error(l));
        co_return;
    }
    // Under "other" the trimmed free text replaces the code, so " flood " is sent as "flood"; a
    // blank text keeps "other". reasonLabel returns such a text unchanged.
    QString reason = m_reason;
    if (reason == QLatin1String("other")) {
        const QString typed = otherField()->text().trimmed();
        if (!typed.isEmpty())
            reason = typed;
    }
    // The draft lists each value that recordLoss receives besides the key, so correcting the
    // quantity from 2 to 3 makes a different draft. A new argument to recordLoss belongs in this
    // list too.
    const QUuid key = m_requestKey.forDraft(
        QStringList{m_product->id(), reason, date().toString(Qt::ISODate), quantity.toString()});
    // The values are captured by copy because the write can outlast the form. The day is sent as
    // noon local time, which stays on the same date in UTC for offsets under twelve hours;
    // midnight at UTC+1 would become 23:00 of the day before.
    co_await runSave([controller = m_controller, product = *m_product, reason,
                      day = QDateTime(date(), QTime(12, 0)), quantity,
                      key] { return controller->recordLoss(product.id(), reason, day, quantity, key); });
}
