/*
 * Builds the card of one joined shop from a State snapshot: a header, an optional credit section
 * and a history button. The constructor lays all of it out once, and nothing here updates it
 * later, so a changed balance, offer or busy flag needs a new card. The credit rules are asked of
 * a MembershipBook made from the membership and the current time. Taps and clicks leave as
 * signals, and widgets that the state does not call for are never created, so their accessors
 * return null.
 */
#include "presentation/screens/customer/customer_shop_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/widgets/common/column_menu.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/clock.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kMoreIcon = 0xE5D4;
constexpr char16_t kLeaveIcon = 0xE9BA;
constexpr char16_t kReceiptIcon = 0xE8B0;
constexpr char16_t kPaymentIcon = 0xE8A1;
constexpr char16_t kBookIcon = 0xE865;

QLabel *text(const QString &value, TextSize size, TextWeight weight, const QColor &color)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapped label aligns by its own text's direction: a Latin shop name would sit on the left
    // in an Arabic card.
    const bool rtl = AppLocalizations::current().localeName() == u"ar";
    // AlignAbsolute stops Qt from mirroring left and right in a right-to-left layout; without it
    // the side chosen here for Arabic would be flipped back.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    label->setStyleSheet(AppStyle::text(size, weight, color) + QStringLiteral(" background: transparent;"));
    return label;
}

// The "variant" property is set before the button is first shown, so the style sheet sees it when
// it first styles the button. A button that is not outlined leaves the property unset and keeps
// the default look.
IconTextButton *fullButton(const QString &name, const QString &label, char16_t icon, bool outlined,
                           const QColor &ink = AppTheme::ink())
{
    auto *button = new IconTextButton(name, icon, ink);
    button->setText(label);
    if (outlined)
        button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

// The photo with the open-state dot on its bottom end corner.
class ShopPhoto : public QWidget
{
public:
    ShopPhoto(const ShopModel &shop, QWidget *parent = nullptr) : QWidget(parent), m_open(shop.isOpen())
    {
        setFixedSize(56, 56);
        auto *avatar =
            new UserAvatar(shop.photoUrl().value_or(QString()), 56, MaterialIcon::storefront, this);
        avatar->setGeometry(0, 0, 56, 56);
        m_dot = new QWidget(this);
        m_dot->setObjectName(QStringLiteral("shopStatusDot"));
        const QColor dot = m_open ? AppTheme::success() : AppTheme::shopClosedInk();
        m_dot->setProperty("dotColor", dot.name());
        // Lets a plain QWidget paint the whole style sheet box. The radius of 8 is half of the 16
        // side, which makes the square a circle.
        m_dot->setAttribute(Qt::WA_StyledBackground);
        m_dot->setStyleSheet(QStringLiteral("background: %1; border: 2px solid %2; border-radius: 8px;")
                                 .arg(dot.name(), AppTheme::white().name()));
        m_dot->setFixedSize(16, 16);
    }

protected:
    // Places the dot at the bottom end corner: in a 56 x 56 photo it goes to (40, 40) when the
    // layout runs left to right and to (0, 40) when it runs right to left.
    void resizeEvent(QResizeEvent *) override
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_dot->move(rtl ? 0 : width() - 16, height() - 16);
    }
    void changeEvent(QEvent *event) override
    {
        // A change of direction leaves the size as it was, so no resize event would move the dot
        // to the other side. Passing null is fine because resizeEvent() ignores its argument.
        if (event->type() == QEvent::LayoutDirectionChange)
            resizeEvent(nullptr);
        QWidget::changeEvent(event);
    }

private:
    bool m_open;
    QWidget *m_dot;
};

} // namespace

// The state is moved into m_state before anything is built, since the header and the credit
// section read it from there and not from the parameter.
CustomerShopCard::CustomerShopCard(State state, QWidget *parent)
    : TapSurface(parent), m_state(std::move(state))
{
    connect(this, &TapSurface::tapped, this, &CustomerShopCard::openRequested);
    setObjectName(QStringLiteral("customerShopCard"));
    setProperty("shopId", m_state.shop.id());
    setCursor(Qt::PointingHandCursor);
    AppStyle::setBox(this, BoxFill::white, 16, BoxBorder::outline);
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    buildCreditSection(column);
    m_journal = fullButton(QStringLiteral("shopJournalButton"), Texts::log(l), kReceiptIcon, true);
    connect(m_journal, &QPushButton::clicked, this, &CustomerShopCard::journalRequested);
    column->addWidget(m_journal);
}

// Made anew on each call, so expiry is judged at the moment of asking. Code that needs several
// answers about the same instant should keep one copy, as buildCreditSection() does.
MembershipBook CustomerShopCard::book() const
{
    return MembershipBook(m_state.membership, kit::Clock::current().now());
}

Decimal CustomerShopCard::balance() const
{
    return book().balance();
}

