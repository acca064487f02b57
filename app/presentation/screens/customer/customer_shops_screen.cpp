/*
 * Shows the customer's joined shops as a list of cards and carries out what is tapped on them. The
 * screen keeps no copy of the shops: a change in the controller's lists queues a rebuild, which
 * picks the spinner, the list or the empty page, and the cards are built row by row from the
 * controller's current data. A tap comes back as a card signal and either navigates or starts a
 * coroutine. The coroutines that act on a shop share one set of busy keys, which blocks a second
 * run of the same action for the same shop. The screen may go away during a call, so they check a
 * guard before touching it again.
 */
#include "presentation/screens/customer/customer_shops_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/customer/customer_debts.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr char16_t kAddIcon = 0xE145;
// The button's size, its corner radius, its place and the list's bottom padding all derive from
// this value, so they change together.
constexpr int kFabSize = 56;

// Builds the entries of m_busy, so "leave" for shop 42 becomes "leave:42". Setting, clearing and
// testing must all go through here, or a running action is not recognised.
QString key(const QString &action, const QString &shopId)
{
    return action + QLatin1Char(':') + shopId;
}

} // namespace

// Builds the widgets first, then subscribes, draws and loads, in that order: rebuild() needs
// m_body and m_list, and the subscriptions must stand before the loads start to change the lists.
CustomerShopsScreen::CustomerShopsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerShopsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();

    QWidget *bar = buildBar(l);
    buildBody(l);
    m_nav = new CustomerBottomNav(session);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);
    page->addWidget(m_body, 1);
    page->addWidget(m_nav);
    // Made after the page layout and left out of it, because the button floats over the list and
    // is placed by resizeEvent.
    buildAddButton();

    const auto changed = [this] { scheduleRebuild(); };
    m_controller->myShops.subscribe(this, changed);
    m_controller->memberships.subscribe(this, changed);
    m_controller->pendingOpenCreditShopIds.subscribe(this, changed);
    m_controller->creditOffers.subscribe(this, changed);
    m_controller->isLoading.subscribe(this, changed);
    // Draws what the controller already holds, so shops read earlier show at once instead of a
    // spinner.
    rebuild();

    // Both loads start here without waiting for each other, unlike in _refresh, where the debts
    // follow the shops. Their results arrive through the subscriptions above.
    kit::spawn(m_controller->loadMyShops(), "customer shops");
    kit::spawn(m_controller->loadAllDebts(), "customer debts");
}

QWidget *CustomerShopsScreen::buildBar(const AppLocalizations &l)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 12, 0);
    auto *help = new HelpMark(QStringLiteral("customer_shops"), 20);
    // A spacer as wide as the help mark keeps the title in the middle.
    barRow->addSpacing(help->sizeHint().width());
    auto *title = new QLabel(Texts::myShops(l));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppStyle::setText(title, TextSize::title, TextWeight::bold, TextTone::ink);
    barRow->addWidget(title, 1);
    barRow->addWidget(help);
    return bar;
}

void CustomerShopsScreen::buildBody(const AppLocalizations &l)
{
    auto *spinnerPage = new QWidget;
    auto *spinnerBox = new QVBoxLayout(spinnerPage);
    spinnerBox->addWidget(new ProgressSpinner(36, 3, AppTheme::accent()), 0, Qt::AlignCenter);

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("shopsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Room under the last card for the floating button.
    m_list->setPadding(QMargins(16, 8, 16, kFabSize + 32));
    m_list->setSpacing(12);
    m_list->setEstimatedRowHeight(220);
    m_list->setRowBuilder([this](int row) -> QWidget * { return buildCard(row); });
    // The pull's callback holds a guard and not a bare pointer, so a pull that fires when the
    // screen is gone does nothing.
    const kit::Guard self(this);
    auto *pull = new PullToRefresh(m_list, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_refresh();
    });
    QWidget *emptyPage = buildEmptyPage(l);

    // The order of the pages is a contract: rebuild() selects them by index and bodyState()
    // returns that index to callers.
    m_body = new QStackedWidget;
    m_body->addWidget(spinnerPage);
    m_body->addWidget(pull);
    m_body->addWidget(emptyPage);
}

