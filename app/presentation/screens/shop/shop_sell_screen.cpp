/*
 * Runs the shop's point of sale: choose a buyer, add products, set the payment and save. The sale
 * itself lives in the session's PosSale; this screen changes it first and then draws its blocks
 * again from it, so the widgets hold no second copy of the lines or the total. Scans and sheets
 * run as coroutines that end in the same choose and add methods as direct taps. Changes in the
 * shop's lists come in through subscriptions and can alter the sale while it is open.
 */
#include "presentation/screens/shop/shop_sell_screen.h"

#include "core/services/code_scanner.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "data/models/customer_code.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/stock_left_text.h"
#include "presentation/screens/shop/pos_buyer_buttons.h"
#include "presentation/screens/shop/pos_line_tile.h"
#include "presentation/screens/shop/pos_people_sheet.h"
#include "presentation/screens/shop/pos_products_sheet.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Code points from Unicode's private use area, which mean something only in the icon font that
// MaterialIcon draws from.
constexpr char16_t kQrScanner = 0xF206;
constexpr char16_t kPerson = 0xE7FD;
constexpr char16_t kClose = 0xE5CD;
constexpr char16_t kViewList = 0xE8EF;

// Asked for at each call instead of being kept, so a message made later uses the language current
// at that moment.
const AppLocalizations &l10n()
{
    return AppLocalizations::current();
}

// Empties a layout: widgets leave the tree at once (a button may be inside its own click) and are
// deleted later; nested layouts are emptied, then deleted (a layout is its own item).
void clearLayout(QLayout *layout)
{
    // Taking index 0 moves the remaining items down, so the loop ends when takeAt finds nothing
    // and returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A widget without a parent counts as a window of its own, so it is hidden before it
            // is detached.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *inner = item->layout()) {
            // Widgets in a nested layout belong to the surrounding box and not to that layout.
            // Deleting the layout alone would leave them on the screen, hence the recursion first.
            clearLayout(inner);
            delete inner;
        } else {
            // takeAt hands the item over to the caller. Deleting a widget's item does not delete
            // the widget, which has its own deleteLater above.
            delete item;
        }
    }
}

// Empties the box but keeps its layout for the next drawing. The box must already have a layout,
// as the pointer is used unchecked.
void clearBox(QWidget *box)
{
    clearLayout(box->layout());
}

QPushButton *wideOutlined(const QString &label, char16_t glyph, const QString &name)
{
    // Icon and label laid out by hand, kept together in the middle in both directions.
    auto *button = new QPushButton;
    button->setObjectName(name);
    // The button has no text of its own, only labels inside it, so assistive tools need the name
    // set here.
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    // A push button works out its size from its own text and icon, both empty here, and not from
    // the layout inside it. The height therefore has to be given.
    button->setMinimumHeight(46);
    // The first arg call fills %1 and %2 with the colours in one pass; the second fills the lowest
    // marker left, %3, with the radius.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2;"
                                         " border-radius: %3px; padding: 4px 6px; }")
                              .arg(AppTheme::white().name(), AppTheme::outline().name())
                              .arg(AppTheme::buttonRadius));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(glyph, 20, AppTheme::ink()));
    // The labels cover the button, so they let the mouse through and a tap on the icon or the text
    // still presses it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppStyle::setText(text, TextSize::note, TextWeight::medium, TextTone::ink);
    row->addStretch(1);
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch(1);
    return button;
}

} // namespace