bool CustomerShopCard::creditOn() const
{
    return book().creditOn();
}

// An offer or a pending request is passed along with the membership, because either can matter to
// whether the section shows. buildCreditSection() asks this first, so an offer gets its banner
// only when the answer is yes.
bool CustomerShopCard::hasCreditSection() const
{
    return book().showsSection(m_state.offer.has_value(), m_state.requestPending);
}

QWidget *CustomerShopCard::buildHeader()
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new ShopPhoto(m_state.shop));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = text(m_state.shop.shopName(), TextSize::lead, TextWeight::bold, AppTheme::ink());
    name->setObjectName(QStringLiteral("shopCardName"));
    names->addWidget(name);
    names->addWidget(text(Texts::shop(l), TextSize::note, TextWeight::regular, AppTheme::inkFaint()));
    row->addLayout(names, 1);

    const bool open = m_state.shop.isOpen();
    auto *pill = new QLabel(open ? Texts::open(l) : Texts::closed(l));
    pill->setTextFormat(Qt::PlainText);
    pill->setObjectName(QStringLiteral("shopOpenPill"));
    pill->setStyleSheet(
        AppStyle::text(TextSize::small, TextWeight::medium,
                       open ? AppTheme::success() : AppTheme::shopClosedInk()) +
        QStringLiteral(" background: %1; border-radius: 10px; padding: 3px 10px;")
            .arg(open ? AppTheme::shopOpenPillFill().name() : AppTheme::shopClosedPillFill().name()));
    row->addWidget(pill, 0, Qt::AlignVCenter);

    auto *more = new IconButton(kMoreIcon, 22, AppTheme::inkMuted(), QStringLiteral("shopMoreButton"));
    more->setIconSize(QSize());
    more->setFixedSize(24, 23);
    more->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow that Qt draws on a tool button with a menu, which would crowd the icon in
    // this small button.
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is the menu's parent because QToolButton::setMenu() does not take ownership; this
    // way the menu is deleted with the button.
    auto *menu = new QMenu(more);
    ColumnMenu::keepInside(menu);
    m_leave = menu->addAction(MaterialIcon::icon(kLeaveIcon, 20, AppTheme::error(), AppTheme::inkFaint()),
                              Texts::leaveShop(l));
    m_leave->setObjectName(QStringLiteral("leaveShopAction"));
    // Leaving is blocked while an earlier leave call for this shop still runs, so it cannot be
    // asked for twice.
    m_leave->setEnabled(!m_state.busy.contains(QStringLiteral("leave")));
    connect(m_leave, &QAction::triggered, this, &CustomerShopCard::leaveRequested);
    more->setMenu(menu);
    row->addWidget(more, 0, Qt::AlignVCenter);
    return header;
}

