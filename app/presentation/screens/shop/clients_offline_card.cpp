/*
 * Lays out one offline customer's card from a copied model: a placeholder avatar, the name over
 * the creation date, and the owed amount at the end of the row. Nothing in it changes after
 * construction, so a changed customer needs a new card. The rule for the owed amount is borrowed
 * from the app clients' card.
 */
#include "presentation/screens/shop/clients_offline_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shop/clients_app_card.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

OfflineClientCard::OfflineClientCard(const OfflineCustomerModel &customer, QWidget *parent)
    : TapSurface(parent), m_customer(customer)
{
    setObjectName(QStringLiteral("offlineClientCard"));
    setCursor(Qt::PointingHandCursor);
    AppStyle::setBox(this, BoxFill::white, 12, BoxBorder::outline);
    const AppLocalizations &l = AppLocalizations::current();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new UserAvatar(QString(), 48, MaterialIcon::personOutline), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(customer.name());
    // The name is shown as typed, even when it holds markup.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("offlineName"));
    AppStyle::setText(name, TextSize::label, TextWeight::bold, TextTone::ink);
    texts->addWidget(name);
    auto *joined = new QLabel(Texts::joinDate(l) + QStringLiteral(": ") + Fmt::day(customer.createdAt()));
    joined->setTextFormat(Qt::PlainText);
    joined->setObjectName(QStringLiteral("offlineJoined"));
    AppStyle::setText(joined, TextSize::small, TextTone::inkMuted);
    texts->addWidget(joined);
    row->addLayout(texts, 1);

    const QString owed = balanceText(customer.balance());
    // Nothing owed means no label, so balanceLabel() can be null and callers must check it.
    if (!owed.isEmpty()) {
        m_balance = new QLabel(owed);
        m_balance->setTextFormat(Qt::PlainText);
        m_balance->setObjectName(QStringLiteral("offlineBalance"));
        AppStyle::setText(m_balance, TextSize::label, TextWeight::bold, TextTone::error);
        row->addWidget(m_balance, 0, Qt::AlignVCenter);
    }
}

// Passed on so that both lists show a debt alike: a balance of 0 or -5 gives an empty text, a
// positive one the whole-money text.
QString OfflineClientCard::balanceText(Decimal balance)
{
    return AppClientCard::balanceText(balance);
}
