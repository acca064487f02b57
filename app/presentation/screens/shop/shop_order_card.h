#pragma once

#include "data/models/order_model.h"
#include "data/models/report_evidence.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AppLocalizations;
class BusyIds;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ShopController;

// The card of an active order on the shop's orders screen: the customer, the order's age, its
// progress, its first three lines and total, the preparation countdown, and the shop's actions
// for its status. A tap opens the order's details.
class Session;
namespace kit {
class Tween;
}

class OrderCard : public TapSurface
{
    Q_OBJECT
public:
    // `busy` holds the orders whose decision is running, shared by the screen's cards: the actions
    // follow their order's flag there, so a card rebuilt while its order's decision runs refuses a
    // second tap and comes back when the decision ends. The decisions go to `session`'s shop, the
    // screen's (the card is built when its row comes into view).
    OrderCard(OrderModel order, QString lineLanguage, bool highlighted, std::shared_ptr<BusyIds> busy,
              Session &session, QWidget *parent = nullptr);

    const OrderModel &order() const { return m_order; }
    bool isHighlighted() const { return m_highlighted; }
    // Moves the background to (or from) the highlight over 300 ms on the kit clock.
    void animateHighlight(bool on);
    // 0 white, 1 the full highlight.
    double highlightLevel() const { return m_level; }
    // Redraws the age and the countdown for the current time.
    void tick();

    // The lines shown (three at most).
    QList<QLabel *> lineLabels() const { return m_lines; }
    QLabel *countdownLabel() const { return m_countdown; }
    // The action buttons of the status, by object name in tests.
    QList<QPushButton *> actions() const { return m_actions; }

    // The report's reasons: "fake_payment_info" first when a pending "order" proof names it.
    static QStringList reportReasonKeys(const ShopController &controller, const OrderModel &order);
    static ReportEvidence reportExtras(const OrderModel &order, bool arabic);

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // "5 min", "3h", else "day/month" of the creation time as the model holds it.
    static QString _ago(const QDateTime &createdAt, const QDateTime &now, const AppLocalizations &l);
    // "M:SS" under an hour, "H:MM:SS" from one hour, "Temps écoulé" when negative.
    static QString _fmtRemaining(qint64 seconds, const AppLocalizations &l);

    void paintBackground(double level);
    QWidget *_buildActions();
    QHBoxLayout *_pendingRow(const AppLocalizations &l);
    QFrame *_readyNotice(const AppLocalizations &l);
    QPushButton *_returnButton();
    QPushButton *actionButton(const QString &name, const QString &label);
    void setActionsEnabled(bool enabled);
    // Marks the order busy and disables the actions; false when a decision already runs.
    bool begin();
    // Runs one decision of a busy order, then clears its flag; a failure shows its friendly text.
    // The card may be rebuilt or gone when the call ends: the shared busy set outlives it.
    // Nothing is called once the controller is gone.
    static QCoro::Task<> runDecision(std::shared_ptr<BusyIds> busy, QPointer<ShopController> controller,
                                     QString id, std::function<QCoro::Task<>(ShopController &)> call);

    // Asks the reason of a refusal or a return, then runs `call(id, reason)` as a decision.
    QCoro::Task<> reasonDecision(QString title, QString confirm,
                                 std::function<QCoro::Task<>(ShopController &, QString, QString)> call);
    QCoro::Task<> _acceptDialog();
    QCoro::Task<> _rejectDialog();
    QCoro::Task<> _returnDialog();
    QCoro::Task<> _reportOrder();

    OrderModel m_order;
    double m_level = 0;
    kit::Tween *m_tween = nullptr;
    QString m_lineLanguage;
    bool m_highlighted;
    std::shared_ptr<BusyIds> m_busy;
    QPointer<Session> m_session;
    QPointer<ShopController> m_controller;
    QLabel *m_age = nullptr;
    QLabel *m_countdown = nullptr;
    QList<QLabel *> m_lines;
    QList<QPushButton *> m_actions;
};