// Ends in one of three ways: nothing, the offer banner alone, or the balance with its lines and
// buttons. In the last case credit decides between the close button and the request button, so
// m_close and m_request are never both set.
void CustomerShopCard::buildCreditSection(QVBoxLayout *column)
{
    if (!hasCreditSection())
        return;
    // An open offer takes the place of the whole section. The balance, expiry, limit, pay, close
    // and request pointers then stay null, so callers must test them before use.
    if (m_state.offer) {
        m_offer = buildOfferBanner();
        column->addWidget(m_offer);
        return;
    }
    const AppLocalizations &l = AppLocalizations::current();
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);

    // One copy serves the whole section, so the expiry, limit and button decisions rest on the
    // same moment even if the time passes the expiry while the card is being built.
    const MembershipBook rules = book();
    const Decimal owed = rules.balance();
    auto *balanceRow = new QHBoxLayout;
    balanceRow->addWidget(text(Texts::debtBook(l), TextSize::body, TextWeight::medium, AppTheme::ink()), 1);
    m_balance = text(Fmt::wholeMoney(owed), TextSize::label, TextWeight::bold,
                     rules.owes() ? AppTheme::error() : AppTheme::success());
    m_balance->setObjectName(QStringLiteral("shopBalance"));
    // text() turns wrapping on; the amount has to stay on one line beside its caption, which takes
    // the remaining width.
    m_balance->setWordWrap(false);
    // Set explicitly so that the amount does not inherit the right-to-left direction of an Arabic
    // card, which could reorder its parts.
    m_balance->setLayoutDirection(Qt::LeftToRight);
    balanceRow->addWidget(m_balance);
    column->addLayout(balanceRow);

    const bool credit = rules.creditOn();
    // The membership is optional and is dereferenced here without a test of its own, so this
    // relies on creditOn() being true only when there is one. Keep the credit test first.
    if (credit && m_state.membership->creditExpiry()) {
        const bool expired = rules.expired();
        QString line =
            Texts::creditExpiryDate(l) + QStringLiteral(": ") + Fmt::day(*m_state.membership->creditExpiry());
        if (expired)
            line += Texts::expiredSuffix(l);
        m_expiry = text(line, TextSize::note, TextWeight::regular,
                        expired ? AppTheme::error() : AppTheme::inkFaint());
        m_expiry->setObjectName(QStringLiteral("shopExpiry"));
        column->addWidget(m_expiry);
    }
    // This line does not depend on credit being on: it appears whenever the rules give a limit.
    // Reaching the limit keeps the figure, adds the suffix and turns the line to the error colour.
    if (const std::optional<Decimal> limit = rules.limit()) {
        const bool reached = rules.limitReached();
        QString line = Texts::creditLimit(l) + QStringLiteral(": ") + Fmt::wholeMoney(*limit);
        if (reached)
            line += Texts::ceilingExceededSuffix(l);
        m_limit = text(line, TextSize::note, TextWeight::regular,
                       reached ? AppTheme::error() : AppTheme::inkFaint());
        m_limit->setObjectName(QStringLiteral("shopLimit"));
        column->addWidget(m_limit);
    }
    if (rules.owes()) {
        m_pay = fullButton(QStringLiteral("shopPayButton"), Texts::pay(l), kPaymentIcon, false);
        // The balance is captured by value, so the signal carries the amount this card shows, not
        // one worked out again at the click.
        connect(m_pay, &QPushButton::clicked, this, [this, owed] { emit payRequested(owed); });
        column->addWidget(m_pay);
    }
    if (credit) {
        m_close =
            fullButton(QStringLiteral("shopCloseBookButton"), Texts::closeBook(l), MaterialIcon::lock, true);
        // Both conditions must hold: a book that may be closed still gets a disabled button while
        // "close" is among the busy actions.
        m_close->setEnabled(rules.mayClose() && !m_state.busy.contains(QStringLiteral("close")));
        connect(m_close, &QPushButton::clicked, this, &CustomerShopCard::closeRequested);
        column->addWidget(m_close);
    } else {
        // A pending request keeps the button in place but disabled, with its text saying that the
        // request is waiting, so the customer sees the state and cannot send a second one.
        const bool pending = m_state.requestPending;
        m_request = fullButton(QStringLiteral("shopRequestBookButton"),
                               pending ? Texts::debtBookRequestPending(l) : Texts::requestBookOpening(l),
                               kBookIcon, true);
        m_request->setEnabled(!pending && !m_state.busy.contains(QStringLiteral("request")));
        connect(m_request, &QPushButton::clicked, this, &CustomerShopCard::creditRequested);
        column->addWidget(m_request);
    }
}

// Requires m_state.offer to be set, as it is dereferenced at once; buildCreditSection() checks
// that before calling.
QWidget *CustomerShopCard::buildOfferBanner()
{
    const AppLocalizations &l = AppLocalizations::current();
    const CreditOfferModel offer = *m_state.offer;
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("creditOfferBanner"));
    AppStyle::setBox(banner, BoxFill::creditOffer, 12);
    auto *column = new QVBoxLayout(banner);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(text(Texts::debtBookOffer(l), TextSize::body, TextWeight::bold, AppTheme::ink()));
    QString line = Texts::creditLimit(l) + QStringLiteral(": ") + Fmt::wholeMoney(offer.limit());
    // The expiry is optional and is joined to the limit on the same line after a dot. Its text is
    // added as it stands, unlike the membership's expiry, which goes through Fmt::day().
    if (offer.expiry())
        line += QStringLiteral(" · ") + Texts::creditExpiryDate(l) + QStringLiteral(": ") + *offer.expiry();
    QLabel *terms = text(line, TextSize::note, TextWeight::regular, AppTheme::inkMuted());
    terms->setObjectName(QStringLiteral("creditOfferTerms"));
    column->addWidget(terms);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QString id = offer.id();
    // One flag covers both answers, so while an acceptance is being sent the refusal is disabled
    // too, and the other way round.
    const bool busy = m_state.busy.contains(QStringLiteral("offer"));
    m_refuse = new QPushButton(Texts::refuse(l));
    m_refuse->setObjectName(QStringLiteral("offerRefuseButton"));
    m_refuse->setProperty("variant", QStringLiteral("outlined"));
    m_refuse->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(AppTheme::error().name()));
    m_confirm = new QPushButton(Texts::confirm(l));
    m_confirm->setObjectName(QStringLiteral("offerConfirmButton"));
    for (QPushButton *button : {m_refuse, m_confirm}) {
        button->setEnabled(!busy);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    // The id is copied into both handlers, since the local offer is gone by the time a button is
    // clicked.
    connect(m_refuse, &QPushButton::clicked, this, [this, id] { emit offerAnswered(id, false); });
    connect(m_confirm, &QPushButton::clicked, this, [this, id] { emit offerAnswered(id, true); });
    column->addLayout(buttons);
    return banner;
}
