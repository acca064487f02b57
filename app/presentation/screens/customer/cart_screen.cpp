/*
 * Shows the customer's cart as a list of line cards above a fixed panel with the note, the total
 * and the main button, or an empty page when there are no lines. The screen keeps no copy of the
 * cart: card buttons call the controller, whose notifications come back through the subscriptions
 * and lead to rebuild() for the list or refreshPanel() for the panel alone. The main button runs
 * _attempt(), which either saves the edited order or goes through _checkout(). The flags
 * m_attempting and m_checkingOut stop a second run, and m_attempting also decides which errors
 * belong to this screen.
 */
#include "presentation/screens/customer/cart_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/decimal.h"
#include "core/utils/fmt.h"
#include "core/utils/input_sanitizer.h"
#include "data/models/sale_payment.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/customer/cart_lines.h"
#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/cart_screen_add_product_sheet.h"
#include "presentation/screens/customer/cart_screen_line_card.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/shared/stock_left_text.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kCart = 0xE8CC;
constexpr char16_t kAdd = 0xE145;
constexpr char16_t kEdit = 0xE3C9;
constexpr char16_t kNote = 0xE873;
constexpr char16_t kPayments = 0xEF63;
constexpr char16_t kWallet = 0xE850;
constexpr int kNoteMax = 1000;

// Builds a flat button whose text the caller sets afterwards. A glyph of 0 means text only, as the
// banner's cancel button uses it; `outlined` adds a border in the colour of the text.
QToolButton *textButton(const QString &name, char16_t glyph, const QColor &ink, bool outlined)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(glyph ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    if (glyph) {
        button->setIcon(MaterialIcon::icon(glyph, 18, ink, AppTheme::inkFaint()));
        button->setIconSize(QSize(18, 18));
    }
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; %3 background: transparent;"
                       " padding: 6px 12px; border-radius: 8px; border: %2; }")
            .arg(ink.name(),
                 outlined ? QStringLiteral("1px solid %1").arg(ink.name()) : QStringLiteral("none"),
                 AppStyle::font(TextSize::body, TextWeight::medium)));
    return button;
}

// One row of the checkout sheet: an icon and a text; answers `kind` when chosen.
QPushButton *kindRow(const QString &name, char16_t glyph, const QColor &ink, const QString &text,
                     SalePayment kind)
{
    auto *row = new QPushButton;
    row->setObjectName(name);
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(16);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(glyph, 24, ink));
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::lead, TextTone::ink);
    // The icon and the text cover most of the row. Letting the mouse pass through them leaves
    // clicks and hovering to the button beneath.
    for (QLabel *part : {icon, label})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    // The sheet is closed with the payment's name as its answer, which _checkout() turns back into
    // a SalePayment. The two conversions have to agree on the names.
    QObject::connect(row, &QPushButton::clicked, row,
                     [row, kind] { kit::Overlay::close(row, salePaymentName(kind)); });
    return row;
}

// The warning a line shows against the live catalogue, if any.
std::optional<QString> availabilityWarning(const CustomerCart &cart, const CartItem &line,
                                           const AppLocalizations &l)
{
    switch (cart.availability(line)) {
    case CartLines::Availability::Available:
        return std::nullopt;
    case CartLines::Availability::Gone:
        return Texts::productNoLongerAvailable(l);
    case CartLines::Availability::OverStock: {
        // If the catalogue lookup gives nothing, the product stored in the line stands in, so a
        // message can still be built.
        const ProductModel live = cart.liveProduct(line.product().id()).value_or(line.product());
        return StockLeftText::adjust(live, l);
    }
    case CartLines::Availability::PriceChanged: {
        const ProductModel live = cart.liveProduct(line.product().id()).value_or(line.product());
        // The price quoted is that of the live product, not the one the line was added with.
        return Texts::priceChanged(l).arg(Fmt::exactMoney(live.effectivePrice()));
    }
    }
    // Each case above returns, so only a value outside the listed ones gets here, and it shows no
    // warning.
    return std::nullopt;
}

} // namespace

