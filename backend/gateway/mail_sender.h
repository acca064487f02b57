#pragma once
// Runs the outbox's sender (the "send-mail" function of deploy/functions, under the edge-function
// runtime) when a mail is queued (NOTIFY korvani_mail) and on a timer for the retries. One
// delivery runs at a time; wake-ups during it ask for one more. The runtime is the gateway's own
// in the edge-function mode, else one started for mail alone.
#include "gateway/config.h"
#include "gateway/edge_runtime.h"
#include "gateway/pg.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>

class QSocketNotifier;

namespace backend {

class MailSender : public QObject
{
public:
    MailSender(const GatewayConfig &config, EdgeRuntime *sharedRuntime);
    ~MailSender() override;

    // Starts listening and the timer when a server is configured; false when its runtime did not
    // start (the gateway then serves without sending).
    bool start(quint16 gatewayPort);
    // Asks for a delivery now.
    void wake();
    // Delivers what is due on the calling thread, beside the sender's own runs, and answers the
    // sender's answer ({"sent", "failed"}).
    QByteArray deliverNow() const;

private:
    void listen();
    void onNotify();

    const GatewayConfig &m_config;
    EdgeRuntime *m_runtime = nullptr;
    std::unique_ptr<EdgeRuntime> m_ownRuntime;
    PgConnection m_listener;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_timer{this};
    QThreadPool m_worker;
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_stopping{false};
};

} // namespace backend
