/*
 * Lays out one client card and keeps its presence dot in step with the clock. The constructor
 * builds the labels once; afterwards only the dot changes. judgePresence paints it and, while the
 * client is online, starts a single-shot timer that calls it again, so the chain ends by itself at
 * the first offline verdict. sightingsArrived lifts the ban on drawing an offline dot and judges
 * once more.
 */
#include "presentation/screens/shop/clients_app_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int kAvatar = 48;
constexpr int kDot = 14;
// The longest a shown presence goes without being judged again.
constexpr qint64 kRejudgeMs = 60'000;

// Plain text, so a name that holds markup is shown as typed instead of being rendered.
QLabel *line(const QString &text, const QString &name, TextSize size, TextWeight weight, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet(AppStyle::text(size, weight, color));
    return label;
}

} // namespace

AppClientCard::AppClientCard(const ShopCustomerModel &client, bool highlighted, bool sightingsCurrent,
                             QWidget *parent)
    : TapSurface(parent), m_client(client), m_highlighted(highlighted), m_sightingsCurrent(sightingsCurrent)
{
    setObjectName(QStringLiteral("appClientCard"));
    setCursor(Qt::PointingHandCursor);
    QColor background = AppTheme::white();
    if (highlighted) {
        background = AppTheme::accent();
        background.setAlphaF(0.22f);
    }
    // HexArgb keeps the alpha; a plain name() would write no alpha and the highlight would come
    // out opaque. The selector names this card, so the labels inside it do not get the border too.
    setStyleSheet(QStringLiteral("QFrame#appClientCard { background: %1; border: 1px solid %2;"
                                 " border-radius: 12px; }")
                      .arg(background.name(QColor::HexArgb), AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::current();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    // The dot sits on the avatar's bottom-right corner in both directions.
    auto *avatarBox = new QWidget;
    avatarBox->setFixedSize(kAvatar, kAvatar);
    auto *avatar = new UserAvatar(client.photoUrl().value_or(QString()), kAvatar, MaterialIcon::personOutline,
                                  avatarBox);
    avatar->setGeometry(0, 0, kAvatar, kAvatar);
    m_dot = new QLabel(avatarBox);
    m_dot->setTextFormat(Qt::PlainText);
    m_dot->setObjectName(QStringLiteral("presenceDot"));
    // 48 - 14 = 34: the dot covers pixels 34 to 47 both ways. It is placed by geometry, since a
    // layout would be mirrored in a right-to-left language.
    m_dot->setGeometry(kAvatar - kDot, kAvatar - kDot, kDot, kDot);
    m_presenceTimer = kit::Clock::current().createTimer(this);
    m_presenceTimer->setSingleShot(true);
    connect(m_presenceTimer, &kit::ClockTimer::timeout, this, &AppClientCard::judgePresence);
    // Called by hand the first time, because the timer is started nowhere but in judgePresence.
    // The dot and the timer must both exist by now.
    judgePresence();
    row->addWidget(avatarBox, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(line(client.name().value_or(QString()), QStringLiteral("clientName"), TextSize::label,
                          TextWeight::bold, AppTheme::ink()));
    texts->addWidget(line(Texts::joinDate(l) + QStringLiteral(": ") + Fmt::day(client.joinedAt()),
                          QStringLiteral("clientJoined"), TextSize::small, TextWeight::regular,
                          AppTheme::inkMuted()));
    texts->addWidget(
        line(Texts::orderCount(l) + QStringLiteral(": ") + QString::number(client.orderCount().value_or(0)),
             QStringLiteral("clientOrders"), TextSize::small, TextWeight::regular, AppTheme::inkMuted()));
    row->addLayout(texts, 1);

    // With nothing owed no label is made at all, and balanceLabel() stays null.
    const QString owed = balanceText(client.debtBalance());
    if (!owed.isEmpty()) {
        m_balance =
            line(owed, QStringLiteral("clientBalance"), TextSize::label, TextWeight::bold, AppTheme::error());
        row->addWidget(m_balance, 0, Qt::AlignVCenter);
    }
}

void AppClientCard::judgePresence()
{
    const QDateTime now = kit::Clock::current().now();
    m_online = m_client.isOnline(now);
    m_dot->setStyleSheet(
        QStringLiteral("background: %1; border: 2px solid %2; border-radius: %3px;")
            .arg((m_online ? AppTheme::success() : AppTheme::error()).name(), AppTheme::white().name())
            .arg(kDot / 2));
    // An online dot is drawn in either case; an offline one only once the sightings are current.
    m_dot->setVisible(m_online || m_sightingsCurrent);
    if (!m_online) {
        // Only a newer sighting, which comes with a re-read and a new card, makes it online again.
        m_presenceTimer->stop();
        return;
    }
    // Reading lastSeen without a check rests on isOnline having just said yes.
    const qint64 left = now.msecsTo(m_client.lastSeen()->addSecs(ShopCustomerModel::onlineWindowSecs));
    // With 25 s left the timer fires after 25 s; 150 s left is cut to 60 s and judged again then.
    // Zero or less becomes 1 ms, so the wait is never negative.
    m_presenceTimer->start(std::chrono::milliseconds(std::clamp<qint64>(left, 1, kRejudgeMs)));
}

void AppClientCard::sightingsArrived()
{
    if (m_sightingsCurrent)
        return;
    m_sightingsCurrent = true;
    judgePresence();
}

QString AppClientCard::balanceText(std::optional<Decimal> balance)
{
    if (!balance || *balance <= 0)
        return {};
    return Fmt::wholeMoney(*balance);
}
