/*
 * Decides for each HTTP request what has to be done, and starts, reconfigures and stops the parts
 * that do it. serve passes a request to route, which either answers at once or describes REST,
 * edge or platform work, and the runner carries that out and reports through the callback. listen
 * brings up the front, the edge runtime, and then realtime, the hourly purge and mail. m_port
 * stays 0 unless the front and any edge runtime came up, and setMail uses it to tell whether there
 * is anything to restart. The parts are built from the one m_config.
 */
#include "gateway/gateway.h"

#include "gateway/caller.h"
#include "gateway/http_connection.h"
#include "gateway/http_front.h"

#include <QJsonDocument>

namespace backend {

namespace {

// Called for a missing or an invalid key only; any value other than MissingKey gets the second
// answer.
HttpResponse keyRefusal(CallerError e)
{
    if (e == CallerError::MissingKey)
        return HttpResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                             {QStringLiteral("hint"),
                              QStringLiteral("No `apikey` request header or url param was found.")}});
    return HttpResponse::json(
        401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                         {QStringLiteral("hint"),
                          QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}});
}

} // namespace

// The parameter is moved into m_config, so the parts are built from the member; EdgeRuntime keeps
// a reference to it. m_edge is null when edge functions are off, and the runner gets that bare
// pointer without owning it.
Gateway::Gateway(GatewayConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)),
      m_db(m_config.conninfo, Database::Use::Platform, m_config.statementTimeout), m_auth(m_config, m_db),
      m_functions(m_db, m_auth), m_storage(m_config, m_db),
      m_edge(m_config.edgeFunctions ? std::make_unique<EdgeRuntime>(m_config) : nullptr),
      m_realtime(m_config, m_db, m_config.conninfo), m_runner(m_config, m_edge.get()),
      m_front(std::make_unique<HttpFront>(*this))
{
    m_purgeTimer.setObjectName(QStringLiteral("account_purge"));
    // Only set up here: listen starts the timer after a first purge of its own, so a gateway that
    // failed to start never purges.
    m_purgeTimer.setInterval(std::chrono::hours(1));
    connect(&m_purgeTimer, &QTimer::timeout, this, &Gateway::purgeDeletedAccounts);
}

Gateway::~Gateway()
{
    // Work still running may use this object, its configuration or the edge runtime, so it has to
    // finish before anything is taken down. The mail sender goes before m_edge because it was
    // given a pointer to it.
    m_runner.waitForDone();
    m_mail.reset();
    m_edge.reset();
    m_realtime.reset();
    m_front.reset();
}

quint16 Gateway::listen()
{
    // Done before the port opens, while no request of this gateway can be writing to the storage
    // directory.
    StorageService::removeLeftovers(m_config.storageDir);
    m_port = m_front->listen(m_config.host, m_config.port) ? m_front->serverPort() : 0;
    // The front must already be listening, because functions call back into this gateway and start
    // waits until the runtime serves. If it does not come up, listen returns 0 and realtime, the
    // purge timer and mail are not started.
    if (m_port && m_edge && !m_edge->start(m_port))
        m_port = 0;
    if (m_port) {
        m_realtime.startListening();
        purgeDeletedAccounts();
        m_purgeTimer.start();
        startMail();
    }
    return m_port;
}

// Needs m_port to be set. Without mail settings m_mail stays null.
void Gateway::startMail()
{
    if (m_config.mail.configured()) {
        m_mail = std::make_unique<MailSender>(m_config, m_edge.get());
        m_mail->start(m_port);
    }
}

void Gateway::setMail(const MailSettings &mail)
{
    // The old sender is destroyed before the settings it was built with change and before the
    // runtime it points to is restarted. Before listen has succeeded the new settings are just
    // stored, and listen's startMail picks them up.
    m_mail.reset();
    m_config.mail = mail;
    if (!m_port)
        return;
    // The functions' runtime reads the server's settings when it starts.
    if (m_edge) {
        m_edge->stop();
        m_edge->start(m_port);
    }
    startMail();
}

// Returns the number the SQL function reports, or -1 when the purge itself failed. A failure to
// remove pictures afterwards is logged but leaves that number as it is.
int Gateway::purgeDeletedAccounts()
{
    PgConnection &c = m_db.conn();
    int purged = -1;
    try {
        c.rollbackQuietly();
        // The states let through silently below are 3F000, no such schema, and 42883, no such
        // function.
        purged = c.exec("SELECT private.purge_deleted_accounts()").text(0, 0).toInt();
    } catch (const PgError &e) {
        // A database without the app's schema (the gateway's own tests) has nothing to purge.
        if (e.sqlState != QLatin1String("3F000") && e.sqlState != QLatin1String("42883"))
            qWarning("korvani-gateway: the account purge failed (%s)", qPrintable(e.sqlState));
        return -1;
    }
    // The pictures only the purged accounts' rows showed go with them (the queue keeps them for
    // the next run if this fails).
    try {
        m_storage.removeQueued();
    } catch (const PgError &e) {
        // Clears the failed transaction, so the next user of this shared connection does not
        // inherit it.
        c.rollbackQuietly();
        qWarning("korvani-gateway: removing the purged accounts' pictures failed (%s)", qPrintable(e.sqlState));
    }
    return purged;
}

