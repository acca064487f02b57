// The purge's queue of pictures drained as a hosted project drains it: the "drain-storage-removals"
// function of deploy/functions, under Deno, removes the queued objects through the gateway's
// storage API as the service; a removal the storage refuses stays queued and goes later; the
// gateway's own drain and the function never take the same object; nobody but the service calls
// it. Time moves by moving the rows' times back.
#include "account_world.h"

#include "gateway/edge_runtime.h"
#include "gateway/gateway.h"

#include <QFile>

#include <memory>

using namespace accounttest;

namespace {

constexpr auto kFunction = "drain-storage-removals";
constexpr int kMissing = 400; // as the storage answers a missing object

class StorageDrain : public AccountWorld
{
protected:
    static void TearDownTestSuite()
    {
        s_runtime.reset();
        s_config.reset();
    }

    // The function's answer to a call with `headers`: through the gateway's /functions/v1 in its
    // edge-function mode, else through a runtime of the test's own serving the same folder.
    static Reply drainWith(const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        bool edge = false;
        testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { edge = gw.edgeRuntime(); });
        if (edge)
            return call("POST", QStringLiteral("/functions/v1/") + QLatin1String(kFunction), "{}", {},
                        headers, false);
        if (!s_runtime)
            startRuntime();
        if (!s_runtime)
            return {};
        backend::HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/") + QLatin1String(kFunction);
        for (const auto &[name, value] : headers)
            request.headers.append(qMakePair(name.toLower(), value));
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        request.body = "{}";
        request.peer = QStringLiteral("127.0.0.1");
        const backend::HttpResponse r = s_runtime->forward(request, QLatin1String(kFunction));
        return Reply{r.status, r.body, r.headers};
    }

    static QList<QPair<QByteArray, QByteArray>> serviceHeaders()
    {
        const QByteArray key = testsupport::Backend::instance().serviceKey().toUtf8();
        return {{"apikey", key}, {"Authorization", "Bearer " + key}};
    }

    // A run as the project's schedule makes it: {"removed", "failed"}.
    static QJsonObject drain()
    {
        const Reply r = drainWith(serviceHeaders());
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json().object();
    }

    static QString outcome(const QJsonObject &answer)
    {
        return QStringLiteral("%1/%2")
            .arg(answer.value(QLatin1String("removed")).toInt(-1))
            .arg(answer.value(QLatin1String("failed")).toInt(-1));
    }

    Reply upload(const QString &who, const QString &object)
    {
        return call("POST", QStringLiteral("/storage/v1/object/") + fill(object),
                    QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture", tokenOf(who),
                    {{"Content-Type", "image/png"}});
    }
    int served(const QString &object)
    {
        return call("GET", QStringLiteral("/storage/v1/object/public/") + fill(object), {}, {}, {}, false)
            .status;
    }
    bool onDisk(const QString &object)
    {
        return QFile::exists(testsupport::Backend::instance().storageDir() + QLatin1Char('/') + fill(object));
    }
    bool stored(const QString &object)
    {
        return one("select count(*) from storage.objects where bucket_id || '/' || name = $1",
                   {fill(object)}) == QLatin1String("1");
    }
    // The queue as "<bucket>/<name>:<attempts>", in name order.
    QString queue()
    {
        return one(
            "select coalesce(string_agg(bucket_id || '/' || name || ':' || attempts, ',' order by name), '') "
            "from private.storage_removals");
    }
    void enqueue(const QString &object)
    {
        const QString o = fill(object);
        su("insert into private.storage_removals (bucket_id, name) values ($1, $2)",
           {o.section(QLatin1Char('/'), 0, 0), o.section(QLatin1Char('/'), 1)});
    }
    // The customer's photo uploaded and shown on its profile, then the customer purged by the
    // database alone (as the hosted schedule purges), which queues the photo.
    void purgeCustomerWithPhoto(const QString &photo)
    {
        const Reply r = upload(QStringLiteral("cust"), photo);
        ASSERT_EQ(r.status, 200) << r.body.constData();
        const QString base =
            testsupport::Backend::instance().url().toString() + QStringLiteral("/storage/v1/object/public/");
        su("update users set photo_url = $1 || $2 where id = '{CUST}'", {base, fill(photo)});
        su("insert into private.account_deletions (user_id, requested_at, delete_after) "
           "values ('{CUST}', now() - interval '31 days', now() - interval '1 day')");
        ASSERT_EQ(one("select private.purge_deleted_accounts()"), "1");
        ASSERT_EQ(queue(), fill(photo) + QStringLiteral(":0"));
        ASSERT_TRUE(onDisk(photo));
    }

private:
    static void startRuntime()
    {
        s_config = std::make_unique<backend::GatewayConfig>();
        testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { *s_config = gw.config(); });
        s_config->denoPath = qEnvironmentVariable("KORVANI_DENO", QStringLiteral(KORVANI_DRAIN_DENO));
        s_config->functionsDir = QStringLiteral(KORVANI_DRAIN_FUNCTIONS);
        auto runtime = std::make_unique<backend::EdgeRuntime>(*s_config);
        const quint16 port = quint16(testsupport::Backend::instance().url().port());
        ASSERT_TRUE(runtime->start(port)) << "the functions' runtime did not start";
        s_runtime = std::move(runtime);
    }

    static inline std::unique_ptr<backend::GatewayConfig> s_config;
    static inline std::unique_ptr<backend::EdgeRuntime> s_runtime;
};

} // namespace

