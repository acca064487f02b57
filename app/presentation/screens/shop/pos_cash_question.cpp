/*
 * Fills a dialog card with the reason, a line about completing the sale in cash and two buttons,
 * each of which closes the overlay with its own answer; nothing is sold here.
 */
#include "presentation/screens/shop/pos_cash_question.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QPushButton>

PosCashQuestion::PosCashQuestion(const QString &reason, QWidget *parent)
    : DialogCard(Texts::cashSaleQuestion(AppLocalizations::current()), parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("posConfirmCash"));
    auto *text = new QLabel(reason + QStringLiteral("\n\n") + Texts::saleCompletedInCash(l));
    // The reason is shown literally, and the two line breaks stay a blank line, which rich text
    // would collapse.
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("posConfirmText"));
    text->setWordWrap(true);
    addContent(text);
    QPushButton *cancel = addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("posConfirmCancel"));
    QPushButton *pay = addRaisedAction(Texts::payCash(l));
    pay->setObjectName(QStringLiteral("posConfirmPay"));
    connect(cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, false); });
    connect(pay, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, true); });
}