QWidget *CustomerShopsScreen::buildEmptyPage(const AppLocalizations &l)
{
    auto *emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("shopsEmpty"));
    auto *emptyBox = new QVBoxLayout(emptyPage);
    // This stretch and the equal one at the end hold the icon and the two lines in the vertical
    // middle.
    emptyBox->addStretch(1);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(MaterialIcon::storefront, 72, AppTheme::inkFaint()));
    icon->setAlignment(Qt::AlignCenter);
    emptyBox->addWidget(icon);
    auto *emptyTitle = new QLabel(Texts::myShops(l));
    emptyTitle->setTextFormat(Qt::PlainText);
    emptyTitle->setAlignment(Qt::AlignCenter);
    AppStyle::setText(emptyTitle, TextSize::heading, TextWeight::bold, TextTone::ink);
    emptyBox->addWidget(emptyTitle);
    auto *emptyLine = new QLabel(Texts::joinShop(l));
    emptyLine->setTextFormat(Qt::PlainText);
    emptyLine->setAlignment(Qt::AlignCenter);
    AppStyle::setText(emptyLine, TextSize::body, TextTone::inkFaint);
    emptyBox->addWidget(emptyLine);
    emptyBox->addStretch(1);
    return emptyPage;
}

void CustomerShopsScreen::buildAddButton()
{
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addShopButton"));
    m_add->setFixedSize(kFabSize, kFabSize);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIcon(MaterialIcon::icon(kAddIcon, 28, AppTheme::ink(), AppTheme::inkFaint()));
    m_add->setIconSize(QSize(28, 28));
    // A radius of half the size, 56 / 2 = 28, makes the button a circle. The selector carries the
    // object name set above, so the two must stay the same.
    m_add->setStyleSheet(
        QStringLiteral("QPushButton#addShopButton { background: %1; border: none; border-radius: %2px;"
                       " min-height: 0; padding: 0; }")
            .arg(AppTheme::accent().name())
            .arg(kFabSize / 2));
    connect(m_add, &QPushButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::customerJoin), "join"); });
    m_add->raise();
}

int CustomerShopsScreen::bodyState() const
{
    return m_body->currentIndex();
}

// Puts the button 16 pixels from the trailing edge and 16 above the bottom bar. In a window 400
// wide its x is 400 - 56 - 16 = 328 left to right, and 16 right to left.
void CustomerShopsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int y = height() - CustomerBottomNav::barHeight - kFabSize - 16;
    m_add->move(rtl ? 16 : width() - kFabSize - 16, y);
    m_add->raise();
}