TEST_F(StorageDrain, ThePurgedAccountsPictureGoesAndTheQueueEmpties)
{
    const QString photo = QStringLiteral("profile-photos/users/{CUST}/a.png");
    purgeCustomerWithPhoto(photo);
    EXPECT_EQ(served(photo), 200) << "queued, not removed yet";
    // An object the storage no longer has counts as removed.
    enqueue(QStringLiteral("profile-photos/users/{CUST}/never-stored.png"));

    EXPECT_EQ(outcome(drain()), "2/0");
    EXPECT_EQ(served(photo), kMissing);
    EXPECT_FALSE(onDisk(photo));
    EXPECT_FALSE(stored(photo));
    EXPECT_EQ(queue(), "");
    EXPECT_EQ(outcome(drain()), "0/0") << "nothing left";
}

TEST_F(StorageDrain, ARefusedRemovalStaysQueuedAndGoesLater)
{
    const QString photo = QStringLiteral("profile-photos/users/{CUST}/a.png");
    purgeCustomerWithPhoto(photo);
    // The storage fails on this object until the trigger goes.
    su("create function public.storage_fails() returns trigger language plpgsql as $$ "
       "begin raise exception 'storage unavailable'; end $$; "
       "create trigger storage_fails before delete on storage.objects for each row "
       "execute function public.storage_fails()");

    EXPECT_EQ(outcome(drain()), "0/1");
    EXPECT_TRUE(onDisk(photo));
    EXPECT_TRUE(stored(photo));
    EXPECT_EQ(queue(), fill(photo) + QStringLiteral(":1"));
    EXPECT_EQ(
        one("select lease is null and leased_until is null and last_error like '500 %' "
            "and next_attempt_at between now() + interval '55 seconds' and now() + interval '65 seconds' "
            "from private.storage_removals"),
        "true");
    // Not due yet: neither the function nor the gateway's own drain tries it again now.
    EXPECT_EQ(outcome(drain()), "0/0");
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { gw.purgeDeletedAccounts(); });
    EXPECT_EQ(queue(), fill(photo) + QStringLiteral(":1"));
    EXPECT_TRUE(onDisk(photo));

    su("drop trigger storage_fails on storage.objects");
    su("update private.storage_removals set next_attempt_at = next_attempt_at - interval '2 minutes'");
    EXPECT_EQ(outcome(drain()), "1/0");
    EXPECT_FALSE(onDisk(photo));
    EXPECT_FALSE(stored(photo));
    EXPECT_EQ(queue(), "");
}

// The storage refuses one name of a batch: the others still go.
TEST_F(StorageDrain, ANameTheStorageRefusesHoldsNoOtherBack)
{
    const QString photo = QStringLiteral("profile-photos/users/{CUST}/a.png");
    purgeCustomerWithPhoto(photo);
    enqueue(QStringLiteral("profile-photos/users/{CUST}/b\\ad.png"));

    EXPECT_EQ(outcome(drain()), "1/1");
    EXPECT_FALSE(onDisk(photo));
    EXPECT_EQ(queue(), fill(QStringLiteral("profile-photos/users/{CUST}/b\\ad.png:1")));
    EXPECT_EQ(one("select last_error like '400 %InvalidKey%' from private.storage_removals"), "true");
}

TEST_F(StorageDrain, OnlyTheServiceKeyDrains)
{
    const QString photo = QStringLiteral("profile-photos/users/{CUST}/a.png");
    purgeCustomerWithPhoto(photo);
    const QByteArray publishable = testsupport::Backend::instance().publishableKey().toUtf8();
    const struct
    {
        const char *who;
        QList<QPair<QByteArray, QByteArray>> headers;
    } callers[] = {
        {"the publishable key", {{"apikey", publishable}}},
        {"a signed-in shop",
         {{"apikey", publishable}, {"Authorization", "Bearer " + tokenOf("shop").toUtf8()}}},
        {"another secret", {{"apikey", publishable}, {"Authorization", "Bearer sb_secret_guessed"}}},
    };
    for (const auto &c : callers) {
        SCOPED_TRACE(c.who);
        const Reply r = drainWith(c.headers);
        EXPECT_EQ(r.status, 401) << r.body.constData();
        EXPECT_EQ(errorOf(r), QLatin1String("unauthorized"));
    }
    EXPECT_TRUE(onDisk(photo));
    EXPECT_EQ(queue(), fill(photo) + QStringLiteral(":0"));
    // Nor are the queue's procedures anyone's but the service's.
    for (const char *procedure :
         {"storage_removals_claim", "storage_removals_done", "storage_removals_failed"}) {
        SCOPED_TRACE(procedure);
        EXPECT_GE(rpc(QStringLiteral("shop"), QLatin1String(procedure)).status, 400);
        EXPECT_GE(rpc(QStringLiteral("anon"), QLatin1String(procedure)).status, 400);
    }
    EXPECT_EQ(outcome(drain()), "1/0");
}

