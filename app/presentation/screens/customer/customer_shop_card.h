#pragma once

#include "data/models/credit_offer_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "presentation/controllers/customer/membership_book.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QSet>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QPushButton;

// One joined shop on the shops screen: photo with its open dot, name, open pill, the leave menu,
// the credit-book section and the history button. It only reports what was tapped; the screen
// runs the actions and rebuilds the card from the controller's lists.
class CustomerShopCard : public TapSurface
{
    Q_OBJECT
public:
    struct State
    {
        ShopModel shop;
        std::optional<ShopCustomerModel> membership;
        std::optional<CreditOfferModel> offer;
        bool requestPending = false;
        // Actions of this shop whose call is running ("close", "request", "offer", "leave").
        QSet<QString> busy;
    };
    explicit CustomerShopCard(State state, QWidget *parent = nullptr);

    Decimal balance() const;
    bool creditOn() const;
    // Whether the credit section shows at all, and whether it is the offer banner.
    bool hasCreditSection() const;

    // "Carnet de dette" balance, expiry and limit lines; null when not shown.
    QLabel *balanceLabel() const { return m_balance; }
    QLabel *expiryLabel() const { return m_expiry; }
    QLabel *limitLabel() const { return m_limit; }
    QWidget *offerBanner() const { return m_offer; }
    QPushButton *payButton() const { return m_pay; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *requestButton() const { return m_request; }
    QPushButton *offerRefuseButton() const { return m_refuse; }
    QPushButton *offerConfirmButton() const { return m_confirm; }
    QPushButton *journalButton() const { return m_journal; }
    QAction *leaveAction() const { return m_leave; }
    const ShopModel &shop() const { return m_state.shop; }

signals:
    void openRequested();
    void journalRequested();
    void leaveRequested();
    void payRequested(Decimal balance);
    void closeRequested();
    void creditRequested();
    void offerAnswered(const QString &requestId, bool accept);

private:
    MembershipBook book() const;
    QWidget *buildHeader();
    void buildCreditSection(class QVBoxLayout *column);
    QWidget *buildOfferBanner();

    State m_state;
    QLabel *m_balance = nullptr;
    QLabel *m_expiry = nullptr;
    QLabel *m_limit = nullptr;
    QWidget *m_offer = nullptr;
    QPushButton *m_pay = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_request = nullptr;
    QPushButton *m_refuse = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_journal = nullptr;
    QAction *m_leave = nullptr;
};