quint64 Gateway::memoryTrims() const
{
    return m_front->memoryTrims();
}

qint64 Gateway::heldBodyBytes() const
{
    return m_front->heldBodyBytes();
}

qint64 Gateway::heldBodyBytes(const QString &address) const
{
    // The address is turned into its client group first, since the counts are kept per group; the
    // address methods below do the same.
    return m_front->heldBodyBytes(clientGroup(address));
}

qsizetype Gateway::userRequestsWaiting(const QString &userId, Pool pool) const
{
    // The key has to name the share as the runner counts it: a user by id with no group, an
    // address, in the method below, with its group in both places.
    return m_runner.requestsWaiting(pool, {CallerShares::Kind::User, userId, {}});
}

qsizetype Gateway::addressRequestsWaiting(const QString &address, Pool pool) const
{
    const QString group = clientGroup(address);
    return m_runner.requestsWaiting(pool, {CallerShares::Kind::Address, group, group});
}

qsizetype Gateway::requestsWaitingFrom(const QString &address, Pool pool) const
{
    // Asks by group alone, whereas addressRequestsWaiting asks for a single share of the Address
    // kind.
    return m_runner.addressRequestsWaiting(pool, clientGroup(address));
}

int Gateway::requestsRunningFrom(const QString &address, Pool pool) const
{
    return m_runner.addressRequestsRunning(pool, clientGroup(address));
}

int Gateway::requestsRunning(Pool pool) const
{
    return m_runner.requestsRunning(pool);
}

// Covers the realtime connection, the gateway's own one and those of the runner.
void Gateway::resetConnections()
{
    m_realtime.reset();
    m_db.reset();
    m_runner.resetConnections();
}

void Gateway::setStatementTimeout(std::chrono::milliseconds timeout)
{
    // The value goes to three places: the configuration for objects built later, the gateway's own
    // database and the runner. The reset follows the change, so a connection opened after it can
    // take up the new limit.
    m_config.statementTimeout = timeout;
    m_db.setStatementTimeout(timeout);
    m_db.reset();
    m_runner.setStatementTimeout(timeout);
}

void Gateway::setConnectionTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds idle)
{
    // Only the configuration changes; nothing is reset here, unlike with the statement timeout.
    m_config.headerTimeout = header;
    m_config.idleTimeout = idle;
}

void Gateway::serve(HttpRequest request, std::function<void(HttpResponse)> done)
{
    // Must be a statement of its own before run, which takes the request by move. Platform work
    // holds its own copy of the request for the same reason.
    RoutedRequest routed = route(request);
    m_runner.run(std::move(request), std::move(routed), std::move(done));
}

bool Gateway::isHeavy(const HttpRequest &request) const
{
    // Each embed opens a parenthesis in select; counting them is enough to tell a heavy tree.
    int embeds = 0;
    // select=id,author(name),comments(id,user(name)) counts 3. Parameters ending in ".select" add
    // to the same sum, and so does a parenthesis opened for something else, such as an aggregate,
    // so the count can exceed the number of embeds.
    for (const auto &item : request.query)
        if (item.first == QLatin1String("select") || item.first.endsWith(QLatin1String(".select")))
            embeds += int(item.second.count(QLatin1Char('(')));
    return embeds >= m_config.heavyEmbeds;
}

