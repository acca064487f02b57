// The outbox delivered through a real SMTP server on loopback (aiosmtpd, tests/backend/mail/
// smtp_sink.py): codes arrive in the account's language and verify; a server that is down, or
// refuses, gets the mail later or never, counted; several senders deliver each mail once; a code
// that ended is not sent. Time moves by moving the rows' times back, never by sleeping.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "qt_print.h"
#include "wait.h"

#include "gateway/gateway.h"
#include "gateway/mail_sender.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port kept from everyone else (an outgoing connection's ephemeral port, another
// test's server) while the SMTP server is down between two starts: a socket bound to a free port
// with SO_REUSEADDR and never listening, which the server's own reuse-address bind may share.
class PortHold
{
public:
    // The address starts zeroed, so its port is 0 and the kernel picks a free one at the bind;
    // getsockname then reads the pick back, and ntohs turns it to host order. If the bind or the
    // read-back fails, m_port keeps its 0.
    PortHold() : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The option has to be on before the bind, because that is when the kernel decides whether
        // an address may be shared.
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // In and out: getsockname takes the room available here and writes back the size it used.
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~PortHold() { ::close(m_fd); }
    PortHold(const PortHold &) = delete;
    PortHold &operator=(const PortHold &) = delete;

    // 0 when no port could be had.
    quint16 port() const { return m_port; }

private:
    // Owned: closed in the destructor. Copying is deleted because two copies would close the same
    // descriptor.
    int m_fd;
    quint16 m_port = 0;
};

// What one start of the SMTP server should do. The defaults give a server that accepts mail in
// clear and asks for no login.
struct SinkOptions
{
    bool refuse = false;
    QString tls = QStringLiteral("none"); // "none", "starttls" or "implicit"
    // The password is handed over only along with a user; an empty user leaves both off the
    // command line.
    QString user, password;
};

// The SMTP server: started and stopped at will on the same port, its records read back.
class Sink
{
public:
    // Starts nothing: port() stays 0 until the first start().
    explicit Sink(QString record, QString cert, QString key)
        : m_record(std::move(record)), m_cert(std::move(cert)), m_key(std::move(key))
    {}
    // Runs before the members are destroyed, so the server process has ended by the time the port
    // hold is released.
    ~Sink() { stop(); }

    // Stops a server still running, then starts one with these options and returns once it has
    // said where it listens. The ASSERTs end only this function: after a failed start the calling
    // test goes on, with the failure recorded.
    void start(const SinkOptions &o = {})
    {
        stop();
        // Made at the first start and kept until the Sink goes, across each stop() and start().
        // Mail settings that already name the port thus stay right after a restart.
        if (!m_hold) {
            m_hold = std::make_unique<PortHold>();
            ASSERT_NE(m_hold->port(), 0) << "no loopback port for the SMTP server";
            m_port = m_hold->port();
        }
        QStringList args{
            QStringLiteral(KORVANI_MAIL_SINK), QStringLiteral("--record"), m_record, QStringLiteral("--port"),
            QString::number(m_port),           QStringLiteral("--tls"),    o.tls};
        if (o.refuse)
            args << QStringLiteral("--refuse");
        // Both TLS modes need the certificate; a server in clear is not given one.
        if (o.tls != QLatin1String("none"))
            args << QStringLiteral("--cert") << m_cert << QStringLiteral("--key") << m_key;
        if (!o.user.isEmpty())
            args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
        m_process = std::make_unique<QProcess>();
        // Errors from Python show up in the test's own output, while standard output stays piped
        // for the "listening on" line read below.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("/usr/bin/python3"), args);
        const QRegularExpression listening(QStringLiteral("^listening on (\\d+)"));
        // An exited process ends the wait as well, so a server that dies at once is reported at
        // once. The line read next is then empty, or not the expected one, and the match fails.
        ASSERT_TRUE(testsupport::waitFor([&] {
            m_process->waitForReadyRead(50);
            return m_process->canReadLine() || m_process->state() == QProcess::NotRunning;
        })) << "the SMTP server did not start";
        const auto match = listening.match(QString::fromUtf8(m_process->readLine()));
        ASSERT_TRUE(match.hasMatch()) << "the SMTP server did not start (python3-aiosmtpd missing?)";
        m_port = quint16(match.captured(1).toUInt());
    }

