// The point of sale's two pickers: offline customers and the shop's products. Rows are drawn from
// the matches when shown, never built one by one, so a shop with thousands opens the sheet at once.
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "presentation/lists/people_query.h"
#include "presentation/lists/product_query.h"
#include "presentation/screens/shop/shop_sell_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/input_sanitizer.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/pos_rows_model.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/guard.h"
#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the shop pick a person or tick products in a bottom sheet with a search field. The
// controller's lists are filtered into a shared list of matches, and the row model draws from that
// list on demand. Typing, or a change in the live lists, runs the sheet's fill step again, which
// replaces the matches, resets the model's source and fits the height. Closing the sheet hands
// back ids, not rows. The pickers look those ids up again in the live lists before they change the
// sale, and they first check that the screen and the controller still exist.
constexpr char16_t kSearch = 0xE8B6;
constexpr char16_t kPerson = 0xE7FD;
// The least height of a row, also used for sizing when there is no row to measure.
constexpr int kRowHeight = 52;

QString language()
{
    return AppLocalizations::current().localeName();
}

QListView *makeList(const QString &name, PosRowsModel *model)
{
    auto *list = new QListView;
    list->setObjectName(name);
    // The list owns the model, so the model and the functions it holds go when the list does.
    model->setParent(list);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses that height for the rest, which keeps thousands of rows
    // cheap but holds only while the rows are equally tall.
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(22, 22));
    list->setStyleSheet(
        QStringLiteral("QListView { background: %1; %3 }"
                       "QListView::item { padding: 6px 4px; border-bottom: 1px solid %2; }")
            .arg(AppTheme::white().name(), AppTheme::surface().name(), AppStyle::font(TextSize::body)));
    // Rows of one height, that of a two-line row: a name without its phone line keeps the height
    // of the rows that have one.
    list->ensurePolished();
    // A sample two-line row is put in just to be measured, after polishing so that the style's
    // font and padding count. The larger of its height and kRowHeight is fixed, so 47 becomes 52
    // and 60 stays 60, and then the sample is removed.
    model->setSource({1, [](int) { return QString(); },
                      [](int) { return QStringLiteral("A\n1"); }, {}});
    model->setRowHeight(std::max(list->sizeHintForRow(0), kRowHeight));
    model->setSource({});
    return list;
}

// As tall as the rows need, within the sheet's own limit.
void fitHeight(QListView *list, int rows)
{
    const int row = rows > 0 ? list->sizeHintForRow(0) : kRowHeight;
    // Between one and twelve rows are counted. With rows of 52 and no frame, 3 rows give 156, 40
    // rows give 624, and an empty list still gets 52.
    list->setMinimumHeight(std::clamp(rows, 1, 12) * row + 2 * list->frameWidth());
}

} // namespace

// The buyer sheets list people by name, the product sheet products by their name in the language
// shown; the filters are the ones every list of such rows uses.
QList<OfflineCustomerModel> ShopSellScreen::_offlineMatches(const QString &query) const
{
    // The pointer turns null once the controller is destroyed. The three match methods then return
    // nothing, so a sheet still open shows no rows instead of reading a dead list.
    if (!m_ctrl)
        return {};
    return PeopleQuery{query, PeopleQuery::Order::ByName}.offline(m_ctrl->offlineCustomers());
}

QList<ShopCustomerModel> ShopSellScreen::_clientMatches(const QString &query) const
{
    if (!m_ctrl)
        return {};
    return PeopleQuery{query, PeopleQuery::Order::ByName}.clients(m_ctrl->clients());
}

QList<ProductModel> ShopSellScreen::_productMatches(const QString &query) const
{
    if (!m_ctrl)
        return {};
    // Only the search text is set; the query's other fields keep their defaults.
    ProductQuery products;
    products.text = query;
    return products.apply(m_ctrl->products(), language());
}

