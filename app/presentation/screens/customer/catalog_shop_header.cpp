/*
 * Builds the shop card from one reading of the customer's membership, then runs the actions its
 * buttons start. The constructor derives m_balance and m_creditEnabled first, because the build
 * steps decide from them which rows and buttons exist, and each step appends to m_column from top
 * to bottom. The figures are not updated afterwards; only the request button follows the
 * controller. Closing and requesting a credit book are coroutines that share m_busy and m_credit,
 * so one runs at a time, and each checks that the card still exists before touching it after an
 * await.
 */
#include "presentation/screens/customer/catalog_shop_header.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/customer/membership_book.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/widgets/common/fake_products_sheet.h"
#include "presentation/widgets/common/impersonated_shop_sheet.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These code points lie in Unicode's private use area, so they mean something only in the icon
// font that draws them.
constexpr char16_t kLockOpenIcon = 0xE898;
constexpr char16_t kFlagIcon = 0xE153;
constexpr char16_t kPaymentIcon = 0xE8A1;
constexpr char16_t kBookIcon = 0xE865;

// The button comes back without text or parent: the caller sets the text, and adding it to
// m_column gives it the card as parent.
QPushButton *fullButton(const QString &name, char16_t icon, bool outlined)
{
    auto *button = new IconTextButton(name, icon, AppTheme::ink());
    if (outlined)
        button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

// The report's evidence: the fake products among the catalogue, or the genuine shop among the
// customer's others; nothing for the other reasons.
QCoro::Task<std::optional<ReportEvidence>> collectEvidence(QPointer<CustomerController> controller,
                                                           QString reason, QString language, QString shopId)
{
    // The parameters are taken by value so that the coroutine keeps its own copies while a sheet
    // is open. The controller pointer turns null if the controller is deleted first, and the
    // report then goes without evidence.
    if (!controller)
        co_return ReportEvidence();
    if (reason == QLatin1String("fake_products"))
        co_return co_await pickFakeProducts(controller->catalog(), language);
    if (reason == QLatin1String("fake_identity")) {
        // The reported shop is left out of the choices, since it cannot be the genuine shop that
        // it copies. A customer with no other shop gets an empty list here.
        QList<ShopChoice> others;
        for (const ShopModel &shop : controller->myShops()) {
            if (shop.id() != shopId)
                others.append({shop.id(), shop.shopName()});
        }
        co_return co_await pickImpersonatedShop(others);
    }
    // Reached for "always_closed" and "other", the reasons that ask for nothing more.
    co_return ReportEvidence();
}

} // namespace