    // Asks the server to end by closing its standard input, and kills it if it has not ended in
    // ten seconds. Does nothing when no server runs, so start() and the destructor may call it
    // freely. The port hold and the record file are left alone.
    void stop()
    {
        if (!m_process)
            return;
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
        m_process.reset();
    }

    quint16 port() const { return m_port; }

    // Reads the whole record file afresh at each call, one JSON object a line, so it can be polled
    // while the server runs and still works after it has stopped. A file that cannot be opened, as
    // before the first record, gives an empty list.
    QList<QJsonObject> records() const
    {
        QList<QJsonObject> out;
        QFile f(m_record);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }

    // The records not marked as refused, in the order they were written; a record without the
    // "refused" key counts as accepted.
    QList<QJsonObject> accepted() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : records())
            if (!r.value(QLatin1String("refused")).toBool())
                out.append(r);
        return out;
    }

private:
    QString m_record, m_cert, m_key;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<PortHold> m_hold;
};

// Each test gets an emptied database, a Sink not yet started and a record file of its own; the
// backend and the certificates are shared. A test usually starts the sink, gives its port to the
// gateway with setMail(), causes a mail and then looks at both ends: the sink's records and the
// rows of private.mail_outbox.
class MailDelivery : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // An authority of its own and the TLS servers' certificate from it; the sender trusts the
        // authority through its CA file.
        const int rc = QProcess::execute(
            QStringLiteral("sh"),
            {QStringLiteral("-ec"),
             QStringLiteral(
                 "cd '%1'; key='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes'; "
                 "openssl req -x509 $key -days 2 -subj '/CN=Korvani test authority' "
                 "-keyout ca.key -out ca.pem 2>/dev/null; "
                 "openssl req $key -subj /CN=localhost -keyout key.pem -out cert.csr 2>/dev/null; "
                 "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' > ext; "
                 "openssl x509 -req -in cert.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
                 "-extfile ext -out cert.pem 2>/dev/null")
                 .arg(s_dir->path())});
        ASSERT_EQ(rc, 0) << "openssl could not make a certificate";
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the keys and certificates from the disk.
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // The backend outlives the single test, so mails and codes of the test before must go
        // first. The record needs no clearing: m_dir belongs to the fixture object, which
        // GoogleTest makes anew for each test.
        testsupport::Backend::instance().resetDatabase();
        m_sink = std::make_unique<Sink>(m_dir.filePath(QStringLiteral("record.jsonl")),
                                        s_dir->filePath("cert.pem"), s_dir->filePath("key.pem"));
    }

    void TearDown() override
    {
        // The settings live in the shared gateway and would carry over to the next test. They are
        // emptied before the sink goes, so the gateway is not left set to a server that has been
        // taken away.
        setMail({});
        m_sink.reset();
    }

    // Settings for the sink on `port`, with no user or password; the TLS tests add those
    // themselves. `security` is the sender's word for the mode, which differs from the sink's: see
    // SecureCase.
    static backend::MailSettings settingsFor(quint16 port, const QString &security = QStringLiteral("none"))
    {
        backend::MailSettings m;
        m.host = QStringLiteral("127.0.0.1");
        m.port = port;
        m.security = security;
        m.from = QStringLiteral("Korvani <no-reply@korvani.test>");
        m.caFile = s_dir->filePath("ca.pem");
        // Only what the tests ask for runs: no timer fires during a test.
        m.pollInterval = std::chrono::hours(1);
        return m;
    }

    void setMail(const backend::MailSettings &m)
    {
        // The configuration is filled in before setMail(), so the Deno path and the functions
        // folder are there when the mail settings take effect. Values already set are kept.
        testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) {
            // The sender runs under Deno whichever way the gateway runs the functions.
            gw.adjustConfig([](backend::GatewayConfig &c) {
                // The environment variable wins over the path built into the test.
                if (c.denoPath.isEmpty())
                    c.denoPath = qEnvironmentVariable("KORVANI_DENO", QStringLiteral(KORVANI_MAIL_DENO));
                if (c.functionsDir.isEmpty())
                    c.functionsDir = QStringLiteral(KORVANI_MAIL_FUNCTIONS);
            });
            gw.setMail(m);
        });
    }

    // One delivery pass of the gateway's sender, run here: {"sent", "failed"}.
    QJsonObject deliverNow()
    {
        // Only the pointer is fetched inside onGateway(); the pass itself runs in the caller, and
        // its result is back when this returns. Without a sender the object is empty, and its
        // "sent" reads as 0.
        backend::MailSender *sender = nullptr;
        testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { sender = gw.mailSender(); });
        if (!sender)
            return {};
        return QJsonDocument::fromJson(sender->deliverNow()).object();
    }

    static QJsonArray sql(const QString &query, const QVariantList &params = {})
    {
        return testsupport::Backend::instance().sql(query, params);
    }
    static QString one(const QString &query, const QVariantList &params = {})
    {
        const QJsonArray rows = sql(query, params);
        if (rows.isEmpty())
            return QStringLiteral("<none>");
        const QJsonObject row = rows.at(0).toObject();
        const QJsonValue v = row.value(row.keys().first());
        // QJsonDocument holds only arrays and objects, so another value is wrapped in an array,
        // written out and stripped of its brackets: true becomes "[true]" and then "true", the
        // number 24 becomes "24", and a null becomes "null".
        return v.isString() ? v.toString()
                            : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                                  .mid(1)
                                  .chopped(1);
    }

    // The clock moves: every time the outbox and the codes keep goes back by `seconds`.
    static void advance(int seconds)
    {
        // All the times of a row move together, so the distances between them stay as they were. A
        // null time stays null, since null minus an interval is null: a mail without an expiry or
        // a lease does not gain one.
        sql(QStringLiteral("update private.mail_outbox set next_attempt_at = next_attempt_at - "
                           "make_interval(secs => $1::int),"
                           " created_at = created_at - make_interval(secs => $1::int),"
                           " expires_at = expires_at - make_interval(secs => $1::int),"
                           " leased_until = leased_until - make_interval(secs => $1::int)"),
            {seconds});
        // The codes move by the same amount as their mails; otherwise a mail could expire while
        // its code still had its full time left.
        sql(QStringLiteral(
                "update private.email_codes set expires_at = expires_at - make_interval(secs => $1::int),"
                " next_resend_at = next_resend_at - make_interval(secs => $1::int),"
                " created_at = created_at - make_interval(secs => $1::int)"),
            {seconds});
    }

    // A customer in `language` asks for a code to verify `address`.
    testsupport::TestUser askVerifyCode(const QString &language, const QString &address)
    {
        // The language is set before the code is asked for, so the mail is written for an account
        // that already has it. The address goes into the JSON unescaped, so it must hold no quotes
        // or backslashes.
        const testsupport::TestUser u =
            testsupport::Backend::instance().createUser(QStringLiteral("customer"));
        sql(QStringLiteral("update public.users set language = $1 where id = $2::uuid"), {language, u.id});
        const Reply r =
            call("POST", QStringLiteral("/functions/v1/send-email-otp"),
                 QStringLiteral(R"({"mode":"verify","email":"%1"})").arg(address).toUtf8(), u.accessToken);
        // EXPECT, because an ASSERT would return without a value, which a function returning a
        // user cannot do.
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return u;
    }

    QString status() const
    {
        return one(QStringLiteral("select status from private.mail_outbox order by id desc limit 1"));
    }
    int attempts() const
    {
        return one(QStringLiteral("select attempts from private.mail_outbox order by id desc limit 1"))
            .toInt();
    }

    // Shared by the tests of the suite: making the authority and the certificate once is enough.
    static inline QTemporaryDir *s_dir = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<Sink> m_sink;
};

