/*
 * Shows one order to either the customer or the shop, with the actions that side may take. The
 * constructor takes the order from the route argument, settles the side once and calls build(),
 * which makes the whole page and runs again on a language change. On the shop side readProof()
 * then fetches the payment proof and swaps just the payment card. Taps start coroutines that may
 * outlive the screen, so those that use it after an await check a kit::Guard first. Without an
 * order nothing is built, and paintEvent() sends the user back.
 */
#include "presentation/screens/shared/order_details_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "data/models/user_model.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/shared/order_details_barcode.h"
#include "presentation/screens/shared/order_details_card.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/plain_tool_tip.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kStar = 0xE838;
constexpr char16_t kPrint = 0xE8AD;
constexpr char16_t kUndo = 0xE166;
constexpr char16_t kChevron = 0xE5CC; // chevron_right
constexpr char16_t kPerson = 0xE7FD;

const AppLocalizations &l10n()
{
    return AppLocalizations::current();
}

QToolButton *headerAction(char16_t glyph, const QString &tooltip, const char *name)
{
    auto *button = new IconButton(glyph, 24, AppTheme::ink(), QLatin1String(name));
    button->setGlyph(glyph, AppTheme::ink(), AppTheme::outline());
    button->setFixedSize(32, 31);
    button->setToolTip(plainToolTip(tooltip));
    return button;
}

} // namespace

// The argument must hold exactly an OrderModel; with any other type m_order stays empty, which
// paintEvent() and changeEvent() test for. The rest of the class reads m_order without checking,
// as it is reached only through a built page.
OrderDetailsScreen::OrderDetailsScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_session(&session), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("OrderDetailsScreen { background: %1; }").arg(AppTheme::white().name()));
    if (argument.metaType() != QMetaType::fromType<OrderModel>())
        return; // an empty page that leaves after its first frame (paintEvent)
    m_order = argument.value<OrderModel>();
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    const std::optional<UserModel> user = auth ? auth->currentUser() : std::nullopt;
    // Without a signed-in user the page takes the customer's side. Only the controller of the
    // chosen side is set, so code for the other side can't rely on its pointer.
    m_shopSide = user && user->isShop();
    if (m_shopSide)
        m_shop = session.shop();
    else
        m_customer = session.customer();
    // The language of the order lines and the printed receipt is the user's own, not the
    // interface's; the interface language serves only when there is no user, and Arabic when the
    // result is empty.
    m_documentLanguage = user ? user->language() : InterfaceLanguage::code();
    if (m_documentLanguage.isEmpty())
        m_documentLanguage = QStringLiteral("ar");
    m_userPhone = user ? user->phone() : QString();
    build();
    // Has to come after build(), because readProof() replaces the card that build() stores in
    // m_payment.
    if (m_shopSide)
        kit::spawn(readProof(), "order proof");
}

// Asks the shop controller for this order's proof and, when it differs from the one shown, puts a
// new payment card in the place of the old one. The rest of the page, with its scroll position, is
// left alone.
QCoro::Task<> OrderDetailsScreen::readProof()
{
    const kit::Guard self(this);
    const QPointer<ShopController> shop = m_shop;
    if (!shop)
        co_return;
    std::optional<PaymentProofModel> proof;
    try {
        proof = co_await shop->orderProof(m_order->id());
    } catch (...) {
        co_return; // what is shown stays
    }
    // The screen may have been closed during the await, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    // Set even when the answer is empty or unchanged: from now on build() keeps m_proof as it is
    // and no longer looks through the pending payments. A failed read leaves it false.
    self->m_proofRead = true;
    if (proof == self->m_proof || !self->m_payment)
        co_return;
    self->m_proof = std::move(proof);
    OrderDetailsCard *fresh = OrderDetailsSections::payment(*self->m_order, self->m_proof, l10n(), self);
    QWidget *parent = self->m_payment->parentWidget();
    // replaceWidget() puts the new card at the same position and hands back the old layout item,
    // which is ours to delete; deleting the item doesn't delete the old card. Null means the old
    // card wasn't in the layout, so the new one is thrown away.
    QLayoutItem *was =
        parent && parent->layout() ? parent->layout()->replaceWidget(self->m_payment, fresh) : nullptr;
    if (!was) {
        delete fresh;
        co_return;
    }
    delete was;
    // At once, not later: nothing may find the card that was replaced.
    delete self->m_payment.data();
    self->m_payment = fresh;
}

