#pragma once

#include "data/models/shop_customer_model.h"
#include "presentation/widgets/common/tap_surface.h"

class QLabel;
namespace kit {
class ClockTimer;
}

// One app client in the clients list: photo with a presence dot, name, join date, order count and
// the amount owed when there is one. Pale green while highlighted after a scan. The dot follows the
// clock: a client shown online turns offline when the last sighting grows too old, without a re-read.
// While newer sightings are on their way (`sightingsCurrent` false) an offline dot is not drawn: the
// sighting held may be older than the one the client's app just wrote.
class AppClientCard : public TapSurface
{
    Q_OBJECT
public:
    AppClientCard(const ShopCustomerModel &client, bool highlighted, bool sightingsCurrent = true,
                  QWidget *parent = nullptr);

    const ShopCustomerModel &client() const { return m_client; }
    bool isHighlighted() const { return m_highlighted; }
    bool isOnlineShown() const { return m_online; }
    QLabel *presenceDot() const { return m_dot; }
    // The sightings were read again: the dot is drawn whatever it says.
    void sightingsArrived();
    QLabel *balanceLabel() const { return m_balance; }

    // The owed amount as Fmt::wholeMoney; empty at 0 or below.
    static QString balanceText(std::optional<Decimal> balance);

private:
    // Judges the presence at the clock's now, paints the dot and, while online, waits for the moment
    // it ends (at most a minute, so a changed wall clock is caught up with).
    void judgePresence();

    ShopCustomerModel m_client;
    bool m_highlighted;
    bool m_online = false;
    bool m_sightingsCurrent;
    QLabel *m_dot = nullptr;
    kit::ClockTimer *m_presenceTimer = nullptr;
    QLabel *m_balance = nullptr;
};