QWidget *ShopSellScreen::sheet(const QString &title, const QString &hint, QWidget *list, QWidget *footer)
{
    auto *card = new QFrame;
    // Styled by a property: each sheet names its card for itself.
    card->setProperty("posSheet", true);
    card->setStyleSheet(
        QStringLiteral("QFrame[posSheet=\"true\"] { background: %1; border-top-left-radius: 20px;"
                       " border-top-right-radius: 20px; }")
            .arg(AppTheme::white().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *heading = new QLabel(title);
    AppStyle::setText(heading, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    column->addWidget(heading);
    auto *search = new QLineEdit;
    // The callers find the field by this name and use the result without a null check, so a change
    // here must be made in pickPerson and _browseProducts too.
    search->setObjectName(QStringLiteral("posSheetSearch"));
    SanitizingFormatter::install(search);
    search->setPlaceholderText(hint);
    search->addAction(MaterialIcon::icon(kSearch, 20, AppTheme::inkFaint(), AppTheme::inkFaint()),
                      QLineEdit::LeadingPosition);
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px;"
                                         " padding: 8px; font-size: %3px; }")
                              .arg(AppTheme::fieldFill().name())
                              .arg(AppTheme::fieldRadius)
                              .arg(AppStyle::px(TextSize::body)));
    column->addWidget(search);
    // The list takes the spare height, so the heading, the search field and the footer keep
    // theirs.
    column->addWidget(list, 1);
    // The footer may be null: the people sheets close on a click and have none, while the product
    // sheet passes its add button.
    if (footer)
        column->addWidget(footer);
    return card;
}

// Gives the id of the person clicked, or an empty string when the sheet is dismissed or the screen
// has gone. The arguments are taken by value so that they live in the coroutine through the wait,
// and the name is the prefix of the object names of the list, the empty label and the card.
QCoro::Task<QString> ShopSellScreen::pickPerson(QString title, QString name, PeopleRows rows)
{
    const AppLocalizations &l = AppLocalizations::current();
    const kit::Guard self(this);
    auto *model = new PosRowsModel(false);
    model->setIcon(MaterialIcon::icon(kPerson, 22, AppTheme::inkMuted(), AppTheme::inkFaint()));
    auto *list = makeList(name + QStringLiteral("List"), model);
    // Shared between the fill step and the functions given to the model, so the rows stay readable
    // for as long as either of them is held.
    auto matches = std::make_shared<QList<PersonRow>>();
    auto *empty = new QLabel(Texts::noResults(l));
    empty->setObjectName(name + QStringLiteral("Empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(
        AppStyle::text(TextSize::body, AppTheme::inkFaint()) + QStringLiteral(" padding: 24px;"));
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(list, 1);
    bodyColumn->addWidget(empty);
    QWidget *card = sheet(title, Texts::search(l), body);
    card->setObjectName(name + QStringLiteral("Sheet"));
    auto fill = [self, list, empty, model, matches, rows](const QString &query) {
        if (!self)
            return;
        *matches = rows(query);
        // The source is reset straight after the matches are replaced, because the model keeps its
        // own row count. If 10 matches shrank to 2 and the old count stayed, drawing row 9 would
        // read past the end.
        model->setSource({int(matches->size()),
                          [matches](int i) { return matches->at(i).id; },
                          [matches](int i) {
                              // A person without a phone gives a single line, which still fills
                              // the two-line height fixed in makeList.
                              const PersonRow &row = matches->at(i);
                              // A right-to-left list would write "+222..." as "...222+".
                              return row.phone.isEmpty()
                                         ? Bidi::isolate(row.name)
                                         : Bidi::isolate(row.name) + QLatin1Char('\n') + Bidi::ltr(row.phone);
                          },
                          {}});
        // Exactly one of the list and the "no results" label shows.
        list->setVisible(!matches->isEmpty());
        empty->setVisible(matches->isEmpty());
        fitHeight(list, int(matches->size()));
    };
    fill(QString());
    auto *search = card->findChild<QLineEdit *>(QStringLiteral("posSheetSearch"));
    // The field's text as it is now: the cleaner may have changed it since this change was announced.
    connect(search, &QLineEdit::textChanged, list, [search, fill] { fill(search->text()); });
    // The people are read as the screen opens and kept live: an open sheet follows them.
    if (m_ctrl) {
        // A change in the people is filtered with the text now in the field, so a search under way
        // is kept.
        m_ctrl->clients.subscribe(list, [search, fill] { fill(search->text()); });
        m_ctrl->offlineCustomers.subscribe(list, [search, fill] { fill(search->text()); });
    }
    // The value passed to close is what the co_await below receives, here the id held in the row's
    // user role.
    connect(list, &QListView::clicked, list,
            [list](const QModelIndex &index) { kit::Overlay::close(list, index.data(Qt::UserRole)); });
    const QVariant chosen = co_await kit::Overlay::instance().bottomSheet(card);
    // A sheet closed without a choice yields an invalid value, which the callers see as an empty
    // id.
    if (!self || !chosen.isValid())
        co_return QString();
    co_return chosen.toString();
}

QCoro::Task<> ShopSellScreen::_pickOfflineCustomer()
{
    const kit::Guard self(this);
    const QString id = co_await pickPerson(
        Texts::offlineCustomers(AppLocalizations::current()), QStringLiteral("posOffline"),
        [self](const QString &query) {
            QList<PersonRow> rows;
            if (self) {
                for (const OfflineCustomerModel &c : self->_offlineMatches(query))
                    rows.append({c.id(), c.name(), c.phone().value_or(QString())});
            }
            return rows;
        });
    // The guard is tested before m_ctrl, because m_ctrl is itself a member of a screen that may
    // have been deleted during the wait.
    if (!self || !m_ctrl || id.isEmpty())
        co_return;
    // The id is looked up in the list as it is now, so the sale gets the customer's present data.
    // If the id is no longer there, the loop ends and the buyer stays as it was.
    for (const OfflineCustomerModel &customer : m_ctrl->offlineCustomers()) {
        if (customer.id() == id) {
            _chooseOffline(customer);
            // Returning at once also means the loop does not step on through a list that the
            // choice may have caused to change.
            co_return;
        }
    }
}

QCoro::Task<> ShopSellScreen::_pickAppClient()
{
    const kit::Guard self(this);
    const QString id = co_await pickPerson(
        Texts::appCustomers(AppLocalizations::current()), QStringLiteral("posClient"),
        [self](const QString &query) {
            QList<PersonRow> rows;
            if (self) {
                // Name and phone are optional for an app client. A missing name leaves the first
                // line empty, and a missing phone leaves the second line out.
                for (const ShopCustomerModel &c : self->_clientMatches(query))
                    rows.append({c.customerId(), c.name().value_or(QString()), c.phone().value_or(QString())});
            }
            return rows;
        });
    if (!self || !m_ctrl || id.isEmpty())
        co_return;
    // The client as the list holds it now: one who left meanwhile is no longer offered.
    for (const ShopCustomerModel &client : m_ctrl->clients()) {
        if (client.customerId() == id) {
            _chooseClient(client);
            co_return;
        }
    }
}

QCoro::Task<> ShopSellScreen::_browseProducts()
{
    const AppLocalizations &l = AppLocalizations::current();
    const kit::Guard self(this);
    // Rows here are ticked rather than clicked to close, so several products can be added in one
    // visit.
    auto *model = new PosRowsModel(true);
    model->setFaintColor(AppTheme::inkFaint());
    auto *list = makeList(QStringLiteral("posProductList"), model);
    auto matches = std::make_shared<QList<ProductModel>>();
    const QString addLabel = Texts::addSelection(l);
    auto *add = new QPushButton;
    add->setObjectName(QStringLiteral("posAddSelection"));
    add->setMinimumHeight(48);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " %6 }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(AppTheme::accentButton().name(), AppTheme::white().name())
            .arg(AppTheme::buttonRadius)
            .arg(AppTheme::outline().name(), AppTheme::inkFaint().name(),
                 AppStyle::font(TextSize::label, TextWeight::bold)));
    // Three ticked rows put "(3)" after the label; with none it reads "(0)" and the button is
    // disabled.
    auto label = [add, addLabel, model] {
        add->setText(addLabel + QStringLiteral(" (") + QString::number(model->ticked().size()) +
                     QLatin1Char(')'));
        add->setEnabled(!model->ticked().isEmpty());
    };
    // Run once by hand, since the model reports only later ticks and the button would otherwise
    // open without text and enabled.
    label();
    model->setOnTicked(label);
    QWidget *card = sheet(Texts::browseProducts(l), Texts::searchProduct(l), list, add);
    card->setObjectName(QStringLiteral("posProductSheet"));
    // The language for the row names is fixed when the sheet opens, and the drawing function keeps
    // its own copy.
    const QString lang = language();
    auto fill = [self, list, model, matches, lang](const QString &query) {
        if (!self)
            return;
        *matches = self->_productMatches(query);
        const QList<ProductModel> &rows = *matches;
        // The model gets a count and three functions that read the shared matches by index. The
        // last one tells whether a product has stock, so a stock of 0 answers false.
        model->setSource({int(rows.size()), [matches](int i) { return matches->at(i).id(); },
                          [matches, lang](int i) {
                              const AppLocalizations &l = AppLocalizations::current();
                              const ProductModel &product = matches->at(i);
                              const QString price = Fmt::wholeMoney(product.effectivePrice());
                              // The name stands alone on the first line, with price and stock on
                              // the second. The name is isolated so that its writing direction
                              // does not reorder the text around it.
                              return Bidi::isolate(product.localName(lang)) + QLatin1Char('\n') +
                                     Bidi::compose(QStringLiteral("%1 · %2: %3"),
                                                   {price, Texts::stock(l),
                                                    formatQty(product.unitType(), l, product.stock())});
                          },
                          [matches](int i) { return matches->at(i).stock() > 0; }});
        fitHeight(list, int(rows.size()));
    };
    fill(QString());
    auto *search = card->findChild<QLineEdit *>(QStringLiteral("posSheetSearch"));
    // The field's text as it is now: the cleaner may have changed it since this change was announced.
    connect(search, &QLineEdit::textChanged, list, [search, fill] { fill(search->text()); });
    // The products are read as the screen opens and kept live: an open sheet follows them.
    if (m_ctrl)
        m_ctrl->products.subscribe(list, [search, fill] { fill(search->text()); });
    // All ticked ids go back together. The button is disabled while nothing is ticked, so a click
    // carries at least one.
    connect(add, &QPushButton::clicked, list, [list, model] { kit::Overlay::close(list, model->ticked()); });
    const QVariant chosen = co_await kit::Overlay::instance().bottomSheet(card);
    if (!self || !m_ctrl || !chosen.isValid())
        co_return;
    // The ids are added one at a time, each looked up in the live list, so a product that has gone
    // since it was ticked is skipped and the others are still added.
    for (const QString &id : chosen.toStringList()) {
        const QList<ProductModel> &products = m_ctrl->products();
        const auto found = std::find_if(products.cbegin(), products.cend(),
                                        [&](const ProductModel &p) { return p.id() == id; });
        // The product is copied before it is added because the iterator points into the
        // controller's own list, which could change while the sale is being updated.
        if (found != products.cend())
            _addProduct(ProductModel(*found));
    }
}