OrderDetailsScreen::~OrderDetailsScreen() = default;

// Draws the style sheet background, which a QWidget subclass with its own paintEvent() must do
// itself, and then starts the way back when there is no order. m_leaving makes sure that repeated
// paints schedule this only once.
void OrderDetailsScreen::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_order || m_leaving)
        return;
    m_leaving = true;
    // Deferred to the event loop so that the screen isn't taken away while it is still painting.
    // With `this` as context the call is dropped if the screen dies first, and the router check
    // avoids closing another screen that has come on top.
    QTimer::singleShot(0, this, [this] {
        kit::Router &router = kit::Router::instance();
        if (router.currentScreen() == this)
            router.back();
    });
}

// The widgets hold texts already translated, so a new language means building the page again.
void OrderDetailsScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_order)
        build();
    QWidget::changeEvent(event);
}

// Replaces the whole page, so it can be called at any time once m_order is set. What must survive
// a rebuild lives in members, such as m_proof and m_proofRead; the widget pointers are set again
// along the way.
void OrderDetailsScreen::build()
{
    // Deleted at once rather than later, so that a search through the children, as in texts(),
    // can't find labels of both the old and the new page.
    if (m_page)
        delete m_page;
    const OrderModel &order = *m_order;
    const AppLocalizations &text = l10n();
    const OrderStatus status = order.orderStatus();

    m_page = new QWidget;
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The header gets one action at most: rating for the customer once the order is completed,
    // printing for the shop while it is accepted, preparing or ready.
    QList<QWidget *> actions;
    if (!m_shopSide && order.isCompleted()) {
        m_rate = headerAction(kStar, Texts::rateOrder(text), "rateOrder");
        connect(m_rate, &QToolButton::clicked, this, [this] { kit::spawn(_rate(), "rate order"); });
        actions.append(m_rate);
    }
    if (m_shopSide && (status == OrderStatus::Accepted || status == OrderStatus::Preparing ||
                       status == OrderStatus::Ready)) {
        m_print = headerAction(kPrint, Texts::printInvoice(text), "printReceipt");
        connect(m_print, &QToolButton::clicked, this, [this] { kit::spawn(_print(), "print receipt"); });
        actions.append(m_print);
    }
    page->addWidget(
        new BackHeader(Texts::orderDetails(text) + u' ' + CodeGen::shownRef(order.id()), actions));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderDetailsContent"));
    content->setStyleSheet(
        QStringLiteral("QWidget#orderDetailsContent { background: %1; }").arg(AppTheme::white().name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(OrderDetailsSections::status(order));
    column->addWidget(new OrderDetailsBarcode(CodeGen::refFromId(order.id())), 0, Qt::AlignHCenter);
    column->addWidget(OrderDetailsSections::lines(order, m_documentLanguage, text));

    // Until readProof() has answered, a proof among the pending payments the shop already holds
    // lets the card show it right away. The first one with this order's id is taken. After the
    // read this is skipped, so an older pending entry can't override the answer.
    if (m_shopSide && m_shop && !m_proofRead && !m_proof) {
        for (const PaymentProofModel &candidate : m_shop->pendingPayments()) {
            if (candidate.orderId() == order.id()) {
                m_proof = candidate;
                break;
            }
        }
    }
    m_payment = OrderDetailsSections::payment(order, m_proof, text, this);
    column->addWidget(m_payment);
    m_party = buildParty();
    column->addWidget(m_party);
    // Null means there is no cancellation to show, and then no card is added.
    if (OrderDetailsCard *cancellation = OrderDetailsSections::cancellation(order, text))
        column->addWidget(cancellation);
    // A return is offered only to the shop, for an order without a customer account that hasn't
    // gone to history. Otherwise m_return is cleared, since texts() and _confirmReturn() test it
    // before use.
    if (m_shopSide && order.customerId().isEmpty() && !order.isHistory())
        column->addWidget(buildReturnButton());
    else
        m_return = nullptr;
    column->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    m_layout->addWidget(m_page);
}

// Builds the card of the other party: the customer with an account, the shop's offline or
// anonymous customer, or, for the customer, the shop. Each branch also decides whether the card
// can be tapped; _openParty() splits the cases the same way, so change the two together.
OrderDetailsCard *OrderDetailsScreen::buildParty()
{
    const OrderModel &order = *m_order;
    const AppLocalizations &text = l10n();
    auto *card = new OrderDetailsCard;
    card->setObjectName(QStringLiteral("orderDetailsCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    card->column()->addLayout(row);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    bool tappable = false;
    if (m_shopSide && !order.customerId().isEmpty()) {
        row->addWidget(
            new UserAvatar(order.customerPhotoUrl().value_or(QString()), 44, MaterialIcon::personOutline));
        const QString name = order.customerName().value_or(QString());
        // A missing and an empty name are treated alike and show as two underscores, so the line
        // never collapses.
        names->addWidget(OrderDetailsSections::label(name.isEmpty() ? QStringLiteral("__") : name, 15, 700,
                                                     AppTheme::ink()));
        names->addWidget(OrderDetailsSections::label(Bidi::ltr(order.customerPhone().value_or(QString())), 12,
                                                     400, AppTheme::inkFaint()));
        if (order.isCompleted() && m_session)
            names->addWidget(new RatingStars(*m_session, QStringLiteral("order"), order.id(), 14), 0,
                             Qt::AlignLeading);
        tappable = true;
    } else if (m_shopSide) {
        auto *avatar = OrderDetailsSections::icon(kPerson, 28, AppTheme::inkFaint());
        avatar->setFixedSize(44, 44);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 22px;").arg(AppTheme::fieldFill().name()));
        row->addWidget(avatar);
        names->addWidget(OrderDetailsSections::label(
            order.displayCustomerName().value_or(Texts::anonymous(text)), 15, 700, AppTheme::ink()));
        // An offline customer can be opened only while the shop's list still holds it, because its
        // page is given the model from that list and not just an id.
        if (m_shop && order.offlineCustomerId()) {
            for (const OfflineCustomerModel &customer : m_shop->offlineCustomers()) {
                if (customer.id() == *order.offlineCustomerId())
                    tappable = true;
            }
        }
    } else {
        row->addWidget(OrderDetailsSections::icon(MaterialIcon::storefront, 36, AppTheme::success()));
        const QString shopName = order.shopName().value_or(QString());
        names->addWidget(OrderDetailsSections::label(shopName.isEmpty() ? QStringLiteral("__") : shopName, 15,
                                                     700, AppTheme::ink()));
        tappable = !order.shopId().isEmpty();
    }
    row->addLayout(names, 1);
    if (tappable) {
        // Chevrons point toward the end edge.
        row->addWidget(OrderDetailsSections::icon(kChevron, 22, AppTheme::inkFaint()));
        if (layoutDirection() == Qt::RightToLeft || InterfaceLanguage::direction() == Qt::RightToLeft) {
            // Fetches the chevron just added as the last item of the row, so nothing may be added
            // to the row in between. Its pixmap is replaced by a flipped one because layouts don't
            // mirror pixmaps.
            auto *chevron = qobject_cast<QLabel *>(row->itemAt(row->count() - 1)->widget());
            chevron->setPixmap(MaterialIcon::pixmap(kChevron, 22, AppTheme::inkFaint(), 2.0, true));
        }
    }
    card->setTappable(tappable);
    connect(card, &OrderDetailsCard::tapped, this, &OrderDetailsScreen::_openParty);
    return card;
}

QWidget *OrderDetailsScreen::buildReturnButton()
{
    const AppLocalizations &text = l10n();
    m_return = new QPushButton(Texts::returnOrder(text));
    m_return->setObjectName(QStringLiteral("returnOrder"));
    m_return->setCursor(Qt::PointingHandCursor);
    m_return->setIcon(MaterialIcon::icon(kUndo, 20, AppTheme::error(), AppTheme::outline()));
    m_return->setIconSize(QSize(20, 20));
    m_return->setMinimumHeight(AppTheme::buttonHeight);
    // Each arg() call fills the lowest marker left, everywhere it occurs: the error colour goes
    // into both %1, the radius into %2, and the last call fills %3 with the font and both %4 with
    // the disabled colour. The disabled rule shows while _confirmReturn() waits for the shop.
    m_return->setStyleSheet(
        QStringLiteral("QPushButton#returnOrder { background: transparent; color: %1;"
                       " border: 1.5px solid %1; border-radius: %2px; %3 }"
                       "QPushButton#returnOrder:disabled { color: %4; border-color: %4; }")
            .arg(AppTheme::error().name())
            .arg(AppTheme::buttonRadius)
            .arg(AppStyle::font(TextSize::label, TextWeight::medium), AppTheme::outline().name()));
    connect(m_return, &QPushButton::clicked, this, [this] { kit::spawn(_confirmReturn(), "return sale"); });
    return m_return;
}

// Collects the texts of the labels that show, or would show once the screen does: isVisibleTo()
// ignores whether the screen itself is visible. Icon labels have no text and are skipped, and the
// return button is added by hand because it isn't a QLabel.
QStringList OrderDetailsScreen::texts() const
{
    QStringList all;
    for (const QLabel *label : findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->isVisibleTo(this))
            all.append(label->text());
    }
    if (m_return)
        all.append(m_return->text());
    return all;
}

QCoro::Task<> OrderDetailsScreen::_rate()
{
    const AppLocalizations &text = l10n();
    if (!m_session)
        co_return;
    // The kind "order" with this id is the same pair that buildParty() gives to RatingStars on the
    // shop's side.
    co_await openRatingDialog(*m_session, this, m_order->id(), Texts::rateOrder(text),
                              QStringLiteral("order"));
}

QCoro::Task<> OrderDetailsScreen::_print()
{
    // Copied so that the order stays valid in the coroutine even if the screen closes while
    // printing. Nothing after the await uses a member, and that is why there is no Guard here.
    const OrderModel order = *m_order;
    const std::optional<ShopModel> shop = m_shop ? m_shop->shop() : std::nullopt;
    ReceiptService::Parties parties;
    parties.storePhone = m_userPhone;
    parties.customerName = order.customerName();
    parties.customerPhone = order.customerPhone();
    try {
        co_await ReceiptService::instance().printOrderReceipt(order, m_documentLanguage,
                                                              shop ? shop->shopName() : QString(), parties);
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
}

// Asks for confirmation, has the shop controller return the order and then leaves the screen.
// m_returning covers the whole run, dialog included, so further clicks do nothing; it is released
// on a refusal or a failure and stays set after success.
QCoro::Task<> OrderDetailsScreen::_confirmReturn()
{
    if (m_returning)
        co_return;
    m_returning = true;
    const kit::Guard self(this);
    const AppLocalizations &text = l10n();
    auto *card = new DialogCard(Texts::returnOrder(text));
    QLabel *question =
        OrderDetailsSections::label(Texts::returnOrderConfirm(text), 14, 400, AppTheme::inkMuted());
    question->setWordWrap(true);
    card->addContent(question);
    QPushButton *cancel = card->addTextAction(Texts::cancel(text));
    cancel->setObjectName(QStringLiteral("returnCancel"));
    connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QPushButton *confirm = card->addRaisedAction(Texts::returnAction(text));
    confirm->setObjectName(QStringLiteral("returnConfirm"));
    // Appended to the button's existing style, so that only its colours change.
    confirm->setStyleSheet(confirm->styleSheet() +
                           QStringLiteral("QPushButton#returnConfirm { background: %1; color: %2; }")
                               .arg(AppTheme::error().name(), AppTheme::white().name()));
    connect(confirm, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    // Waits until one of the buttons closes the card with false or true. A result without a value
    // also reads as false in toBool(), so only an explicit yes goes on.
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    if (!self)
        co_return;
    // Read again after the dialog, since the controller may have gone while it was open; that
    // counts as a refusal.
    const QPointer<ShopController> shop = m_shop;
    if (!answer.toBool() || !shop) {
        m_returning = false;
        co_return;
    }
    if (m_return)
        m_return->setEnabled(false);
    try {
        co_await shop->returnOfflineOrder(m_order->id());
    } catch (const std::exception &error) {
        // The failure is reported even when the screen has been closed meanwhile; only restoring
        // the button needs the screen.
        AppSnackbar::error(friendlyError(error));
        if (self) {
            m_returning = false;
            if (m_return)
                m_return->setEnabled(true);
        }
        co_return;
    }
    if (!self)
        co_return;
    kit::Router &router = kit::Router::instance();
    // Goes back only if this screen is still on top, so that a page opened during the request
    // isn't closed instead.
    if (router.currentScreen() == this)
        router.back();
}

// The client as the shop holds it (read alone when its clients are not held); nothing for one who
// left.
QCoro::Task<> OrderDetailsScreen::openClient(QString customerId)
{
    // customerId is taken by value because the coroutine goes on after _openParty() has returned;
    // a reference could dangle by then.
    const kit::Guard self(this);
    const QPointer<ShopController> shop = m_shop;
    if (!shop)
        co_return;
    std::optional<ShopCustomerModel> client;
    try {
        client = co_await shop->findClient(customerId);
    } catch (...) {
        // Unlike a failed return, a failed lookup is reported only while the screen still exists.
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (self && client)
        co_await kit::Router::instance().toNamed(Routes::shopClientsDetail, QVariant::fromValue(*client));
}

// Opens the page of the party shown by buildParty(). The conditions are tested again here because
// the controllers' lists may have changed since the card was built; when nothing matches, the tap
// has no effect.
void OrderDetailsScreen::_openParty()
{
    const OrderModel &order = *m_order;
    kit::Router &router = kit::Router::instance();
    if (m_shopSide && !order.customerId().isEmpty()) {
        kit::spawn(openClient(order.customerId()), "client page");
    } else if (m_shopSide) {
        if (!order.offlineCustomerId() || !m_shop)
            return;
        for (const OfflineCustomerModel &customer : m_shop->offlineCustomers()) {
            if (customer.id() == *order.offlineCustomerId()) {
                kit::navigate(router.toNamed(Routes::shopClientsOfflineDetail, QVariant::fromValue(customer)),
                              "offline customer page");
                return;
            }
        }
    } else if (!order.shopId().isEmpty() && m_customer) {
        // setActiveShop() takes a whole ShopModel, so the order's shop is looked up by id among
        // the customer's shops, and only a shop found there is opened.
        CustomerController *customer = m_customer;
        for (const ShopModel &shop : customer->myShops()) {
            if (shop.id() == order.shopId()) {
                // Neither is awaited: the catalogue shows the list when the load lands.
                kit::spawn(customer->setActiveShop(shop), "active shop");
                kit::spawn(customer->loadCatalog(shop.id()), "catalogue");
                kit::navigate(router.toNamed(Routes::customerCatalog), "catalogue page");
                return;
            }
        }
    }
}
