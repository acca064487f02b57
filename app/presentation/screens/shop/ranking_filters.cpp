/*
 * Builds chip sets for RankingScreen, pairing each value with the label at the same index. "all"
 * stands first because the screen's constructor selects the first value; labels follow the
 * language current at the call.
 */
#include "presentation/screens/shop/ranking_filters.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"

RankingScreen::Filter paymentFilter()
{
    const AppLocalizations &l = AppLocalizations::current();
    return {{QStringLiteral("all"), QStringLiteral("cash"), QStringLiteral("credit")},
            {Texts::allPeople(l), Texts::cashPaymentChip(l), Texts::credit(l)}};
}

RankingScreen::Filter customerKindFilter()
{
    const AppLocalizations &l = AppLocalizations::current();
    return {{QStringLiteral("all"), QStringLiteral("online"), QStringLiteral("offline")},
            {Texts::allPeople(l), Texts::appCustomer(l), Texts::localCustomer(l)}};
}
