#pragma once

// The money screens in a 480 x 800 window over shop A, on the stock screens' fixture (fake
// image picker, recorded message bars) with these screens added to its route table.
#include "stock_fixture.h"

#include "l10n/interface_language.h"
#include "presentation/controllers/session/session.h"

#include <QAction>
#include <QToolButton>

namespace moneytest {

class MoneyTest : public stocktest::StockTest
{
protected:
    void SetUp() override;

    // An expense of shop A written as the superuser; answers its id.
    QString expense(const QString &columns, const QString &values);
    // Runs the entry of that name in the menu of a row's "more" button.
    static void runMenuEntry(QWidget *row, const QString &menuButton, const QString &entry);
    // A date literal for the day `offset` days from the app's today: the screens count days in
    // the local zone, the database's current_date in UTC, and the two differ for hours each day.
    QString localDay(int offset) const
    {
        return QStringLiteral("'%1'::date").arg(clock.now().date().addDays(offset).toString(Qt::ISODate));
    }
    // Answers the current confirmation with yes or no.
    void answerConfirm(bool yes);
    // The text of the label (plain or clamped) of that name inside `row`.
    static QString textIn(QWidget *row, const QString &name);
};

// French labels for the tests that run without the screens' fixture.
struct ScopedFrench
{
    ScopedFrench();
    ~ScopedFrench();
    InterfaceLanguage::LocaleSource previous;
};

} // namespace moneytest