// The controller is used here without a test, so the session must have a live customer controller
// when the screen is created. Both pages are built before the subscriptions, because the handlers
// write into the list and panel widgets.
CustomerCartScreen::CustomerCartScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerCartScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::scrolled);
    const AppLocalizations &l = AppLocalizations::current();

    auto *gap = new QWidget;
    gap->setFixedWidth(12);
    m_header = new BackHeader(Texts::cart(l), {new HelpMark(QStringLiteral("customer_cart"), 20), gap});

    m_body = new QStackedWidget;
    m_body->addWidget(buildEmpty(l));
    m_body->addWidget(buildContent(l));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);

    // The error line tells what became of this screen's last checkout or save, and only while the
    // cart is the one it was about: what another operation left in the controller, or an attempt
    // on an earlier cart, is not this cart's.
    const auto cartChanged = [this] {
        // Placing or saving an order can itself change the cart or the edited order. While the
        // attempt runs, such a change must not wipe the failure it has just reported; outside an
        // attempt, a changed cart makes the old failure stale.
        if (!m_attempting)
            m_failure.reset();
        rebuild();
    };
    m_controller->cart.subscribe(this, cartChanged);
    // A catalogue change can alter the warnings on the cards, so the list is rebuilt, but the cart
    // is the same and its failure stays.
    m_controller->catalog.subscribe(this, [this] { rebuild(); });
    m_controller->editingOrderId.subscribe(this, cartChanged);
    // Loading only concerns the main button, so the cards are left alone.
    m_controller->isLoading.subscribe(this, [this] { refreshPanel(); });
    m_controller->error.subscribe(this, [this] {
        // Errors that arrive outside an attempt come from other operations and are not copied. The
        // panel shows m_failure, not the controller's error.
        if (m_attempting && m_controller)
            m_failure = m_controller->error();
        refreshPanel();
    });
    rebuild();
}

QWidget *CustomerCartScreen::buildEmpty(const AppLocalizations &l)
{
    m_empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel;
    emptyIcon->setTextFormat(Qt::PlainText);
    emptyIcon->setPixmap(MaterialIcon::pixmap(kCart, 64, AppTheme::inkFaint()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(Texts::cartEmpty(l));
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setObjectName(QStringLiteral("cartEmptyText"));
    AppStyle::setText(emptyText, TextSize::lead, TextTone::inkMuted);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    QToolButton *emptyAdd = textButton(QStringLiteral("cartEmptyAdd"), kAdd, AppTheme::success(), false);
    emptyAdd->setText(Texts::addProduct(l));
    connect(emptyAdd, &QToolButton::clicked, this,
            [this] { kit::spawn(_showAddProduct(), "cart add sheet"); });
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    return m_empty;
}

QWidget *CustomerCartScreen::buildContent(const AppLocalizations &l)
{
    m_content = new QWidget;
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cartList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *linesHost = new QWidget;
    m_lines = new QVBoxLayout(linesHost);
    m_lines->setContentsMargins(12, 12, 12, 12);
    m_lines->setSpacing(10);
    scroll->setWidget(linesHost);
    // The stretch gives the list all the spare height, which keeps the panel at the bottom while
    // the cards scroll.
    contentColumn->addWidget(scroll, 1);
    contentColumn->addWidget(buildPanel(l));
    return m_content;
}

QWidget *CustomerCartScreen::buildPanel(const AppLocalizations &l)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("cartPanel"));
    AppStyle::setBox(panel, BoxFill::white, 0, BoxBorder::outlineTop);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 12, 16, 12);
    panelColumn->setSpacing(10);
    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("cartNote"));
    SanitizingFormatter::install(m_note);
    m_note->setMaxLength(kNoteMax);
    m_note->setMinimumHeight(44);
    m_note->setPlaceholderText(Texts::noteForShopOptional(l));
    m_note->addAction(MaterialIcon::icon(kNote, 20, AppTheme::inkMuted(), AppTheme::inkFaint()),
                      QLineEdit::LeadingPosition);
    // The note lives in the controller, so a newly created screen shows what was typed before.
    // textEdited is emitted for the user's edits and not for setText(), so this does not write the
    // note back.
    m_note->setText(m_controller->cartNote());
    // The field's text, as the cleaning left it.
    connect(m_note, &QLineEdit::textEdited, this, [this] {
        if (m_controller)
            m_controller->setCartNote(m_note->text());
    });
    panelColumn->addWidget(m_note);
    auto *totalRow = new QHBoxLayout;
    auto *totalText = new QLabel(Texts::totalSum(l));
    totalText->setTextFormat(Qt::PlainText);
    AppStyle::setText(totalText, TextSize::lead, TextWeight::bold, TextTone::ink);
    m_total = new QLabel;
    m_total->setTextFormat(Qt::PlainText);
    m_total->setObjectName(QStringLiteral("cartTotal"));
    AppStyle::setText(m_total, TextSize::heading, TextWeight::bold, TextTone::success);
    totalRow->addWidget(totalText);
    totalRow->addStretch(1);
    totalRow->addWidget(m_total);
    panelColumn->addLayout(totalRow);
    // The label is left empty here because refreshPanel() chooses it, depending on whether an
    // order is being edited.
    m_main = new AppButton(QString(), [this] { pressMain(); });
    m_main->setObjectName(QStringLiteral("cartMain"));
    panelColumn->addWidget(m_main);
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("cartError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_error, TextSize::note, TextTone::error);
    panelColumn->addWidget(m_error);
    return panel;
}

