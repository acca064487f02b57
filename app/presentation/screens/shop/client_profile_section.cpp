/*
 * Builds the client's card and the report link under it once, in the constructor, from the model
 * it is handed. After that only the balance changes: buildCard keeps the balance label that the
 * shared card builder returns, and setBalance writes into that label whenever the page has
 * something new to show. A click on the link starts openReport as a spawned coroutine, which shows
 * the report sheet for the customer whose id was copied at construction.
 */
#include "presentation/screens/shop/client_profile_section.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kClientReportGlyph = 0xE153;

} // namespace

// The model is read only while the constructor runs, buildCard included; the id is copied because
// the report needs it later. A changed client is therefore not followed by this widget.
ClientProfileSection::ClientProfileSection(Session &session, const ShopCustomerModel &client, QWidget *parent)
    : QWidget(parent), m_session(&session), m_customerId(client.customerId())
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildCard(client));

    auto *reportRow = new QHBoxLayout;
    reportRow->addStretch(1);
    m_report = new QPushButton(Texts::report(l));
    m_report->setObjectName(QStringLiteral("clientReport"));
    m_report->setIcon(MaterialIcon::icon(kClientReportGlyph, 18, AppTheme::error(), AppTheme::inkFaint()));
    m_report->setCursor(Qt::PointingHandCursor);
    m_report->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                       " %2 padding: 2px 4px; min-height: 28px; }")
            .arg(AppTheme::error().name(), AppStyle::font(TextSize::note, TextWeight::medium)));
    // A click handler cannot await, so the coroutine is handed to kit::spawn together with a
    // label.
    connect(m_report, &QPushButton::clicked, this, [this] { kit::spawn(openReport(), "report client"); });
    reportRow->addWidget(m_report);
    column->addLayout(reportRow);
}

QWidget *ClientProfileSection::buildCard(const ShopCustomerModel &client)
{
    using Book = CustomerBookParts;
    const AppLocalizations &l = AppLocalizations::current();
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(Book::text(client.name().value_or(QString()), TextSize::lead, TextWeight::bold,
                              AppTheme::ink(), QStringLiteral("clientName")));
    QLabel *phone = Book::text(Bidi::ltr(client.phone().value_or(QString())), TextSize::note,
                               TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientPhone"));
    // A hidden widget takes no room in the column, so when the label's text is empty the stars
    // move up under the name.
    phone->setHidden(phone->text().isEmpty());
    who->addWidget(phone);
    who->addWidget(new RatingStars(*m_session, QStringLiteral("customer"), client.customerId(), 15));
    // Turned to local time before the date is cut off: a client who joined at 23:30 UTC is shown,
    // at UTC+1, with the next day. A missing time gives an invalid date, and the line then ends
    // after the colon.
    const QDate joined = client.joinedAt().toLocalTime().date();
    who->addWidget(Book::text(
        Texts::joinDate(l) + QStringLiteral(": ") + (joined.isValid() ? Fmt::day(joined) : QString()),
        TextSize::small, TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientJoined")));
    who->addWidget(Book::text(
        Texts::orderCount(l) + QStringLiteral(": ") + QString::number(client.orderCount().value_or(0)),
        TextSize::small, TextWeight::regular, AppTheme::inkMuted(), QStringLiteral("clientOrders")));
    const Book::CustomerCard card = Book::customerCard(
        QStringLiteral("clientHeader"),
        new UserAvatar(client.photoUrl().value_or(QString()), 64, MaterialIcon::personOutline), who, true,
        QStringLiteral("clientBalance"));
    // The builder makes this label along with the frame; without keeping it, setBalance would have
    // nothing to write into.
    m_balance = card.balance;
    return card.frame;
}

void ClientProfileSection::setBalance(std::optional<Decimal> balance, bool reading)
{
    CustomerBookParts::showBalance(m_balance, balance, reading);
}

QCoro::Task<> ClientProfileSection::openReport()
{
    const AppLocalizations &l = AppLocalizations::current();
    // Each reason pairs a fixed key, the same in every language, with its text in the current one.
    co_await ReportSheet::show(Session::of(m_session),
                               {{QStringLiteral("fake_account"), Texts::reasonFakeAccount(l)},
                                {QStringLiteral("repeat_cancel"), Texts::reasonRepeatedCancellations(l)},
                                {QStringLiteral("other"), Texts::other(l)}},
                               QStringLiteral("report_customer"), m_customerId);
}
