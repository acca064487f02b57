#pragma once

#include "presentation/widgets/common/icon_button.h"

class BackHeader;

// The back arrow of the shop's screens reached from the bottom bar. The bar replaces routes, so
// such a screen usually has nothing below it: then the arrow leads to the dashboard instead.
class ShopBackButton : public IconButton
{
    Q_OBJECT
public:
    explicit ShopBackButton(QWidget *parent = nullptr);

    // Back one route when one lies below, else the dashboard in place of the current route.
    static void goBack();
    // A screen's top bar whose chevron follows goBack() instead of the navigator's back.
    static BackHeader *header(const QString &title, const QList<QWidget *> &actions = {});

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateArrow();
};