// The first number of exactly six digits: the word boundaries keep it from matching inside a
// longer one. Empty when there is none, which the caller's size check catches.
QString codeIn(const QString &body)
{
    return QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(body).captured(1);
}

struct CodeCase
{
    const char *language, *purpose;
};

TEST_F(MailDelivery, ACodeArrivesInTheAccountsLanguageAndVerifies)
{
    m_sink->start();
    setMail(settingsFor(m_sink->port()));
    const CodeCase cases[] = {{"ar", "verify"}, {"fr", "verify"}, {"ar", "reset"}, {"fr", "reset"}};
    // Counts the mails so far. The sink and its record stay the same for the four cases, so after
    // case n exactly n accepted mails are expected and the last is the one to look at.
    int n = 0;
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.purpose);
        const QString language = QString::fromLatin1(c.language);
        const QString address = QStringLiteral("someone.%1@example.com").arg(++n);
        testsupport::TestUser u;
        if (QLatin1String(c.purpose) == QLatin1String("verify")) {
            u = askVerifyCode(language, address);
        } else {
            // For a reset the address must already be the account's: the request carries only the
            // username and no access token, as from someone who cannot sign in.
            u = testsupport::Backend::instance().createUser(QStringLiteral("customer"), {},
                                                            QStringLiteral("123456"), address);
            sql(QStringLiteral("update public.users set language = $1 where id = $2::uuid"),
                {language, u.id});
            const Reply r =
                call("POST", QStringLiteral("/functions/v1/send-email-otp"),
                     QStringLiteral(R"({"mode":"reset","username":"%1"})").arg(u.username).toUtf8());
            ASSERT_EQ(r.status, 200) << r.body.constData();
        }
        // The new mail wakes the sender: nothing here asks for a delivery.
        ASSERT_TRUE(testsupport::waitFor([&] { return m_sink->accepted().size() == n; }))
            << "status " << status().toStdString();
        const QJsonObject mail = m_sink->accepted().last();
        EXPECT_EQ(mail.value("rcpt_tos").toArray(), QJsonArray{address});
        EXPECT_EQ(mail.value("mail_from").toString(), "no-reply@korvani.test");
        EXPECT_EQ(mail.value("to").toString(), address);
        EXPECT_EQ(mail.value("from").toString(), "Korvani <no-reply@korvani.test>");
        const QString code = codeIn(mail.value("body").toString());
        ASSERT_EQ(code.size(), 6);
        // The expected text comes from the database function that writes code mails, given the
        // code read out of the mail. The comparison thus shows that encoding, sending and decoding
        // left subject and body unchanged.
        const QJsonObject expected =
            sql(QStringLiteral("select subject, body from private.code_mail($1, $2, $3)"),
                {language, QString::fromLatin1(c.purpose), code})
                .at(0)
                .toObject();
        EXPECT_EQ(mail.value("subject").toString(), expected.value("subject").toString());
        EXPECT_EQ(mail.value("body").toString(), expected.value("body").toString());
        EXPECT_TRUE(mail.value("canonical").toBool());
        // The mark of a header encoded as UTF-8 in base64, needed because a raw header in ASCII
        // cannot hold the Arabic or accented letters.
        EXPECT_TRUE(mail.value("raw_subject").toString().startsWith(QLatin1String("=?UTF-8?B?")))
            << mail.value("raw_subject").toString().toStdString();
        EXPECT_EQ(mail.value("content_type").toString(), "text/plain");
        EXPECT_EQ(mail.value("charset").toString(), "utf-8");
        EXPECT_EQ(mail.value("transfer_encoding").toString(), "base64");
        EXPECT_TRUE(mail.value("date_ok").toBool()) << mail.value("raw_date").toString().toStdString();
        // 36 characters of hex digits and dashes, the length of a written UUID, at the domain of
        // the From address.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[0-9a-f-]{36}@korvani\\.test>$"))
                        .match(mail.value("message_id").toString())
                        .hasMatch())
            << mail.value("message_id").toString().toStdString();
        EXPECT_EQ(mail.value("defects").toArray(), QJsonArray());
        // 78 characters is the line length the mail format recommends staying within.
        EXPECT_LE(mail.value("longest_line").toInt(), 78);
        // Marked once the server's acceptance reached the sender.
        EXPECT_TRUE(testsupport::waitFor([&] { return status() == QLatin1String("sent"); }))
            << status().toStdString();
        EXPECT_EQ(attempts(), 1);

        if (QLatin1String(c.purpose) == QLatin1String("verify")) {
            const Reply verified =
                call("POST", QStringLiteral("/functions/v1/verify-email-otp"),
                     QStringLiteral(R"({"mode":"verify","code":"%1"})").arg(code).toUtf8(), u.accessToken);
            EXPECT_EQ(verified.status, 200) << verified.body.constData();
            EXPECT_EQ(
                one(QStringLiteral("select email_verified from public.users where id = $1::uuid"), {u.id}),
                "true");
        } else {
            // check_only asks whether the code is good without giving a new password; like the
            // request, it goes by username and without a token.
            const Reply checked =
                call("POST", QStringLiteral("/functions/v1/verify-email-otp"),
                     QStringLiteral(R"({"mode":"reset","check_only":true,"username":"%1","code":"%2"})")
                         .arg(u.username, code)
                         .toUtf8());
            EXPECT_EQ(checked.status, 200) << checked.body.constData();
        }
    }
}

