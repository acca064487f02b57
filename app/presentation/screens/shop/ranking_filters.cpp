#include "presentation/screens/shop/ranking_filters.h"

#include "l10n/app_localizations.h"

RankingScreen::Filter paymentFilter()
{
    const AppLocalizations &l = AppLocalizations::current();
    return {{QStringLiteral("all"), QStringLiteral("cash"), QStringLiteral("credit")},
            {l.pick(QStringLiteral("الكل"), QStringLiteral("Tous")),
             l.pick(QStringLiteral("نقداً"), QStringLiteral("Espèces")),
             l.pick(QStringLiteral("دين"), QStringLiteral("Crédit"))}};
}

RankingScreen::Filter customerKindFilter()
{
    const AppLocalizations &l = AppLocalizations::current();
    return {{QStringLiteral("all"), QStringLiteral("online"), QStringLiteral("offline")},
            {l.pick(QStringLiteral("الكل"), QStringLiteral("Tous")),
             l.pick(QStringLiteral("زبون التطبيق"), QStringLiteral("Client app")),
             l.pick(QStringLiteral("زبون محلي"), QStringLiteral("Client local"))}};
}