// Two drains side by side (the function on a project, the gateway here, or two runs of the
// function) each take what the other does not hold.
TEST_F(StorageDrain, DrainsNeverTakeTheSameObject)
{
    for (const char *name : {"a.png", "b.png"}) {
        const QString object = QStringLiteral("profile-photos/users/{CUST}/") + QLatin1String(name);
        ASSERT_EQ(upload(QStringLiteral("cust"), object).status, 200);
        enqueue(object);
    }
    const auto asService = [](const char *procedure, const QJsonObject &args) {
        const QByteArray key = testsupport::Backend::instance().serviceKey().toUtf8();
        return call("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(procedure),
                    QJsonDocument(args).toJson(QJsonDocument::Compact), {},
                    {{"apikey", key}, {"Authorization", "Bearer " + key}}, false);
    };
    const QJsonObject first = asService("storage_removals_claim", {{"p_limit", 1}}).json().object();
    const QJsonObject second = asService("storage_removals_claim", {{"p_limit", 5}}).json().object();
    const QJsonArray taken1 = first.value(QLatin1String("objects")).toArray();
    const QJsonArray taken2 = second.value(QLatin1String("objects")).toArray();
    ASSERT_EQ(taken1.size(), 1);
    ASSERT_EQ(taken2.size(), 1);
    EXPECT_NE(taken1.at(0), taken2.at(0));
    EXPECT_EQ(asService("storage_removals_claim", {})
                  .json()
                  .object()
                  .value(QLatin1String("objects"))
                  .toArray()
                  .size(),
              0);

    // The gateway's own drain leaves what a drain holds.
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { gw.purgeDeletedAccounts(); });
    EXPECT_TRUE(onDisk(QStringLiteral("profile-photos/users/{CUST}/a.png")));
    EXPECT_TRUE(onDisk(QStringLiteral("profile-photos/users/{CUST}/b.png")));

    // A report counts only under the lease that took the object.
    EXPECT_EQ(asService("storage_removals_done",
                        {{"p_lease", second.value(QLatin1String("lease"))}, {"p_objects", taken1}})
                  .body.trimmed(),
              "0");
    EXPECT_EQ(asService("storage_removals_failed", {{"p_lease", second.value(QLatin1String("lease"))},
                                                    {"p_objects", taken2},
                                                    {"p_answer", "503 busy"}})
                  .body.trimmed(),
              "1");
    EXPECT_EQ(asService("storage_removals_done",
                        {{"p_lease", first.value(QLatin1String("lease"))}, {"p_objects", taken1}})
                  .body.trimmed(),
              "1");
    EXPECT_EQ(one("select string_agg(name || ':' || attempts || ':' || last_error, ',') from "
                  "private.storage_removals"),
              taken2.at(0).toObject().value(QLatin1String("name")).toString() +
                  QStringLiteral(":1:503 busy"));

    // The failed one is due again later, for whichever drain comes first: here the gateway's.
    su("update private.storage_removals set next_attempt_at = now() - interval '1 second'");
    testsupport::Backend::instance().onGateway([](backend::Gateway &gw) { gw.purgeDeletedAccounts(); });
    EXPECT_EQ(queue(), "");
}

// Each failure waits twice as long as the one before, never more than an hour.
TEST_F(StorageDrain, RetriesWaitLongerUpToAnHour)
{
    enqueue(QStringLiteral("profile-photos/users/{CUST}/a.png"));
    const struct
    {
        int attemptsBefore, minutes;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {5, 32}, {6, 60}, {40, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attemptsBefore);
        su("update private.storage_removals set attempts = $1, next_attempt_at = now()", {c.attemptsBefore});
        const QString lease = one("select public.storage_removals_claim(10, 60)->>'lease'");
        ASSERT_EQ(one("select public.storage_removals_failed($1::uuid, jsonb_build_array(jsonb_build_object("
                      "'bucket', bucket_id, 'name', name)), 'refused') from private.storage_removals",
                      {lease}),
                  "1");
        EXPECT_EQ(one("select attempts || ':' || round(extract(epoch from next_attempt_at - now()) / 60) "
                      "from private.storage_removals"),
                  QStringLiteral("%1:%2").arg(c.attemptsBefore + 1).arg(c.minutes));
    }
}