TEST_F(MailDelivery, AServerThatWasDownGetsTheMailOnceItIsUp)
{
    // Started once just to get a port: the hold then keeps it bound without listening, so a
    // connection there is refused and no other program can answer in the server's place.
    m_sink->start();
    m_sink->stop(); // its port now refuses connections
    setMail(settingsFor(m_sink->port()));
    askVerifyCode(QStringLiteral("fr"), QStringLiteral("late@example.com"));
    ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == 1; })) << status().toStdString();
    EXPECT_EQ(status(), "queued");
    const QString refused = one(QStringLiteral("select last_error from private.mail_outbox"));
    EXPECT_TRUE(refused.startsWith("no connection")) << refused.toStdString();

    m_sink->start();
    // The first failure put the next try a minute ahead, so this pass finds nothing due although
    // the server is up again. Moving time by 61 seconds makes the mail due.
    deliverNow();
    EXPECT_EQ(attempts(), 1) << "not due before its minute";
    advance(61);
    deliverNow();
    // The gateway's own sender may be the one that took it.
    ASSERT_TRUE(testsupport::waitFor([&] { return status() == QLatin1String("sent"); }))
        << status().toStdString();
    // A sent mail must stay sent: neither a pass right away nor one an hour later may deliver it
    // again.
    deliverNow();
    advance(3600);
    deliverNow();
    ASSERT_EQ(m_sink->accepted().size(), 1);
    EXPECT_EQ(m_sink->accepted().at(0).value("rcpt_tos").toArray(), QJsonArray{"late@example.com"});
    EXPECT_EQ(status(), "sent");
    // The refused connection and the delivery; the passes that found nothing due are not counted.
    EXPECT_EQ(attempts(), 2);
}

