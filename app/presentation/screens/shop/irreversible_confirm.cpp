/*
 * Builds a yes-or-no dialog card, waits for the user's answer as a coroutine, and hands it back as
 * a bool.
 */
#include "presentation/screens/shop/irreversible_confirm.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/dialog_card.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QPushButton>

QCoro::Task<bool> confirmIrreversible(QString title, QString text)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("irreversibleConfirm"));
    auto *body = new QLabel(text);
    // Plain text, so markup characters in the message are shown literally.
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("irreversibleText"));
    body->setWordWrap(true);
    AppStyle::setText(body, TextSize::body, TextTone::inkMuted);
    card->addContent(body);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("irreversibleCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QPushButton *confirm = card->addRaisedAction(Texts::deletePermanently(l));
    confirm->setObjectName(QStringLiteral("irreversibleConfirmButton"));
    // Added after the button's own style sheet, so the raised look stays and just the colours
    // change; the selector must match the object name set above.
    confirm->setStyleSheet(
        confirm->styleSheet() +
        QStringLiteral("QPushButton#irreversibleConfirmButton { background: %1; color: %2; }")
            .arg(AppTheme::error().name(), AppTheme::white().name()));
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    // An invalid QVariant also reads as false, so a dialog closed without an answer counts as a
    // refusal.
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    co_return answer.toBool();
}