CustomerCartScreen::~CustomerCartScreen() = default;

bool CustomerCartScreen::isShowingEmpty() const
{
    return m_body->currentWidget() == m_empty;
}

void CustomerCartScreen::rebuild()
{
    // The controller may be destroyed before the screen; the last drawn state then simply stays.
    if (!m_controller)
        return;
    // Works from a local copy of the list, so the page choice and the cards below come from the
    // same state.
    const QList<CartItem> cart = m_controller->cart();
    m_body->setCurrentWidget(cart.isEmpty() ? m_empty : m_content);
    // Empties the layout from the front until takeAt() returns null. Taking an item passes its
    // ownership to this loop, and deleting it does not delete its widget, so the two are released
    // separately; the closing stretch has no widget.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once: a card may be the sender of the click that rebuilt the list, and
            // until it is deleted it would still be drawn where it stood.
            widget->hide();
            // Deferred, because deleting a button inside its own click handler would destroy the
            // object that is still emitting.
            widget->deleteLater();
        }
        delete item;
    }
    const AppLocalizations &l = AppLocalizations::current();
    if (m_controller->isEditingOrder()) {
        auto *banner = new QFrame;
        banner->setObjectName(QStringLiteral("cartEditBanner"));
        // The selectors name the banner, so its colours reach the labels inside it without
        // touching the rest of the page or the cancel button's own style.
        banner->setStyleSheet(
            QStringLiteral("QFrame#cartEditBanner { background: %1; border-radius: 10px; }"
                           " QFrame#cartEditBanner QLabel { color: %2; %3 }")
                .arg(AppTheme::warning().name(), AppTheme::white().name(), AppStyle::font(TextSize::body)));
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 6, 6, 6);
        auto *icon = new QLabel;
        icon->setTextFormat(Qt::PlainText);
        icon->setPixmap(MaterialIcon::pixmap(kEdit, 20, AppTheme::white()));
        row->addWidget(icon);
        auto *editing = new QLabel(Texts::editingOrder(l));
        editing->setTextFormat(Qt::PlainText);
        row->addWidget(editing, 1);
        QToolButton *cancel = textButton(QStringLiteral("cartEditCancel"), 0, AppTheme::white(), false);
        cancel->setText(Texts::cancel(l));
        connect(cancel, &QToolButton::clicked, this, [this] {
            if (!m_controller)
                return;
            // The edit is ended before the screen is left. If this notifies the subscriptions, the
            // banner holding the pressed button is already hidden and awaiting deletion, so the
            // handler uses only the controller and the router.
            m_controller->cancelEdit();
            kit::Router::instance().back();
        });
        row->addWidget(cancel);
        m_lines->addWidget(banner);
    }
    QToolButton *add = textButton(QStringLiteral("cartAdd"), kAdd, AppTheme::success(), true);
    add->setText(Texts::addProduct(l));
    connect(add, &QToolButton::clicked, this, [this] { kit::spawn(_showAddProduct(), "cart add sheet"); });
    // Leading alignment keeps the button at its natural width and puts it on the side where the
    // text begins, the right in Arabic.
    m_lines->addWidget(add, 0, Qt::AlignLeading);
    const QString language = AccountLanguage::code();
    for (const CartItem &line : cart) {
        auto *card = new CartLineCard(line, language, availabilityWarning(m_controller->cartArea(), line, l));
        // The line is captured by value: the loop's reference ends with this call, while the card
        // can be pressed long after.
        connect(card, &CartLineCard::incRequested, this, [this, line] {
            if (!m_controller)
                return;
            // A returned product means that its stock allows no more, and the message tells what
            // is left. Nothing is redrawn here, because a change of the cart arrives through its
            // subscription.
            if (const std::optional<ProductModel> full = m_controller->cartArea().plus(line)) {
                const AppLocalizations &now = AppLocalizations::current();
                AppSnackbar::error(StockLeftText::of(*full, now.localeName(), now));
            }
        });
        connect(card, &CartLineCard::decRequested, this, [this, line] {
            if (m_controller)
                m_controller->cartArea().minus(line);
        });
        connect(card, &CartLineCard::removeRequested, this, [this, line] {
            if (m_controller)
                m_controller->removeCartLine(line);
        });
        m_lines->addWidget(card);
    }
    // Takes the spare height, so a few cards stay at the top instead of being spread out.
    m_lines->addStretch(1);
    // The total and the button label depend on the cart and on the edited order, so each rebuild
    // ends by refreshing the panel.
    refreshPanel();
}