TEST_F(MailDelivery, ARefusingServerIsTriedAgainLaterAndLaterThenTheMailFails)
{
    m_sink->start({.refuse = true});
    setMail(settingsFor(m_sink->port()));
    askVerifyCode(QStringLiteral("ar"), QStringLiteral("refused@example.com"));
    ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == 1; })) << status().toStdString();
    // Each wait doubles: 1, 2, 4 then 8 minutes; the code's own ten minutes are kept out of it.
    sql(QStringLiteral("update private.mail_outbox set expires_at = null"));
    // In the first round the mail waits 60 seconds: after 55 a pass must leave it, after 5 more it
    // is due and attempts go from 1 to 2. The rounds of 120, 240 and 480 bring it to 5. The 5
    // seconds are also the room for real time passing during a round; a slower round would make
    // the mail due early.
    for (int wait : {60, 120, 240, 480}) {
        SCOPED_TRACE(wait);
        const int before = attempts();
        advance(wait - 5);
        deliverNow();
        EXPECT_EQ(attempts(), before) << "not due yet";
        advance(5);
        deliverNow();
        // Whichever sender took it, once.
        ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == before + 1; })) << attempts();
    }
    EXPECT_EQ(status(), "failed");
    EXPECT_EQ(attempts(), 5);
    // The server's own reply is kept as the reason of the failure.
    EXPECT_EQ(one(QStringLiteral("select last_error from private.mail_outbox")),
              "554 5.7.1 Refused by the test server");
    advance(3600);
    deliverNow();
    EXPECT_EQ(attempts(), 5) << "given up";
    // One record per try, all refused: the count at the server agrees with the attempts in the
    // outbox.
    EXPECT_EQ(m_sink->records().size(), 5);
    EXPECT_TRUE(m_sink->accepted().isEmpty());
}

TEST_F(MailDelivery, ACodeThatEndedIsNotSentLate)
{
    m_sink->start();
    m_sink->stop();
    setMail(settingsFor(m_sink->port()));
    askVerifyCode(QStringLiteral("ar"), QStringLiteral("first@example.com"));
    ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == 1; })) << status().toStdString();
    m_sink->start();
    // 601 seconds is past both the one-minute wait and the code's ten minutes. The mail would be
    // due, and the server is up, so only the expiry can hold it back.
    advance(10 * 60 + 1);
    EXPECT_EQ(deliverNow().value("sent").toInt(), 0);
    EXPECT_EQ(status(), "expired");
    EXPECT_TRUE(m_sink->records().isEmpty());
}