// Runs no database work itself. The order of the checks matters: address and size first, then the
// two paths that need no valid key here, then key and token, and only then the service.
RoutedRequest Gateway::route(const HttpRequest &request)
{
    RoutedRequest routed;
    const auto now = [&routed](HttpResponse answer) {
        routed.answer = std::move(answer);
        return routed;
    };
    // The work receives the database to use, so it must build its services on that one and not on
    // m_db. It captures this, which is why the destructor waits for the runner.
    const auto later = [&routed](std::function<HttpResponse(Database &)> work) {
        routed.work = RoutedRequest::Work::Platform;
        routed.platform = std::move(work);
        return routed;
    };
    // Procedures count a caller by the last entry of x-forwarded-for, which is the peer: without
    // one the entry would be whatever the client wrote there.
    if (request.peer.isEmpty())
        return now(HttpResponse::restError(400, QStringLiteral("PGRST400"),
                                           QStringLiteral("The client's address is unknown")));
    // A body of exactly maxBodyBytes still passes.
    if (request.body.size() > m_config.maxBodyBytes)
        return now(HttpResponse::restError(
            413, QStringLiteral("PGRST413"), QStringLiteral("Request body too large"),
            QStringLiteral("The body is larger than %1 bytes").arg(m_config.maxBodyBytes)));
    const QString &path = request.path;
    // Gives what follows the prefix: "/rest/v1/orders" yields "orders". A path equal to the prefix
    // is still a match, with nothing after it, which differs from nullopt.
    auto serviceFor = [&](const char *prefix) -> std::optional<QString> {
        const QString p = QLatin1String(prefix);
        if (path.startsWith(p))
            return path.mid(p.size());
        return std::nullopt;
    };
    if (auto rest = serviceFor("/auth/v1/")) {
        // The auth service checks the caller itself; here it only says whose share this takes.
        routed.caller =
            resolveCaller(m_config, request.header("apikey"), request.header("authorization")).caller;
        return later([this, request, path = *rest](Database &db) {
            return AuthService(m_config, db).handle(request, path);
        });
    }
    // Public objects are served without a key, so this has to stand before the key check and the
    // general storage branch. The part of the path cut off with the prefix is put back for the
    // service, and the null caller says that nobody was identified.
    if (auto rest = serviceFor("/storage/v1/object/public/"))
        return later([this, request, path = QStringLiteral("object/public/") + *rest](Database &db) {
            return StorageService(m_config, db).handle(request, path, nullptr);
        });
    const CallerCheck check =
        resolveCaller(m_config, request.header("apikey"), request.header("authorization"));
    const bool isFunctions = path.startsWith(QLatin1String("/functions/v1/"));
    const bool isStorage = path.startsWith(QLatin1String("/storage/v1/"));
    if (check.error == CallerError::MissingKey || check.error == CallerError::InvalidKey)
        return now(keyRefusal(check.error));
    // What remains is a problem with the token, and each service reports it in its own shape:
    // functions with 401, storage with HTTP 400 and "403" inside the body, and everything else,
    // unknown paths included, in the REST form.
    if (check.error != CallerError::None) {
        const bool expired = check.error == CallerError::ExpiredJwt;
        if (isFunctions)
            return now(HttpResponse::json(
                401, QJsonObject{{QStringLiteral("code"), 401},
                                 {QStringLiteral("message"), QStringLiteral("Invalid JWT")}}));
        if (isStorage)
            return now(HttpResponse::json(
                400, QJsonObject{{QStringLiteral("statusCode"), QStringLiteral("403")},
                                 {QStringLiteral("code"), QStringLiteral("InvalidJWT")},
                                 {QStringLiteral("error"), QStringLiteral("Unauthorized")},
                                 {QStringLiteral("message"), expired ? QStringLiteral("jwt expired")
                                                                     : QStringLiteral("invalid signature")}}));
        HttpResponse r = HttpResponse::restError(
            401, expired ? QStringLiteral("PGRST303") : QStringLiteral("PGRST301"),
            expired ? QStringLiteral("JWT expired") : QStringLiteral("JWSError JWSInvalidSignature"));
        if (expired)
            r.setHeader("WWW-Authenticate",
                        "Bearer error=\"invalid_token\", error_description=\"JWT expired\"");
        return now(r);
    }
    if (auto rest = serviceFor("/rest/v1/")) {
        routed.work = RoutedRequest::Work::Rest;
        routed.restPath = rest->isNull() ? QString(QLatin1String("")) : *rest;
        routed.caller = check.caller;
        routed.heavy = isHeavy(request);
        return routed;
    }
    // With an edge runtime, a registered C++ handler still runs here and every other name goes to
    // the runtime, so SQL functions are reached only when m_edge is null.
    if (auto rest = serviceFor("/functions/v1/"); rest && m_edge && !m_functions.hasHandler(*rest)) {
        // Edge work does not pass through runSql, where names are otherwise checked.
        if (!FunctionsService::validName(*rest))
            return now(HttpResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}}));
        routed.work = RoutedRequest::Work::Edge;
        routed.restPath = *rest;
        routed.caller = check.caller;
        return routed;
    }
    // Functions and storage are counted against the signed-in caller's share of their connections.
    routed.caller = check.caller;
    if (auto rest = serviceFor("/functions/v1/"))
        return later([this, request, name = *rest, caller = check.caller](Database &db) {
            // A separate auth service on the connection passed in; m_auth is tied to m_db. The
            // const handle is chosen by these two extra arguments.
            AuthService auth(m_config, db);
            return m_functions.handle(request, name, caller, db, auth);
        });
    if (auto rest = serviceFor("/storage/v1/"))
        return later([this, request, path = *rest, caller = check.caller](Database &db) {
            // The pointer refers to the closure's own copy of the caller, so it is valid for as
            // long as the call runs.
            return StorageService(m_config, db).handle(request, path, &caller);
        });
    // Reached only with a valid key; an unknown path without one has already been answered 401.
    return now(HttpResponse::json(
        404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}}));
}

} // namespace backend
