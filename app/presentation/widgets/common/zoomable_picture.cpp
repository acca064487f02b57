/*
 * Makes a network picture clickable: releasing the left button opens the same address in a dialog
 * card, shown by a coroutine that runs on by itself.
 */
#include "presentation/widgets/common/zoomable_picture.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/picture_zoom_view.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QMouseEvent>
#include <QPushButton>

ZoomablePicture::ZoomablePicture(QWidget *parent) : NetworkImage(parent)
{
    setCursor(Qt::PointingHandCursor);
}

DialogCard *ZoomablePicture::openZoomed()
{
    if (url().isEmpty())
        return nullptr;
    auto *card = new DialogCard(QString());
    card->setObjectName(QStringLiteral("zoomedPicture"));
    card->addContent(new PictureZoomView(url()));
    QPushButton *close = card->addTextAction(Texts::close(AppLocalizations::of(this)));
    close->setObjectName(QStringLiteral("zoomedPictureClose"));
    // The card is the connection's context and the only thing captured, so closing does not depend
    // on this picture still existing.
    QObject::connect(close, &QPushButton::clicked, card, [card] { kit::Overlay::close(card); });
    // The card goes in as a parameter because a coroutine copies its parameters into its frame; a
    // capture would be gone with the temporary lambda at the first suspension.
    kit::spawn(
        [](DialogCard *content) -> QCoro::Task<> { co_await kit::Overlay::instance().dialog(content); }(card),
        "zoomed picture");
    return card;
}

void ZoomablePicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openZoomed();
}
