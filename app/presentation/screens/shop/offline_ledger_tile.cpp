/*
 * Lays out one journal line as a card, entirely in the constructor: texts on the left of the row
 * layout, an optional value after them. The value label is built by one of two branches or not at
 * all, so valueLabel() can return null. The static helpers hold the sign and colour rules and need
 * no tile.
 */
#include "presentation/screens/shop/offline_ledger_tile.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "presentation/screens/shop/customer_book_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

OfflineLedgerTile::OfflineLedgerTile(const CustomerLogLine &line, QWidget *parent) : TapSurface(parent)
{
    const ActivityLogEntry &entry = line.entry;
    setObjectName(QStringLiteral("offlineLedgerTile"));
    AppStyle::setBox(this, BoxFill::white, 12);
    // Only a line that carries an order reacts to taps.
    setTappable(line.order.has_value());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(CustomerBookParts::text(entry.title, TextSize::body, TextWeight::medium, AppTheme::ink(),
                                             QStringLiteral("ledgerTitle")));
    if (entry.description && !entry.description->isEmpty())
        texts->addWidget(CustomerBookParts::text(*entry.description, TextSize::small, TextWeight::regular,
                                                 AppTheme::inkMuted(), QStringLiteral("ledgerSubtitle")));
    texts->addWidget(CustomerBookParts::text(Fmt::day(entry.at), TextSize::caption, TextWeight::regular,
                                             AppTheme::inkFaint(), QStringLiteral("ledgerDate")));
    row->addLayout(texts, 1);
    // An amount takes precedence over a value label; with neither, m_value stays null and the
    // texts take the full width.
    if (entry.amount) {
        m_value = CustomerBookParts::text(amountText(*entry.amount), TextSize::label, TextWeight::heavy,
                                          isRed(*entry.amount) ? AppTheme::error() : AppTheme::success(),
                                          QStringLiteral("ledgerAmount"));
    } else if (entry.valueLabel) {
        m_value = CustomerBookParts::text(*entry.valueLabel, TextSize::body, TextWeight::bold,
                                          AppTheme::accentText(), QStringLiteral("ledgerAmount"));
    }
    if (m_value) {
        // Keeps number and currency on one line; the texts, which hold the stretch, give way
        // instead.
        m_value->setWordWrap(false);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
    }
}

// Only an amount above zero gets the plus: 250 is prefixed, 0 is not, and isRed(0) is false too,
// so zero shows in green.
QString OfflineLedgerTile::amountText(Decimal amount)
{
    // The sign inside the run: "+250 UM" reads so in Arabic too.
    return Fmt::withCurrency((amount > 0 ? QStringLiteral("+") : QString()) + Fmt::whole(amount));
}
