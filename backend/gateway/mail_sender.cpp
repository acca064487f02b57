/*
 * Turns database notifications and timer ticks into POST requests to the send-mail function. The
 * listening connection and its socket notifier feed wake(), which queues a run on a one-thread
 * pool; that run calls deliverNow(), which forwards the request through the edge runtime. The
 * timer also restores a lost listener, so a broken connection delays mail by at most about one
 * poll interval while the database can be reached. start() has to set the runtime before anything
 * can be delivered; until then wake() and deliverNow() do nothing.
 */
#include "gateway/mail_sender.h"

#include "gateway/http.h"

#include <QSocketNotifier>
#include <libpq-fe.h>

namespace backend {

QList<QPair<QString, QString>> MailSettings::environment() const
{
    // Without a host and a sender address each value is empty, even where a user or password is
    // set.
    const bool on = configured();
    return {{QStringLiteral("KORVANI_SMTP_HOST"), on ? host : QString()},
            {QStringLiteral("KORVANI_SMTP_PORT"), on && port ? QString::number(port) : QString()},
            {QStringLiteral("KORVANI_SMTP_SECURITY"), on ? security : QString()},
            {QStringLiteral("KORVANI_SMTP_USER"), on ? user : QString()},
            {QStringLiteral("KORVANI_SMTP_PASSWORD"), on ? password : QString()},
            {QStringLiteral("KORVANI_MAIL_FROM"), on ? from : QString()},
            // The runtime's own setting for further certificate authorities.
            {QStringLiteral("DENO_CERT"), on ? caFile : QString()}};
}

QString MailSettings::address() const
{
    // A port that is set wins; with port 0, "tls" gives 465, "none" 25 and any other text 587.
    const quint16 p = port                                ? port
                      : security == QLatin1String("tls")  ? 465
                      : security == QLatin1String("none") ? 25
                                                          : 587;
    return host + QLatin1Char(':') + QString::number(p);
}

MailSender::MailSender(const GatewayConfig &config, EdgeRuntime *sharedRuntime)
    : m_config(config), m_runtime(sharedRuntime), m_listener(config.conninfo)
{
    // LISTEN belongs to the database session. With this flag a dropped connection is not quietly
    // reopened without it: ensureOpen() throws until listen() has called close().
    m_listener.setKeepsSessionState(true);
    m_worker.setMaxThreadCount(1);
    m_timer.setObjectName(QStringLiteral("mail_delivery"));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A listener lost with its connection is replaced here.
        if (!m_notifier)
            listen();
        wake();
    });
}

MailSender::~MailSender()
{
    m_timer.stop();
    // Deleted by hand because child objects go only after the members, when the listener's socket
    // would already be closed under the notifier.
    delete m_notifier;
    // A delivery under way calls back into the gateway, whose thread may be the one waiting
    // here: the runtime goes first, which ends the delivery at once (its mails stay leased until
    // their lease ends, then go again).
    m_stopping = true;
    if (m_worker.activeThreadCount() > 0 && m_runtime)
        m_runtime->stop();
    m_worker.waitForDone();
}

bool MailSender::start(quint16 gatewayPort)
{
    if (!m_config.mail.configured())
        return true;
    if (!m_runtime) {
        m_ownRuntime = std::make_unique<EdgeRuntime>(m_config);
        if (!m_ownRuntime->start(gatewayPort)) {
            m_ownRuntime.reset();
            qWarning("korvani-gateway: mail stays in the outbox: the sender's runtime did not start");
            return false;
        }
        m_runtime = m_ownRuntime.get();
    }
    listen();
    m_timer.start(m_config.mail.pollInterval);
    wake();
    return true;
}

void MailSender::listen()
{
    // The notifier watches the old socket, so it goes before that socket is closed; each new
    // connection needs a new one.
    delete m_notifier;
    m_notifier = nullptr;
    try {
        m_listener.close();
        m_listener.ensureOpen();
        m_listener.command("LISTEN korvani_mail");
    } catch (const PgError &e) {
        qWarning("korvani-gateway: mail sender not listening (%s); the timer still runs it",
                 qPrintable(e.sqlState));
        m_listener.close();
        return;
    }
    m_notifier = new QSocketNotifier(PQsocket(m_listener.raw()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MailSender::onNotify);
}

void MailSender::onNotify()
{
    if (!m_listener.isOpen() || !PQconsumeInput(m_listener.raw())) {
        // This runs inside the notifier's own signal, so the deletion waits for the event loop.
        // The null pointer tells the next timer tick to listen again.
        m_notifier->deleteLater();
        m_notifier = nullptr;
        m_listener.close();
        return;
    }
    bool any = false;
    // All waiting notifications are taken together: five queued mails lead to one wake-up.
    while (PGnotify *n = PQnotifies(m_listener.raw())) {
        any = true;
        PQfreemem(n);
    }
    if (any)
        wake();
}

void MailSender::wake()
{
    // A run that is queued but not yet started covers this request too, so at most one waits
    // behind the one at work.
    if (!m_runtime || m_pending.exchange(true))
        return;
    m_worker.start([this] {
        // Cleared before the delivery, so a mail queued while it runs can ask for another run.
        // Clearing it afterwards would swallow that wake-up.
        m_pending = false;
        deliverNow();
    });
}

QByteArray MailSender::deliverNow() const
{
    if (!m_runtime)
        return {};
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/send-mail");
    const QByteArray key = m_config.serviceKey.toUtf8();
    request.headers = {
        {"apikey", key}, {"authorization", "Bearer " + key}, {"content-type", "application/json"}};
    request.body = "{}";
    const HttpResponse r = m_runtime->forward(request, QStringLiteral("send-mail"));
    if (r.status != 200 && !m_stopping)
        qWarning("korvani-gateway: mail delivery answered %d", r.status);
    return r.body;
}

} // namespace backend