TEST_F(MailDelivery, ANewCodeRetiresTheUnsentMailOfTheOldOne)
{
    m_sink->start();
    m_sink->stop();
    setMail(settingsFor(m_sink->port()));
    const testsupport::TestUser u = askVerifyCode(QStringLiteral("fr"), QStringLiteral("again@example.com"));
    ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == 1; })) << status().toStdString();
    // The server is up before the new code is asked for, so the new mail can go at its first try
    // while the old one still waits for its second.
    m_sink->start();
    // A new code may be asked for a minute later; the old mail is not due again before then.
    sql(QStringLiteral("update private.email_codes set next_resend_at = now() - interval '1 second'"));
    const Reply again =
        call("POST", QStringLiteral("/functions/v1/send-email-otp"),
             QByteArrayLiteral(R"({"mode":"verify","email":"again@example.com"})"), u.accessToken);
    ASSERT_EQ(again.status, 200) << again.body.constData();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_sink->accepted().size() == 1; }));
    // Ordered by id, so the old mail comes first. The wait is needed because the sink records a
    // mail before the sender has marked it sent.
    const QJsonArray expected{QJsonObject{{"status", "expired"}}, QJsonObject{{"status", "sent"}}};
    const auto statuses = [] {
        return sql(QStringLiteral("select status from private.mail_outbox order by id"));
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return statuses() == expected; }))
        << QJsonDocument(statuses()).toJson(QJsonDocument::Compact).constData();
    // A further pass must not bring the retired mail back.
    EXPECT_EQ(deliverNow().value("sent").toInt(), 0);
    const QString code = codeIn(m_sink->accepted().at(0).value("body").toString());
    const Reply verified =
        call("POST", QStringLiteral("/functions/v1/verify-email-otp"),
             QStringLiteral(R"({"mode":"verify","code":"%1"})").arg(code).toUtf8(), u.accessToken);
    EXPECT_EQ(verified.status, 200) << "the mail that went carries the code that works";
}

TEST_F(MailDelivery, SendersAtWorkTogetherDeliverEachMailOnce)
{
    m_sink->start();
    setMail(settingsFor(m_sink->port()));
    // Two more senders beside the gateway's, each with its own runtime, woken by the same mails.
    backend::GatewayConfig config;
    // Copied after setMail(), which has filled in the Deno path and the functions folder the two
    // extra senders need as well.
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { config = gw.config(); });
    std::vector<std::unique_ptr<backend::MailSender>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(std::make_unique<backend::MailSender>(config, nullptr));
        ASSERT_TRUE(others.back()->start(quint16(testsupport::Backend::instance().url().port())));
    }
    // Encoded in base64 this subject is far longer than 78 characters, so the header must be
    // folded over several lines and still be read back whole.
    const QString subject = QStringLiteral("إشعار طويل من المتجر: طلبك جاهز للاستلام الآن، شكراً لثقتك بنا");
    // In SMTP a line with a lone dot ends the message, and leading dots are doubled on the way.
    // These lines would be cut short or changed if that were handled wrongly.
    const QString body = QStringLiteral(".\n..نقطتان في أول السطر\nligne ordinaire\n.fin");
    // One statement adds the 24 mails, so they appear together for all senders to compete over.
    // Each has its own address and its number at the end of the body, which is why the body is
    // compared by its start below.
    sql(QStringLiteral("insert into private.mail_outbox (to_address, language, purpose, subject, body) "
                       "select 'many' || i || '@example.com', 'ar', 'notice', $1, $2 || ' ' || i "
                       "from generate_series(1, 24) i"),
        {subject, body});
    // Every sender runs again at once, on top of the wake-up the mails sent.
    QList<QJsonObject> passes;
    auto *gatewaySender = [&] {
        backend::MailSender *s = nullptr;
        testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { s = gw.mailSender(); });
        return s;
    }();
    for (auto &o : others)
        o->wake();
    gatewaySender->wake();
    ASSERT_TRUE(testsupport::waitFor([&] {
        return one(QStringLiteral("select count(*) from private.mail_outbox where status = 'sent'")) == "24";
    }));
    others.clear(); // waits for their runs to end
    EXPECT_EQ(deliverNow().value("sent").toInt(), 0);
    const QList<QJsonObject> got = m_sink->accepted();
    // A mail delivered twice would make more than 24 records, one lost would make fewer. The sets
    // below add that recipients and message ids are all different, so a double cannot hide a loss.
    ASSERT_EQ(got.size(), 24);
    QSet<QString> to, ids;
    for (const QJsonObject &m : got) {
        to.insert(m.value("rcpt_tos").toArray().at(0).toString());
        ids.insert(m.value("message_id").toString());
        EXPECT_EQ(m.value("subject").toString(), subject);
        EXPECT_TRUE(m.value("body").toString().startsWith(
            QStringLiteral(".\n..نقطتان في أول السطر\nligne ordinaire\n.fin ")))
            << m.value("body").toString().toStdString();
        EXPECT_LE(m.value("longest_line").toInt(), 78);
        EXPECT_EQ(m.value("defects").toArray(), QJsonArray());
    }
    EXPECT_EQ(to.size(), 24);
    EXPECT_EQ(ids.size(), 24);
    // No mail needed a second try: the senders did not take one from each other.
    EXPECT_EQ(one(QStringLiteral("select max(attempts) from private.mail_outbox")), "1");
}