// Takes up the session's sale, which it neither owns nor copies, so the session must outlive the
// screen. The sale is opened for the current user before the blocks are built, because the cash
// field and the first drawing already read from it.
ShopSellScreen::ShopSellScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_ctrl(session.shop()), m_sale(&session.sale())
{
    m_ctrl->reloadFailed();
    setObjectName(QStringLiteral("ShopSellScreen"));
    // A plain QWidget subclass does not paint a style sheet background unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopSellScreen, #ShopSellScreen QScrollArea,"
                                 " #ShopSellScreen QScrollArea > QWidget > QWidget#posContent"
                                 " { background: %1; }")
                      .arg(AppTheme::white().name()));
    const AppLocalizations &l = l10n();

    // A sale under way is only ever shown to the shop that left it.
    m_sale->openFor(session.userId());

    m_header = new BackHeader(QStringLiteral("POS"), {new HelpMark(QStringLiteral("shop_pos_sell"), 20)});

    auto *content = new QWidget;
    // The style sheet above selects the content by this name, so the two must be changed together.
    content->setObjectName(QStringLiteral("posContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(Texts::myCustomers(l));
    heading->setTextFormat(Qt::PlainText);
    AppStyle::setText(heading, TextSize::lead, TextWeight::bold, TextTone::ink);
    column->addWidget(heading);

    // The box stays for the screen's whole life while its content is replaced by drawBuyer(),
    // which expects the vertical layout given here.
    m_buyerBox = new QWidget;
    (new QVBoxLayout(m_buyerBox))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_buyerBox);

    column->addWidget(buildPaymentBox(l));

    column->addLayout(buildProductRow(l));

    m_linesBox = new QWidget;
    auto *linesColumn = new QVBoxLayout(m_linesBox);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(8);
    column->addWidget(m_linesBox);
    // Takes the spare height, so a short sale stays at the top instead of being spread over the
    // page.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, which suits a page that has its horizontal scroll
    // bar switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    QFrame *panel = buildTotalPanel(l);

    // The panel is placed outside the scroll area, so the total and the save button stay in view
    // however long the list of lines grows. The scroll area takes the height left over.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_header);
    page->addWidget(scroll, 1);
    page->addWidget(panel);

    // Has to come after buildTotalPanel(), because drawing the lines also writes the total into
    // the label made there.
    redraw();
    // Recorded while another screen showed it (one built again for a language switch).
    connect(m_sale, &PosSale::cleared, this, [this] {
        // While this screen's own save is running, a cleared sale changes neither the cash field
        // nor the blocks from here.
        if (m_saving)
            return;
        m_cashAmount->setText(m_sale->cashText());
        redraw();
    });
    if (m_ctrl) {
        // The handlers are in place before the lists are asked for, so an answer cannot arrive
        // unheard. With this screen as their owner, they work on the sale and then draw it.
        m_ctrl->products.subscribe(this, [this] { _reconcileLines(); });
        m_ctrl->clients.subscribe(this, [this] { _followBuyer(); });
        m_ctrl->want(ShopList::Products);
        m_ctrl->want(ShopList::Clients);
        m_ctrl->offlineCustomers.subscribe(this, [this] { _followBuyer(); });
        // Called once by hand, so clients and customers already held are taken into account
        // without waiting for a change.
        _followBuyer();
    }
}

// The ban notice, the payment chips, the cash amount and the credit warning.
QWidget *ShopSellScreen::buildPaymentBox(const AppLocalizations &l)
{
    m_paymentBox = new QWidget;
    auto *payment = new QVBoxLayout(m_paymentBox);
    payment->setContentsMargins(0, 0, 0, 0);
    payment->setSpacing(8);
    m_banText = new QLabel(Texts::productNotForCredit(l));
    m_banText->setTextFormat(Qt::PlainText);
    m_banText->setObjectName(QStringLiteral("posBanText"));
    m_banText->setWordWrap(true);
    AppStyle::setText(m_banText, TextSize::body, TextWeight::medium, TextTone::error);
    payment->addWidget(m_banText);
    payment->addWidget(buildPaymentChips(l));
    KvTextField::Options cashOptions = DecimalField::options();
    // Digits and the decimal sign keep their order in a right-to-left language too.
    cashOptions.textDirection = Qt::LeftToRight;
    // Told after the typed text is in place: the sale takes it before the block is drawn.
    cashOptions.onChanged = [this](const QString &text) {
        m_sale->setCashText(text);
        drawPayment();
    };
    m_cashAmount = new KvTextField(Texts::cashAmount(l), cashOptions);
    m_cashAmount->setObjectName(QStringLiteral("posCashAmount"));
    // Filled before textChanged is connected, so showing the kept amount is not written back to
    // the sale as a change.
    m_cashAmount->setText(m_sale->cashText());
    // The program's own changes too.
    connect(m_cashAmount->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString &text) { m_sale->setCashText(text); });
    payment->addWidget(m_cashAmount);
    m_warning = new QLabel;
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setObjectName(QStringLiteral("posCreditWarning"));
    m_warning->setWordWrap(true);
    AppStyle::setText(m_warning, TextSize::note, TextTone::error);
    payment->addWidget(m_warning);
    return m_paymentBox;
}