void CustomerCartScreen::refreshPanel()
{
    if (!m_controller)
        return;
    const AppLocalizations &l = AppLocalizations::current();
    m_total->setText(Fmt::exactMoney(m_controller->cartTotal()));
    m_main->setLabel(m_controller->isEditingOrder() ? Texts::saveChanges(l) : Texts::placeOrder(l));
    m_main->setLoading(m_controller->isLoading());
    // Without a failure the text is emptied as well as hidden, so no earlier message remains in
    // the label.
    m_error->setText(m_failure ? orderRefusalText(*m_failure) : QString());
    m_error->setVisible(m_failure.has_value());
}

void CustomerCartScreen::pressMain()
{
    // isLoading() covers any operation of the controller. It can still be false while the payment
    // sheet waits for an answer, and the two flags cover that time.
    if (!m_controller || m_controller->isLoading() || m_checkingOut || m_attempting)
        return;
    kit::spawn(_attempt(), m_controller->isEditingOrder() ? "saving the edited order" : "checkout");
}

// Wraps one press of the main button, from clearing the old failure to showing the new one. The
// error subscription records failures only between the two changes of m_attempting, so the order
// or the save has to run inside this span.
QCoro::Task<> CustomerCartScreen::_attempt()
{
    // The screen can be closed during either wait. The guard lives in the coroutine and is tested
    // before any member is written again.
    const kit::Guard self(this);
    QPointer<CustomerController> c = m_controller;
    // Raised before the panel is refreshed and the work starts, so that an error reported at once
    // is already taken as this attempt's.
    m_attempting = true;
    m_failure.reset();
    refreshPanel();
    // What the controller reports while this runs is this attempt's (see the error subscription).
    if (c->isEditingOrder())
        co_await c->editOrder();
    else
        co_await _checkout();
    if (!self)
        co_return;
    m_attempting = false;
    refreshPanel();
}

