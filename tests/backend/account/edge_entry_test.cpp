// The entry through which the hosted platform's edge functions run the server functions: only the
// service key may call it, and it runs a function with the claims and headers it is given.
#include "account_world.h"
#include "wait.h"

#include "gateway/gateway.h"

#include <csignal>

using namespace accounttest;

namespace {

Reply asService(const QString &args)
{
    const QByteArray key = testsupport::Backend::instance().serviceKey().toUtf8();
    return call("POST", QStringLiteral("/rest/v1/rpc/run_server_function"), args.toUtf8(), {},
                {{"apikey", key}, {"Authorization", "Bearer " + key}}, false);
}

} // namespace

TEST_F(AccountWorld, TheServerFunctionEntryIsTheServiceKeysOnly)
{
    const QString args = QStringLiteral(R"({"p_name":"check-username","p_body":{"username":"shop_a"}})");
    for (const char *who : {"anon", "cust", "staff"}) {
        SCOPED_TRACE(who);
        const Reply r = rpc(QLatin1String(who), QStringLiteral("run_server_function"), args);
        EXPECT_GE(r.status, 400) << r.body.constData();
        EXPECT_FALSE(r.json().object().contains(QLatin1String("exists"))) << r.body.constData();
    }
    const Reply r = asService(args);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json().object().value(QLatin1String("exists")), true);
}

TEST_F(AccountWorld, TheServerFunctionEntryRunsAFunctionWithTheClaimsAndHeadersGiven)
{
    const struct
    {
        const char *args, *error;
        int status;
    } cases[] = {
        {R"({"p_name":"no-such-function","p_body":{}})", "not_found", 404},
        {R"({"p_name":"functions.login; --","p_body":{}})", "not_found", 404},
        // The caller is whoever the claims name: none here, so notify refuses.
        {R"({"p_name":"notify","p_body":{"user_id":"{CUST}","type":"new_order"}})", "unauthorized", 403},
        // A staff session's claims keep it off the owner's PIN.
        {R"({"p_name":"change-pin","p_body":{"current_pin":"123456","new_pin":"222222"},
             "p_claims":{"sub":"{SHOP}","role":"authenticated","app_metadata":{"mode":"staff"}}})",
         "unauthorized", 403},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const Reply r = asService(fill(QLatin1String(c.args)));
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().object().value(QLatin1String("error")).toString(), QLatin1String(c.error));
        EXPECT_EQ(r.json().object().value(QLatin1String("status")).toInt(), c.status);
    }
    // The address the throttles count comes from the headers given.
    const Reply seen = asService(QStringLiteral(
        R"({"p_name":"check-username","p_body":{"username":"shop_a"},"p_headers":{"x-forwarded-for":"198.51.100.23"}})"));
    ASSERT_EQ(seen.status, 200) << seen.body.constData();
    EXPECT_NE(one("select count(*) from private.rate_counters where subject = '198.51.100.23'"), "0");
}

// In the edge-function mode, a runtime that ends is started again: functions answer 503 meanwhile,
// then as before.
TEST_F(AccountWorld, AFunctionRuntimeThatEndsIsStartedAgain)
{
    const auto runtimePid = [] {
        qint64 pid = 0;
        testsupport::Backend::instance().onGateway([&pid](backend::Gateway &gw) {
            if (gw.edgeRuntime())
                pid = gw.edgeRuntime()->processId();
        });
        return pid;
    };
    const qint64 first = runtimePid();
    if (first == 0)
        GTEST_SKIP() << "the functions run in the gateway";
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    Reply r;
    EXPECT_TRUE(testsupport::waitFor([&] {
        r = fn("anon", "check-username", R"({"username":"shop_a"})");
        EXPECT_TRUE(r.status == 200 || r.status == 503) << r.status << r.body.constData();
        return r.status == 200;
    }));
    EXPECT_EQ(r.json().object().value(QLatin1String("exists")), true);
    EXPECT_NE(runtimePid(), first);
}