// Makes one chip for each way to pay, and a click goes to _setMode(). The buttons are kept in
// m_chipButtons in the order cash, credit, part.
QWidget *ShopSellScreen::buildPaymentChips(const AppLocalizations &l)
{
    m_chips = new QWidget;
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    const QList<std::pair<SalePayment, QString>> chips{{SalePayment::Cash, Texts::payCash(l)},
                                                       {SalePayment::Debt, Texts::buyOnCredit(l)},
                                                       {SalePayment::Part, Texts::cashPlusCredit(l)}};
    for (const auto &[kind, label] : chips) {
        QPushButton *chip = ChipRow::optionChip(label, ChipRow::OptionSize::compact);
        chip->setObjectName(QStringLiteral("posChip_") + salePaymentName(kind));
        chip->setProperty("kind", salePaymentName(kind));
        // The kind is captured by value, because the list and the loop variable are gone by the
        // time of a click.
        connect(chip, &QPushButton::clicked, this, [this, kind] { _setMode(kind); });
        // Equal stretch shares the row's width between the chips, whatever the length of their
        // labels.
        chipRow->addWidget(chip, 1);
        m_chipButtons.append(chip);
    }
    return m_chips;
}

QHBoxLayout *ShopSellScreen::buildProductRow(const AppLocalizations &l)
{
    auto *productRow = new QHBoxLayout;
    productRow->setSpacing(8);
    auto *scan = wideOutlined(Texts::addProduct(l), kQrScanner, QStringLiteral("posScanProduct"));
    // A click handler cannot wait for a coroutine, so the scan is handed to kit::spawn and the
    // handler returns.
    connect(scan, &QPushButton::clicked, this, [this] { kit::spawn(_scanProduct(), "pos product scan"); });
    auto *browse = wideOutlined(Texts::browseProducts(l), kViewList, QStringLiteral("posBrowse"));
    connect(browse, &QPushButton::clicked, this, [this] { kit::spawn(_browseProducts(), "pos browse"); });
    productRow->addWidget(scan, 1);
    productRow->addWidget(browse, 1);
    return productRow;
}

// The total and the save button under the scrolled sale.
QFrame *ShopSellScreen::buildTotalPanel(const AppLocalizations &l)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("posPanel"));
    AppStyle::setBox(panel, BoxFill::white, 0, BoxBorder::outlineTop);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 10, 16, 12);
    panelColumn->setSpacing(8);
    auto *totalRow = new QHBoxLayout;
    auto *totalCaption = new QLabel(Texts::totalSum(l));
    totalCaption->setTextFormat(Qt::PlainText);
    AppStyle::setTextSize(totalCaption, TextSize::lead, TextWeight::medium);
    m_totalLabel = new QLabel;
    m_totalLabel->setTextFormat(Qt::PlainText);
    m_totalLabel->setObjectName(QStringLiteral("posTotal"));
    AppStyle::setText(m_totalLabel, TextSize::heading, TextWeight::bold, TextTone::ink);
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(m_totalLabel);
    panelColumn->addLayout(totalRow);
    m_saveButton = new AppButton(Texts::save(l), [this] { kit::spawn(_save(), "pos save"); });
    m_saveButton->setObjectName(QStringLiteral("posSave"));
    panelColumn->addWidget(m_saveButton);
    return panel;
}

// The sale stays with PosSale for the next opening, whatever the way out.
ShopSellScreen::~ShopSellScreen() = default;

// PosSale decides whether the product fits. A refusal leaves the drawing as it is and tells how
// much stock is left; only an accepted product leads to a redraw.
void ShopSellScreen::_addProduct(const ProductModel &product)
{
    if (!m_sale->addProduct(product)) {
        AppSnackbar::error(_stockLeftMsg(product));
        return;
    }
    redraw();
}

// Works like _addProduct(), but with the unit and the unit price given by the caller.
void ShopSellScreen::_addLine(const ProductModel &product, const QString &unitType, Decimal unitPrice)
{
    if (!m_sale->addLine(product, unitType, unitPrice)) {
        AppSnackbar::error(_stockLeftMsg(product));
        return;
    }
    redraw();
}

void ShopSellScreen::_plus(const PosLine &line)
{
    // Copied before the sale is touched, so the message after a refusal does not depend on the
    // line.
    const ProductModel product = line.product();
    if (!m_sale->plus(line)) {
        AppSnackbar::error(_stockLeftMsg(product));
        return;
    }
    redraw();
}

void ShopSellScreen::_minus(const PosLine &line)
{
    m_sale->minus(line);
    // Drawing replaces the tile whose button is being handled. Its removal is deferred, so the
    // line captured in that tile's handler lasts until this call has returned.
    redraw();
}

void ShopSellScreen::_remove(const PosLine &line)
{
    m_sale->remove(line);
    redraw();
}

// Runs at each change of the products. The tiles are rebuilt only when the sale reports that its
// lines were affected.
void ShopSellScreen::_reconcileLines()
{
    if (m_ctrl && m_sale->reconcile(m_ctrl->products()))
        redraw();
}

