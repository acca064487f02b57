// Client overhead per request (beside a raw QNetworkAccessManager call with the same headers),
// TCP connections used by a burst, and round trips of a small select and an rpc through the
// gateway when the backend fixture is built.
#include "scripted_server.h"

#include "supabase/client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#ifdef KORVANI_BENCH_GATEWAY
#include "backend_fixture.h"
#endif

namespace {

// Waits for a coroutine from plain code by running a local event loop, so that network replies are
// still delivered meanwhile. The result sits in an optional, so T needs a move constructor but no
// default one.
template<typename T> T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    auto runner = [&]() -> QCoro::Task<> {
        value.emplace(co_await std::move(task));
        loop.quit();
    }();
    // QCoro tasks start running at once, so the value may already be there. In that case quit()
    // came before exec() and had no effect, and entering the loop would wait forever.
    if (!value)
        loop.exec();
    return std::move(*value);
}

// The baseline the client is compared with: one GET with hand-written headers, waited for in a
// local event loop and returned as unparsed bytes.
QByteArray rawGet(QNetworkAccessManager &network, const QUrl &url, const QString &key)
{
    QNetworkRequest request(url);
    request.setRawHeader("apikey", key.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Accept-Profile", "public");
    // Keeps the request on HTTP/1.1, where parallel requests need separate connections, so the
    // connection count means something.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so the loop is entered only
    // while it is pending.
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// A local server that gives every request the same one-row JSON answer, so no database work enters
// the timing. Each benchmark call builds its own, so connectionCount covers that call alone.
struct Scripted
{
    Scripted()
    {
        server.handler = [](const auto &) {
            return testsupport::ScriptedResponse::json(200, R"([{"id":1,"name":"tea","qty":3}])");
        };
    }
    testsupport::ScriptedServer server;
};

// The URL, server and network manager are made before the loop, outside the timing. Sharing one
// manager across iterations lets connections be reused: a tcp_connections of 1 means a single
// connection carried them all.
void BM_ScriptedRawSelect(benchmark::State &state)
{
    Scripted s;
    QNetworkAccessManager network;
    QUrl url = s.server.url();
    url.setPath(QStringLiteral("/rest/v1/items"));
    url.setQuery(QStringLiteral("select=*&id=eq.1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(rawGet(network, url, QStringLiteral("k")));
    state.counters["tcp_connections"] = s.server.connectionCount();
}
BENCHMARK(BM_ScriptedRawSelect);

// Sends the select that the raw benchmark spells out by hand, items where id equals 1. The time
// above the raw figure is the client's share: building the query, running the coroutine and
// handling the reply.
void BM_ScriptedClientSelect(benchmark::State &state)
{
    Scripted s;
    supabase::Client client(s.server.url(), QStringLiteral("k"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            run(client.from(QStringLiteral("items")).select().eq(QStringLiteral("id"), 1).execute()));
    state.counters["tcp_connections"] = s.server.connectionCount();
}
BENCHMARK(BM_ScriptedClientSelect);

#ifdef KORVANI_BENCH_GATEWAY
// Prepares the table and function that the gateway benchmarks call. The anon role needs both the
// grant and the policy: without the grant the select is refused, and with row level security on
// but no policy it returns no rows.
struct Gateway
{
    Gateway()
    {
        auto &backend = testsupport::Backend::instance();
        backend.resetDatabase();
        backend.sql(
            QStringLiteral("create table if not exists public.bench_items (id serial primary key, name text);"
                           "alter table public.bench_items enable row level security;"
                           "drop policy if exists bench_all on public.bench_items;"
                           "create policy bench_all on public.bench_items for select to anon using (true);"
                           "grant select on public.bench_items to anon;"
                           "insert into public.bench_items (name) values ('tea'), ('coffee');"
                           "create or replace function public.bench_add(a int, b int) returns int language "
                           "sql as 'select a + b';"
                           "grant execute on function public.bench_add to anon;"));
    }
};

// The static is built on the first call, so the database is reset and filled once, however many
// gateway benchmarks run, and not at all when the command line filters them out. Callers call this
// before their timed loop.
Gateway &gateway()
{
    static Gateway instance;
    return instance;
}

void BM_GatewayRawSelect(benchmark::State &state)
{
    gateway();
    const auto &backend = testsupport::Backend::instance();
    QNetworkAccessManager network;
    QUrl url = backend.url();
    url.setPath(QStringLiteral("/rest/v1/bench_items"));
    url.setQuery(QStringLiteral("select=*&id=eq.1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(rawGet(network, url, backend.publishableKey()));
}
BENCHMARK(BM_GatewayRawSelect);

void BM_GatewayClientSelect(benchmark::State &state)
{
    gateway();
    const auto &backend = testsupport::Backend::instance();
    supabase::Client client(backend.url(), backend.publishableKey());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            run(client.from(QStringLiteral("bench_items")).select().eq(QStringLiteral("id"), 1).execute()));
}
BENCHMARK(BM_GatewayClientSelect);

// The parameter names must match those of the SQL function, a and b, as the gateway passes
// arguments by name. The function only adds 2 and 3, so the time is nearly all round trip.
void BM_GatewayClientRpc(benchmark::State &state)
{
    gateway();
    const auto &backend = testsupport::Backend::instance();
    supabase::Client client(backend.url(), backend.publishableKey());
    const QJsonObject params{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}};
    for (auto _ : state)
        benchmark::DoNotOptimize(run(client.rpc(QStringLiteral("bench_add"), params)));
}
BENCHMARK(BM_GatewayClientRpc);
#endif

} // namespace

int main(int argc, char **argv)
{
    // Set before the first use of the backend fixture, which happens inside the gateway
    // benchmarks.
    qputenv("KORVANI_FIXTURE_PLATFORM_ONLY", "1");
    // The event loops and network managers in the benchmarks need an application object, so it is
    // built before they run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