// The two sides name the modes differently: TLS from the first byte is "tls" for the sender and
// "implicit" for the sink.
struct SecureCase
{
    const char *security;  // the sender's setting
    const char *serverTls; // the sink's
};

TEST_F(MailDelivery, OverTlsWithAPasswordTheMailArrives)
{
    const SecureCase cases[] = {{"starttls", "starttls"}, {"tls", "implicit"}};
    int n = 0;
    for (const SecureCase &c : cases) {
        SCOPED_TRACE(c.security);
        // Each round restarts the server in its own mode on the same port and adds to the same
        // record file, so n counts over both rounds.
        m_sink->start({.tls = QString::fromLatin1(c.serverTls),
                       .user = QStringLiteral("shopmail"),
                       .password = QStringLiteral("s3cret pass")});
        backend::MailSettings m = settingsFor(m_sink->port(), QString::fromLatin1(c.security));
        m.user = QStringLiteral("shopmail");
        m.password = QStringLiteral("s3cret pass");
        setMail(m);
        askVerifyCode(QStringLiteral("ar"), QStringLiteral("secure%1@example.com").arg(++n));
        ASSERT_TRUE(testsupport::waitFor([&] { return m_sink->accepted().size() == n; }))
            << status().toStdString() << " "
            << one(QStringLiteral(
                       "select coalesce(last_error, '') from private.mail_outbox order by id desc limit 1"))
                   .toStdString();
        // The user the server saw log in, and that the mail came over TLS: arriving alone would
        // not show either.
        EXPECT_EQ(m_sink->accepted().last().value("auth").toString(), "shopmail");
        EXPECT_TRUE(m_sink->accepted().last().value("tls").toBool());
    }
}

TEST_F(MailDelivery, NoPasswordGoesOutWithoutTls)
{
    m_sink->start();
    // A user and password with security left at "none": the sender has to give up before handing
    // them over.
    backend::MailSettings m = settingsFor(m_sink->port());
    m.user = QStringLiteral("shopmail");
    m.password = QStringLiteral("s3cret pass");
    setMail(m);
    askVerifyCode(QStringLiteral("fr"), QStringLiteral("clear@example.com"));
    // The try counts as a failed one with its reason stored, and the server has no mail on record.
    ASSERT_TRUE(testsupport::waitFor([&] { return attempts() == 1; })) << status().toStdString();
    EXPECT_EQ(one(QStringLiteral("select last_error from private.mail_outbox")),
              "no password is sent without TLS");
    EXPECT_TRUE(m_sink->records().isEmpty());
}

TEST_F(MailDelivery, WithoutAServerMailsStayQueued)
{
    // Empty settings name no server. The mail is still written to the outbox and the request still
    // answers 200, but no try is made, so it stays at 0 attempts.
    setMail({});
    askVerifyCode(QStringLiteral("ar"), QStringLiteral("kept@example.com"));
    EXPECT_EQ(status(), "queued");
    EXPECT_EQ(attempts(), 0);
    EXPECT_EQ(testsupport::Backend::instance().mailOutbox().size(), 1);
}

} // namespace