QString ShopSellScreen::_stockLeftMsg(const ProductModel &product) const
{
    const AppLocalizations &l = l10n();
    return StockLeftText::of(product, l.localeName(), l);
}

// Turns a scanned code into a buyer. A cancelled or empty scan ends quietly, while a text that is
// no customer code and an id that finds no client both end in the same error message.
QCoro::Task<> ShopSellScreen::_scanAppCustomer()
{
    const kit::Guard self(this);
    const std::optional<QString> text = co_await CodeScanner::instance().scan();
    if (!text || text->isEmpty())
        co_return;
    const std::optional<QString> customerId = CustomerCode::customerIdFrom(*text);
    // The scanner may have been open for long, so the screen and the controller are checked before
    // the members are used.
    if (!self || !m_ctrl)
        co_return;
    // Held, or read alone while the clients are on their way; a code that names no client of the
    // shop (or a text that is no customer code) is refused, and a read that fails says why.
    std::optional<ShopCustomerModel> client;
    try {
        // Without an id nothing is read and client stays empty, which leads to the refusal below.
        if (customerId)
            client = co_await m_ctrl->findClient(*customerId);
    } catch (...) {
        // current_exception() refers to the caught error only inside this handler, so the message
        // has to be made here.
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (client)
        _chooseClient(*client);
    else
        AppSnackbar::error(Texts::error(l10n()));
}

// Looks a scanned barcode up among the shop's products and adds the match. Stock is not checked
// here: _addProduct() gets the sale's answer and reports a refusal.
QCoro::Task<> ShopSellScreen::_scanProduct()
{
    const kit::Guard self(this);
    const std::optional<QString> text = co_await CodeScanner::instance().scan();
    if (!self || !m_ctrl || !text || text->isEmpty())
        co_return;
    // The products are read as the screen opens: a scan meanwhile waits for them. Without them
    // the code cannot be looked up, so the failure is said rather than "not found".
    try {
        co_await m_ctrl->readHeld(ShopList::Products);
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    // Checked a second time, because reading the products was another wait in which the screen may
    // have closed.
    if (!self || !m_ctrl)
        co_return;
    const std::optional<ProductModel> product = m_ctrl->productByBarcode(*text);
    if (!product) {
        AppSnackbar::error(Texts::productNotFound(l10n()));
        co_return;
    }
    _addProduct(*product);
}

QCoro::Task<> ShopSellScreen::_pickOfflineCustomer()
{
    if (!m_ctrl)
        co_return;
    auto *sheet = new PosPeopleSheet(*m_ctrl, PosPeopleSheet::People::Offline);
    // With this screen as context the connection ends when the screen is deleted, so a later
    // choice in the sheet cannot reach it.
    connect(sheet, &PosPeopleSheet::chosen, this, [this](const QString &id) {
        if (!m_ctrl)
            return;
        // The sheet gives only an id, which is looked up in the current list. If the customer is
        // no longer there, the buyer stays as before.
        for (const OfflineCustomerModel &customer : m_ctrl->offlineCustomers()) {
            if (customer.id() == id) {
                _chooseOffline(customer);
                return;
            }
        }
    });
    co_await sheet->present();
}

QCoro::Task<> ShopSellScreen::_pickAppClient()
{
    if (!m_ctrl)
        co_return;
    auto *sheet = new PosPeopleSheet(*m_ctrl, PosPeopleSheet::People::Clients);
    connect(sheet, &PosPeopleSheet::chosen, this, [this](const QString &id) {
        if (!m_ctrl)
            return;
        // The client as the list holds it now: one who left meanwhile is no longer offered.
        for (const ShopCustomerModel &client : m_ctrl->clients()) {
            if (client.customerId() == id) {
                _chooseClient(client);
                return;
            }
        }
    });
    // Nothing of the screen is used after this wait, so the method needs no guard.
    co_await sheet->present();
}

QCoro::Task<> ShopSellScreen::_browseProducts()
{
    if (!m_ctrl)
        co_return;
    auto *sheet = new PosProductsSheet(*m_ctrl);
    connect(sheet, &PosProductsSheet::productsChosen, this, [this](const QList<ProductModel> &products) {
        // Each product is tried on its own: of three chosen with the second refused, the first and
        // third are added, one stock message appears and the sale is drawn twice.
        for (const ProductModel &product : products)
            _addProduct(product);
    });
    co_await sheet->present();
}

// Like the other buyer changes below, this updates the sale and then draws all blocks, since the
// payment block is drawn again along with the buyer.
void ShopSellScreen::_chooseAnonymous()
{
    m_sale->chooseAnonymous();
    redraw();
}

void ShopSellScreen::_chooseClient(const ShopCustomerModel &client)
{
    m_sale->chooseClient(client);
    redraw();
}

void ShopSellScreen::_chooseOffline(const OfflineCustomerModel &customer)
{
    m_sale->chooseOffline(customer);
    redraw();
}

void ShopSellScreen::_clearCustomer()
{
    m_sale->clearBuyer();
    redraw();
}

// Draws only the payment block: the buyer card and the line tiles do not show the mode, so they
// are not rebuilt.
void ShopSellScreen::_setMode(SalePayment mode)
{
    m_sale->setMode(mode);
    drawPayment();
}

// Tests the kinds of buyer in a fixed order: anonymous, app client, offline customer. A client
// without a name gives an empty text, and so does a sale with no buyer.
QString ShopSellScreen::buyerName() const
{
    if (m_sale->anonymous())
        return Texts::anonymous(l10n());
    if (m_sale->client())
        return m_sale->client()->name().value_or(QString());
    return m_sale->offlineCustomer() ? m_sale->offlineCustomer()->name() : QString();
}

// Builds the view from the sale alone, so it can be called again at will after a change. The
// boxes, the payment widgets and the total label must exist by then.
void ShopSellScreen::redraw()
{
    drawBuyer();
    drawPayment();
    drawLines();
}

void ShopSellScreen::drawBuyer()
{
    clearBox(m_buyerBox);
    // The cast is unchecked and relies on the constructor giving this box a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_buyerBox->layout());
    // With no buyer the box offers the ways to choose one and ends there; otherwise it shows a
    // card with the buyer's name and a button to clear it.
    if (!m_sale->hasBuyer()) {
        auto *ways = new PosBuyerButtons;
        connect(ways, &PosBuyerButtons::scanAsked, this,
                [this] { kit::spawn(_scanAppCustomer(), "pos client scan"); });
        connect(ways, &PosBuyerButtons::clientsAsked, this,
                [this] { kit::spawn(_pickAppClient(), "pos client pick"); });
        connect(ways, &PosBuyerButtons::offlineAsked, this,
                [this] { kit::spawn(_pickOfflineCustomer(), "pos offline pick"); });
        connect(ways, &PosBuyerButtons::walkInChosen, this, [this] { _chooseAnonymous(); });
        layout->addWidget(ways);
        return;
    }
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("posBuyerCard"));
    AppStyle::setBox(card, BoxFill::surface, 12);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    const char16_t glyph = m_sale->anonymous() ? MaterialIcon::storefront : kPerson;
    icon->setPixmap(MaterialIcon::pixmap(glyph, 24, AppTheme::success()));
    auto *name = new QLabel(buyerName());
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("posBuyerName"));
    AppStyle::setText(name, TextSize::label, TextWeight::medium, TextTone::ink);
    auto *close = new IconButton(kClose, 22, AppTheme::inkMuted(), QStringLiteral("posClearBuyer"));
    close->setFixedSize(36, 36);
    connect(close, &QToolButton::clicked, this, [this] { _clearCustomer(); });
    row->addWidget(icon);
    // The name takes the spare width, which keeps the clear button at the far edge of the card.
    row->addWidget(name, 1);
    row->addWidget(close);
    layout->addWidget(card);
}

