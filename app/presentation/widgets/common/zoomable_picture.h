#pragma once

#include "presentation/widgets/common/network_image.h"

class DialogCard;

// A picture across a card (a payment's receipt): a tap opens it in a dialog where it zooms and pans
// (PictureZoomView), with a close button. The caller sets its size, fit and corners.
class ZoomablePicture : public NetworkImage
{
    Q_OBJECT
public:
    explicit ZoomablePicture(QWidget *parent = nullptr);

    // The dialog a tap opens, made and shown; nothing without a picture. It lives in the overlay
    // until closed, whatever becomes of the card.
    DialogCard *openZoomed();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
