/*
 * Fetches published versions of the terms, privacy and support pages and answers a page from the
 * fetched set first, then from the built-in defaults. load() builds the address, awaits one GET
 * bounded by a timer and passes the known members of the JSON object to ingest(), which stores a
 * page only when both bodies are usable. m_loaded is set at the very end, so an earlier exit
 * leaves load() free to run again. page() works before, during and after a load, because it falls
 * back key by key.
 */
#include "core/services/app_content_service.h"

#include "core/config/app_config.h"
#include "core/services/type_error.h"

#include "kit/clock.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

bool isLoopbackHost(const QString &host)
{
    if (host.compare("localhost"_L1, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A body must be a text that is not blank; anything else keeps the built-in page.
std::optional<QString> body(const QJsonObject &value, const QString &name)
{
    const QJsonValue text = value.value(name);
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return std::nullopt;
    return text.toString();
}

// A contact given as something other than a text fails the whole load.
std::optional<QString> contact(const QJsonObject &value, const QString &name,
                               const std::optional<QString> &builtIn)
{
    // An empty text is passed on as given and so replaces the built-in contact; a null or absent
    // member keeps it.
    const QJsonValue given = value.value(name);
    if (given.isUndefined() || given.isNull())
        return builtIn;
    if (!given.isString())
        throw TypeError(u"a content contact is not a text"_s);
    return given.toString();
}

} // namespace

AppContentService &AppContentService::instance()
{
    static AppContentService service;
    return service;
}

AppContentService::AppContentService(QString webAddress) : m_webAddress(std::move(webAddress)) {}

AppContentService::~AppContentService()
{
    // The manager's parent is the application object, which may go first; the QPointer is null by
    // then and the delete does nothing.
    delete m_network.data();
}

QUrl AppContentService::contentUrl(const QString &webAddress)
{
    QString base = webAddress.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + "/api/content"_L1, QUrl::StrictMode);
    // A blank address leaves just "/api/content", which is a valid relative URL, so the host has
    // to be tested as well.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == "https"_L1 || (scheme == "http"_L1 && isLoopbackHost(url.host())))
        return url;
    return {};
}

QNetworkAccessManager *AppContentService::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(QCoreApplication::instance());
    return m_network;
}

QCoro::Task<> AppContentService::load()
{
    if (m_loaded)
        co_return;
    const QUrl url = contentUrl(m_webAddress.isEmpty() ? AppConfig::webUrl() : m_webAddress);
    if (url.isEmpty())
        co_return;
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    QNetworkReply *reply = network()->get(request);
    // Releases the reply on every way out; deleteLater() because the coroutine may be resumed from
    // inside the reply's own signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    // The kit clock's timer, so a test moves past the time-out without waiting for it.
    std::unique_ptr<kit::ClockTimer> timer(kit::Clock::current().createTimer());
    timer->setSingleShot(true);
    // abort() finishes the reply with an error, so a time-out resumes the co_await and leaves
    // through the error test below.
    QObject::connect(timer.get(), &kit::ClockTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);
    co_await reply;
    timer->stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return;
    const QJsonObject answer = document.object();
    try {
        // The order matters when a contact is bad: if "privacy" throws, "terms" is already stored
        // and "support" is not reached.
        for (const QString &key : {u"terms"_s, u"privacy"_s, u"support"_s}) {
            if (answer.contains(key))
                ingest(key, answer.value(key));
        }
    } catch (const TypeError &) {
        // Pages taken before the bad member stay; the next opening tries again.
        co_return;
    }
    // Reached even when ingest() skipped a member or none of the three keys was present.
    m_loaded = true;
}

void AppContentService::ingest(const QString &key, const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject member = value.toObject();
    const std::optional<QString> bodyAr = body(member, u"bodyAr"_s);
    const std::optional<QString> bodyFr = body(member, u"bodyFr"_s);
    if (!bodyAr || !bodyFr)
        return;
    const AppContentPage builtIn = defaults().value(key);
    // contact() may throw here, before the insert, so a page with a bad contact is not stored at
    // all.
    AppContentPage page{key, *bodyAr, *bodyFr, contact(member, u"contactPhone"_s, builtIn.contactPhone),
                        contact(member, u"contactEmail"_s, builtIn.contactEmail)};
    m_pages.insert(key, std::move(page));
}

AppContentPage AppContentService::page(const QString &key) const
{
    const auto loaded = m_pages.constFind(key);
    if (loaded != m_pages.constEnd())
        return *loaded;
    return defaults().value(key);
}

void AppContentService::reset()
{
    m_pages.clear();
    m_loaded = false;
}