CatalogShopHeader::CatalogShopHeader(const ShopModel &shop, CustomerController &controller, Session &session,
                                     QWidget *parent)
    : QFrame(parent), m_shop(shop), m_session(&session), m_controller(&controller)
{
    setObjectName(QStringLiteral("catalogShopHeader"));
    // The selector names this object, so the border and background do not spread to the labels and
    // buttons inside the card.
    setStyleSheet(
        QStringLiteral("#catalogShopHeader { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::of(this);
    const QString id = shop.id();

    // Without a membership the balance is a default Decimal and credit is off, which leads to the
    // request button and no limit or expiry row.
    const std::optional<ShopCustomerModel> membership =
        m_controller ? m_controller->creditForShop(id) : std::nullopt;
    m_balance = membership ? membership->debtBalance().value_or(Decimal()) : Decimal();
    m_creditEnabled = membership && membership->creditEnabled();
    // Read once, so that the expired test and the count of days left are made against the same
    // instant.
    const QDateTime now = kit::Clock::current().now();

    // The layout must exist before the build steps, which all append to it.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);
    buildIdentity(l);
    buildFigures(membership, now, l);
    buildActions(l);
}

void CatalogShopHeader::buildIdentity(const AppLocalizations &l)
{
    const ShopModel &shop = m_shop;
    const QString id = shop.id();
    auto *avatar = new UserAvatar(shop.photoUrl().value_or(QString()), 84, MaterialIcon::storefront);
    m_column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new QLabel(shop.shopName());
    // Plain text keeps a shop name that contains markup from being rendered as rich text, which
    // QLabel would otherwise detect by itself.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("headerShopName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    AppStyle::setText(name, TextSize::title, TextWeight::bold, TextTone::ink);
    m_column->addWidget(name);

    m_rating =
        new RatingStars(*m_session, QStringLiteral("shop"), id, 18, Texts::ratePrefix(l) + shop.shopName());
    m_column->addWidget(m_rating, 0, Qt::AlignHCenter);

    auto *openRow = new QHBoxLayout;
    openRow->setSpacing(6);
    openRow->addStretch(1);
    // One colour serves both the lock icon and the label, so the two cannot disagree about the
    // open state.
    const QColor openColor = shop.isOpen() ? AppTheme::success() : AppTheme::error();
    auto *lockIcon = new QLabel;
    lockIcon->setTextFormat(Qt::PlainText);
    lockIcon->setPixmap(
        MaterialIcon::pixmap(shop.isOpen() ? kLockOpenIcon : MaterialIcon::lock, 18, openColor));
    openRow->addWidget(lockIcon);
    m_open = new QLabel(shop.isOpen() ? Texts::open(l) : Texts::closed(l));
    m_open->setTextFormat(Qt::PlainText);
    m_open->setObjectName(QStringLiteral("headerOpen"));
    m_open->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(openColor.name()));
    openRow->addWidget(m_open);
    openRow->addStretch(1);
    m_column->addLayout(openRow);

    m_report = new QPushButton(Texts::report(l));
    m_report->setObjectName(QStringLiteral("headerReport"));
    m_report->setProperty("variant", QStringLiteral("text"));
    m_report->setCursor(Qt::PointingHandCursor);
    m_report->setIcon(MaterialIcon::icon(kFlagIcon, 18, AppTheme::error(), AppTheme::inkFaint()));
    AppStyle::setTextTone(m_report, TextTone::error);
    // A slot cannot await, so the coroutine is handed to kit::spawn to run on its own.
    connect(m_report, &QPushButton::clicked, this, [this] { kit::spawn(_report(), "shop report"); });
    m_column->addWidget(m_report, 0, Qt::AlignHCenter);
}

void CatalogShopHeader::buildFigures(const std::optional<ShopCustomerModel> &membership, const QDateTime &now,
                                     const AppLocalizations &l)
{
    const QString id = m_shop.id();
    m_accepted = addRow(QStringLiteral("headerAccepted"), Texts::acceptedOrders(l),
                        QString::number(m_controller->acceptedOrdersForShop(id)), AppTheme::ink());
    m_debt = addRow(QStringLiteral("headerDebt"), Texts::totalDebt(l), Fmt::wholeMoney(m_balance),
                    MembershipBook::owesAny(m_balance) ? AppTheme::error() : AppTheme::success());
    // m_creditEnabled is true only when membership holds a value, which is what allows the
    // dereferences below.
    if (m_creditEnabled) {
        m_limit = addRow(QStringLiteral("headerLimit"), Texts::debtCeiling(l),
                         Fmt::wholeMoney(membership->creditLimit()), AppTheme::ink());
        if (const std::optional<QDateTime> &expiry = membership->creditExpiry()) {
            const QString date = Fmt::day(*expiry);
            const bool expired = membership->creditExpired(now);
            // An expired book shows the date alone in the error colour. Otherwise the days left
            // follow the date, and each part is wrapped separately so that a right-to-left
            // language does not mix up their order.
            const QString value =
                expired ? date
                        : Bidi::compose(QStringLiteral("%1 · %2"),
                                        {Bidi::ltr(date),
                                         Bidi::isolate(Texts::expiresInDays(l).arg(daysLeft(now, *expiry)))});
            m_expiry = addRow(QStringLiteral("headerExpiry"), Texts::creditExpiryDate(l), value,
                              expired ? AppTheme::error() : AppTheme::ink());
        }
    }
}

void CatalogShopHeader::buildActions(const AppLocalizations &l)
{
    // Both conditions are needed: a debt left at a shop where credit is off shows in the debt row
    // but gets no pay button.
    if (m_creditEnabled && MembershipBook::owesAny(m_balance)) {
        m_pay = fullButton(QStringLiteral("headerPay"), kPaymentIcon, false);
        m_pay->setText(Texts::settleDebt(l));
        // The amount sent to the payment screen is the m_balance read when the card was built, the
        // same one the debt row shows.
        connect(m_pay, &QPushButton::clicked, this, [this] {
            kit::navigate(
                kit::Router::instance().toNamed(
                    Routes::customerPayment,
                    PaymentRequest::debtRepayment(m_shop.id(), m_shop.shopName(), m_balance).toVariant()),
                "debt payment route");
        });
        m_column->addWidget(m_pay);
    }

    if (m_creditEnabled) {
        m_credit = fullButton(QStringLiteral("headerCloseCredit"), MaterialIcon::lock, true);
        m_credit->setText(Texts::closeBook(l));
        // A book can be closed only once nothing is owed. _closeCreditBook applies the same test
        // when it gives the button back.
        m_credit->setEnabled(!MembershipBook::owesAny(m_balance));
        connect(m_credit, &QPushButton::clicked, this,
                [this] { kit::spawn(_closeCreditBook(), "close credit"); });
    } else {
        m_credit = fullButton(QStringLiteral("headerRequestCredit"), kBookIcon, true);
        connect(m_credit, &QPushButton::clicked, this,
                [this] { kit::spawn(_requestCreditBook(), "request credit"); });
        // Subscribed only in this branch, because refreshRequestButton rewrites the text of
        // m_credit and would turn a close button into a request button. The direct call after it
        // gives the button its first text.
        m_controller->pendingOpenCreditShopIds.subscribe(this, [this] { refreshRequestButton(); });
        refreshRequestButton();
    }
    m_column->addWidget(m_credit);
}

qint64 CatalogShopHeader::daysLeft(const QDateTime &now, const QDateTime &expiry)
{
    // 86400 is the seconds in a day, and integer division drops the rest: 2 days and 23 hours are
    // 255600 seconds, which gives 2. Under a day left gives 0. buildFigures calls this only for a
    // book that has not expired.
    return now.secsTo(expiry) / 86400;
}

// The object name goes to the value label, which is also the one returned, so callers can keep
// hold of the figure and not of its caption.
QLabel *CatalogShopHeader::addRow(const QString &name, const QString &label, const QString &value,
                                  const QColor &color)
{
    auto *row = new QHBoxLayout;
    auto *labelView = new QLabel(label);
    labelView->setTextFormat(Qt::PlainText);
    AppStyle::setText(labelView, TextSize::body, TextTone::inkMuted);
    row->addWidget(labelView);
    row->addStretch(1);
    auto *valueView = new QLabel(value);
    valueView->setTextFormat(Qt::PlainText);
    valueView->setObjectName(name);
    valueView->setStyleSheet(AppStyle::text(TextSize::body, TextWeight::bold, color));
    row->addWidget(valueView);
    m_column->addLayout(row);
    return valueView;
}

// Works out the button afresh from the pending list and m_busy, so it can be called at any moment.
// While a request is on its way but not yet listed as pending, the text still offers the request
// and the button is disabled.
void CatalogShopHeader::refreshRequestButton()
{
    if (!m_controller)
        return;
    const AppLocalizations &l = AppLocalizations::of(this);
    const bool pending = m_controller->pendingOpenCreditShopIds().contains(m_shop.id());
    m_credit->setText(pending ? Texts::debtBookRequestPending(l) : Texts::requestBookOpening(l));
    m_credit->setEnabled(!pending && !m_busy);
}

QCoro::Task<> CatalogShopHeader::_closeCreditBook()
{
    if (m_busy || !m_controller)
        co_return;
    // The card can be deleted while the reply is awaited, for example when the catalogue reloads
    // its row. The guard tells afterwards whether it is still there.
    const kit::Guard self(this);
    // Read before the await, because the language is looked up through this card and the message
    // must still be shown if the card is gone.
    const bool french = AppLocalizations::of(this).isFrench();
    m_busy = true;
    m_credit->setEnabled(false);
    // Failure comes back as a value here: an empty optional means the book was closed.
    const std::optional<Failure> error = co_await m_controller->closeCreditBook(m_shop.id());
    if (error)
        AppSnackbar::error(friendlyError(*error));
    else
        AppSnackbar::success(Texts::success.pick(!french));
    // The message above uses only locals; from here on members are touched, so a deleted card has
    // to stop.
    if (!self)
        co_return;
    m_busy = false;
    // The text stays that of the close button even after a success. Switching to the request
    // button takes a newly built card.
    m_credit->setEnabled(!MembershipBook::owesAny(m_balance));
}

QCoro::Task<> CatalogShopHeader::_requestCreditBook()
{
    if (m_busy || !m_controller)
        co_return;
    const kit::Guard self(this);
    const bool french = AppLocalizations::of(this).isFrench();
    m_busy = true;
    // Called after m_busy is set, which is what disables the button during the request.
    refreshRequestButton();
    // A failure of this request is caught as an exception, so the code after the block still runs
    // and clears m_busy.
    try {
        const bool sent = co_await m_controller->requestCreditBook(m_shop.id());
        // A false result is not treated as an error: the customer is told that a request is
        // already pending.
        AppSnackbar::info((sent ? Texts::debtBookRequestSent : Texts::debtBookRequestPending).pick(!french));
    } catch (...) {
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    if (!self)
        co_return;
    m_busy = false;
    // The pending list is read again, so the button stays disabled if the shop is now in it and is
    // offered again after a failure.
    refreshRequestButton();
}

QCoro::Task<> CatalogShopHeader::_report()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // The first string of each pair is the key and the second the label shown. collectEvidence
    // compares two of these keys, so a renamed key must be changed there too.
    const QList<ReportReason> reasons{
        {QStringLiteral("always_closed"), Texts::reasonAlwaysClosed(l)},
        {QStringLiteral("fake_products"), Texts::reasonFakeProducts(l)},
        {QStringLiteral("fake_identity"), Texts::reasonFakeShopInfo(l)},
        {QStringLiteral("other"), Texts::other(l)},
    };
    const QString language = l.localeName();
    const QString shopId = m_shop.id();
    ReportSheet::Options options;
    // The lambda captures copies and not this, so it does not depend on the card staying alive. It
    // returns collectEvidence's task instead of being a coroutine itself, because a coroutine
    // lambda's captures live in the lambda object and not in the coroutine frame.
    options.collectExtras = [controller = m_controller, language, shopId](QString reason) {
        return collectEvidence(controller, std::move(reason), language, shopId);
    };
    // No member is touched after this await, so no guard is needed here.
    co_await ReportSheet::show(Session::of(m_session), reasons, QStringLiteral("report_shop"), shopId,
                               options);
}