// Settles how the order is paid, then places it. A reason against debt leads straight to cash,
// otherwise the sheet asks; an empty `kind` at the end means that no order is placed.
QCoro::Task<> CustomerCartScreen::_checkout()
{
    const kit::Guard self(this);
    QPointer<CustomerController> c = m_controller;
    const AppLocalizations &l = AppLocalizations::current();
    m_checkingOut = true;
    const std::optional<Refusal> reason = c->cartDebtBlockReason();
    std::optional<SalePayment> kind;
    // These two reasons are told to the customer, because credit is withheld for a cause they may
    // not expect. Any other reason goes to cash without a message, and the sheet is skipped in
    // both cases.
    if (reason == Refusal::DebtBanned || reason == Refusal::CreditLimit) {
        AppSnackbar::info(orderRefusalText(Failure::refused(*reason)));
        kind = SalePayment::Cash;
    } else if (reason) {
        kind = SalePayment::Cash;
    } else {
        auto *sheet = new QFrame;
        sheet->setObjectName(QStringLiteral("checkoutSheet"));
        sheet->setAttribute(Qt::WA_StyledBackground);
        // Each arg() call replaces every occurrence of the lowest marker left, so the one radius
        // fills both top corners and the third call sets the hover colour.
        sheet->setStyleSheet(
            QStringLiteral("QFrame#checkoutSheet { background: %1; border-top-left-radius: %2px;"
                           " border-top-right-radius: %2px; }\n"
                           "QFrame#checkoutSheet QPushButton { background: transparent;"
                           " border-radius: 0; min-height: 56px; padding: 0; }\n"
                           "QFrame#checkoutSheet QPushButton:hover { background: %3; }")
                .arg(AppTheme::white().name())
                .arg(AppTheme::dialogRadius)
                .arg(AppTheme::surface().name()));
        auto *rows = new QVBoxLayout(sheet);
        rows->setContentsMargins(0, 12, 0, 12);
        rows->setSpacing(0);
        rows->addWidget(kindRow(QStringLiteral("checkoutCash"), kPayments, AppTheme::success(),
                                Texts::payCash(l), SalePayment::Cash));
        rows->addWidget(kindRow(QStringLiteral("checkoutCredit"), kWallet, AppTheme::warning(),
                                Texts::buyOnCredit(l), SalePayment::Debt));
        // The coroutine stops here until the sheet closes. Either the screen or the controller can
        // be gone by then, so both are tested before anything else is used.
        const QVariant answer = co_await kit::Overlay::instance().bottomSheet(sheet);
        if (!self || !c)
            co_return;
        // Closed without a choice: no order.
        kind = parseSalePayment(answer.toString());
        // One product barred from credit is enough to refuse debt for the whole cart. The choice
        // is dropped rather than changed to cash, so the customer has to press again and choose.
        if (kind == SalePayment::Debt && c->cartHasDebtBannedItem()) {
            AppSnackbar::error(Texts::productNotForCredit(l));
            kind.reset();
        }
    }
    // `c` is still valid here: the sheet's branch tested it after its wait, and the other branches
    // have not waited at all.
    if (kind)
        co_await c->placeOrder(*kind);
    // Placing the order is another wait, so the screen is tested again before its flag is lowered.
    if (self)
        m_checkingOut = false;
}

QCoro::Task<> CustomerCartScreen::_showAddProduct()
{
    auto *sheet = new CartAddProductSheet(m_controller->catalog(), AccountLanguage::code());
    // The screen is the receiver, so the connection ends with it even if the sheet lives longer.
    connect(sheet, &CartAddProductSheet::productChosen, this, [this](const ProductModel &product) {
        if (!m_controller)
            return;
        const AppLocalizations &l = AppLocalizations::current();
        // A line of the product in its own unit gains one: the quantity chosen before is kept.
        if (const std::optional<ProductModel> full = m_controller->cartArea().addOne(product)) {
            // A returned product means that nothing was added because its stock is used up. The
            // return below keeps the success message from following the error.
            AppSnackbar::error(StockLeftText::of(*full, l.localeName(), l));
            return;
        }
        AppSnackbar::success(Texts::addedToCart(l));
    });
    // Keeps this coroutine waiting until the sheet closes; the answer is not used, since products
    // are added through the signal above.
    co_await kit::Overlay::instance().bottomSheet(sheet);
}

void CustomerCartScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cards, the banner and the panel's button take their texts while being built or
    // refreshed, so a new language reaches them by building the list again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        rebuild();
}