// Throws the old tiles away and makes one per line, in the order the sale holds them. The total is
// written here as well, so it changes together with the lines.
void ShopSellScreen::drawLines()
{
    clearBox(m_linesBox);
    for (const PosLine &line : m_sale->lines())
        m_linesBox->layout()->addWidget(lineTile(line));
    // The total as the sale records it: 0.25 kg at 45 is 11.25, never 11.
    m_totalLabel->setText(Fmt::exactMoney(m_sale->total()));
}

QWidget *ShopSellScreen::lineTile(const PosLine &line)
{
    auto *tile = new PosLineTile(line);
    // Each handler keeps its own copy of the line, since the reference passed in need not last
    // until a click. No position is stored, so removing another line cannot make a tile act on the
    // wrong one.
    connect(tile, &PosLineTile::minusClicked, this, [this, line] { _minus(line); });
    connect(tile, &PosLineTile::plusClicked, this, [this, line] { _plus(line); });
    connect(tile, &PosLineTile::removeClicked, this, [this, line] { _remove(line); });
    return tile;
}

// Marks the start and end of a save. The button is disabled meanwhile, so a second tap cannot
// start another, and m_saving also holds back the handler for a cleared sale. A call with true
// must be followed by one with false, or both stay blocked.
void ShopSellScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setLoading(saving);
    m_saveButton->setEnabled(!saving);
}
