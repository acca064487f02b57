#pragma once
// The SMTP server the outbox is delivered through ([mail] in gateway.ini, KORVANI_SMTP_* and
// KORVANI_MAIL_FROM in the environment). No host or no sender address: nothing is sent.
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>

namespace backend {

struct MailSettings
{
    QString host;
    quint16 port = 0;                              // 0: 465 for "tls", 587 for "starttls", 25 for "none"
    QString security = QStringLiteral("starttls"); // "starttls", "tls" (implicit) or "none"
    QString user;
    QString password;
    QString from;   // "Name <address>" or the address alone
    QString caFile; // a PEM file of further authorities to trust (a private server)
    // Mails due again after a refusal wait for this timer; new ones wake the sender at once.
    std::chrono::milliseconds pollInterval{60000};

    bool configured() const { return !host.isEmpty() && !from.isEmpty(); }
    // What the sender reads (deploy/functions/_shared/mail.ts); empty values are to be removed.
    QList<QPair<QString, QString>> environment() const;
    // The host and port the sender may reach, for the runtime's network permission.
    QString address() const;
};

} // namespace backend