// Several lists change in one load, and a card may be the sender of the tap that changed them:
// redraw once, after the current event.
void CustomerShopsScreen::scheduleRebuild()
{
    // A rebuild already waiting will read the controller's newest state, so further changes need
    // no call of their own.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the screen as context, Qt drops the queued call if the screen is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so that a change reported during rebuild() queues another
            // pass and is not lost.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// The spinner shows only while there are no shops and a load is running. A reload with shops
// present keeps the list in view, and an empty result after loading gives the empty page.
void CustomerShopsScreen::rebuild()
{
    const QList<ShopModel> shops = m_controller->myShops();
    if (shops.isEmpty())
        m_body->setCurrentIndex(m_controller->isLoading() ? 0 : 2);
    else
        m_body->setCurrentIndex(1);
    // Called even when the count is the same, since it is the only step here that reaches the
    // list, and a card may have changed without a shop being added or removed.
    m_list->setRowCount(int(shops.size()));
}

CustomerShopCard *CustomerShopsScreen::cardOf(const QString &shopId) const
{
    for (CustomerShopCard *card : m_list->findChildren<CustomerShopCard *>()) {
        // A hidden card does not count as shown, even when it belongs to the right shop.
        if (card->shop().id() == shopId && !card->isHidden())
            return card;
    }
    return nullptr;
}

// Gathers what the controller knows about one shop into a State and wires the card's signals. The
// row must be a valid index into myShops as it is at this moment, since at() does no recovery for
// a bad one.
CustomerShopCard *CustomerShopsScreen::buildCard(int row)
{
    const ShopModel shop = m_controller->myShops().at(row);
    CustomerShopCard::State state;
    state.shop = shop;
    // The first membership of the shop wins. Without a match, the state keeps its default
    // membership.
    for (const ShopCustomerModel &membership : m_controller->memberships()) {
        if (membership.shopId() == shop.id()) {
            state.membership = membership;
            break;
        }
    }
    const QMap<QString, CreditOfferModel> offers = m_controller->creditOffers();
    if (offers.contains(shop.id()))
        state.offer = offers.value(shop.id());
    state.requestPending = m_controller->pendingOpenCreditShopIds().contains(shop.id());
    for (const QString &action : {QStringLiteral("close"), QStringLiteral("request"), QStringLiteral("offer"),
                                  QStringLiteral("leave")}) {
        // The card gets the bare action name: "close:42" in m_busy becomes "close" on the card of
        // shop 42 and leaves the other cards alone.
        if (m_busy.contains(key(action, shop.id())))
            state.busy.insert(action);
    }
    auto *card = new CustomerShopCard(state);
    const QString id = shop.id();
    const QString name = shop.shopName();
    // The shop is captured by value, so the tap opens the shop this card was drawn for even if the
    // rows have changed since. Navigation does not wait for the two calls started before it.
    connect(card, &CustomerShopCard::openRequested, this, [this, shop] {
        if (!m_controller)
            return;
        kit::spawn(m_controller->setActiveShop(shop), "active shop");
        kit::spawn(m_controller->loadCatalog(shop.id()), "catalogue");
        kit::navigate(kit::Router::instance().toNamed(Routes::customerCatalog), "catalogue");
    });
    connect(card, &CustomerShopCard::journalRequested, this, [this, id, name] {
        if (Session *session = m_session)
            CustomerShopLogScreen::open(*session, id, name);
    });
    // The balance comes with the signal, and travels with the shop's id and name as the route's
    // arguments.
    connect(card, &CustomerShopCard::payRequested, this, [id, name](Decimal balance) {
        const QVariant arguments = PaymentRequest::debtRepayment(id, name, balance).toVariant();
        kit::navigate(kit::Router::instance().toNamed(Routes::customerPayment, arguments), "payment form");
    });
    connect(card, &CustomerShopCard::leaveRequested, this,
            [this, id] { kit::spawn(_leaveShop(id), "leave shop"); });
    connect(card, &CustomerShopCard::closeRequested, this,
            [this, id] { kit::spawn(_closeBook(id), "close book"); });
    connect(card, &CustomerShopCard::creditRequested, this,
            [this, id] { kit::spawn(_requestBook(id), "request book"); });
    connect(card, &CustomerShopCard::offerAnswered, this, [this, id](const QString &requestId, bool accept) {
        kit::spawn(_answerOffer(id, requestId, accept), "credit offer");
    });
    return card;
}

// Changes only the set; the card follows at the queued rebuild. The set does not count, so one
// removal ends the busy state however often it was set, which is why callers test the key first.
void CustomerShopsScreen::setBusy(const QString &shopId, const QString &action, bool busy)
{
    if (busy)
        m_busy.insert(key(action, shopId));
    else
        m_busy.remove(key(action, shopId));
    scheduleRebuild();
}

QCoro::Task<> CustomerShopsScreen::_refresh()
{
    // A copy in the coroutine's own frame: after the first wait the code uses this pointer and no
    // member, so it holds up when the screen is gone.
    QPointer<CustomerController> controller = m_controller;
    if (!controller)
        co_return;
    co_await controller->loadMyShops();
    if (controller)
        co_await controller->loadAllDebts();
}

// Checks the balance, asks the customer, then leaves the shop and reports the result. The id is
// taken by value because the coroutine outlives the caller's argument.
QCoro::Task<> CustomerShopsScreen::_leaveShop(QString shopId)
{
    // One balance check and one dialog at a time per shop.
    if (!m_controller || m_busy.contains(key(QStringLiteral("leave"), shopId)))
        co_return;
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    // No wait lies between the test above and this line, so a second tap cannot slip in between
    // them.
    setBusy(shopId, QStringLiteral("leave"), true);
    // Each way out from here on must call this, or the key stays in the set and leaving this shop
    // is blocked for as long as the screen lives.
    const auto done = [self, shopId] {
        if (self)
            self->setBusy(shopId, QStringLiteral("leave"), false);
    };
    const AppLocalizations &l = AppLocalizations::current();
    bool mayLeave = false;
    try {
        // A failed check arrives as an exception and is reported as such, so it is not mistaken
        // for an open debt.
        mayLeave = co_await controller->debtsArea().mayLeave(shopId);
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
        done();
        co_return;
    }
    // The screen or the controller may have gone during the wait; then no dialog is opened.
    if (!self || !controller) {
        done();
        co_return;
    }
    if (!mayLeave) {
        AppSnackbar::error(Texts::cannotLeaveWithDebt(l));
        done();
        co_return;
    }
    auto *card = new DialogCard(Texts::leaveShop(l));
    card->setObjectName(QStringLiteral("leaveShopDialog"));
    auto *question = new QLabel(Texts::leaveShopNoDebtConfirm(l));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    AppStyle::setText(question, TextSize::body, TextTone::inkMuted);
    card->addContent(question);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("leaveCancel"));
    // The second argument of close is what the wait on the dialog below returns: false here, true
    // from the confirm button.
    connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QPushButton *confirm = card->addRaisedAction(Texts::leaveShop(l));
    confirm->setObjectName(QStringLiteral("leaveConfirm"));
    connect(confirm, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // An empty QVariant converts to false, so the shop is left only on an explicit true.
    if (!self || !controller || !answer.toBool()) {
        done();
        co_return;
    }
    // The debt refusal is handled again here, because the balance can change between the first
    // check and this call.
    const std::optional<Failure> failure = co_await controller->leaveShop(shopId);
    done();
    if (!failure)
        AppSnackbar::success(Texts::leftShop(l));
    else if (failure->is(Refusal::HasDebt))
        AppSnackbar::error(Texts::cannotLeaveWithDebt(l));
    else
        AppSnackbar::error(friendlyError(*failure));
}

// Failure comes back as a value here, not as an exception. The messages at the end use no member,
// so they appear even when the screen has been closed meanwhile.
QCoro::Task<> CustomerShopsScreen::_closeBook(QString shopId)
{
    if (!m_controller || m_busy.contains(key(QStringLiteral("close"), shopId)))
        co_return;
    const kit::Guard self(this);
    setBusy(shopId, QStringLiteral("close"), true);
    const std::optional<Failure> failure = co_await m_controller->closeCreditBook(shopId);
    if (self)
        setBusy(shopId, QStringLiteral("close"), false);
    if (!failure)
        AppSnackbar::success(Texts::success(AppLocalizations::current()));
    else
        AppSnackbar::error(friendlyError(*failure));
}

QCoro::Task<> CustomerShopsScreen::_requestBook(QString shopId)
{
    if (!m_controller || m_busy.contains(key(QStringLiteral("request"), shopId)))
        co_return;
    const kit::Guard self(this);
    setBusy(shopId, QStringLiteral("request"), true);
    try {
        // False is no error: it selects the text saying that a request is already pending. Errors
        // are thrown and end in the catch below.
        const bool filed = co_await m_controller->requestCreditBook(shopId);
        const AppLocalizations &l = AppLocalizations::current();
        AppSnackbar::info(filed ? Texts::debtBookRequestSent(l) : Texts::debtBookRequestPending(l));
    } catch (...) {
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    // Placed after the try block so that success and failure both release the button.
    if (self)
        setBusy(shopId, QStringLiteral("request"), false);
}

// The busy key names the shop and not the request, so one answer per shop runs at a time. A
// declined offer that succeeds gives no message; only accepting is confirmed.
QCoro::Task<> CustomerShopsScreen::_answerOffer(QString shopId, QString requestId, bool accept)
{
    if (!m_controller || m_busy.contains(key(QStringLiteral("offer"), shopId)))
        co_return;
    const kit::Guard self(this);
    setBusy(shopId, QStringLiteral("offer"), true);
    const std::optional<Failure> failure = co_await m_controller->respondCreditOffer(requestId, accept);
    if (self)
        setBusy(shopId, QStringLiteral("offer"), false);
    if (failure)
        AppSnackbar::error(friendlyError(*failure));
    else if (accept)
        AppSnackbar::success(Texts::success(AppLocalizations::current()));
}
