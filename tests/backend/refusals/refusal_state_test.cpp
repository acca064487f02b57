// A refusal reaches the client as PostgREST's error with the refusals' own SQLSTATE and the bare
// code as the message, from a procedure and from a row guard alike.
#include "world.h"

#include <QJsonObject>

using namespace rulestest;

namespace {

class RefusalStateTest : public WorldTest
{
protected:
    // The error body of a refused call, checked to be PostgREST's shape with status 400.
    static QJsonObject refusalBody(const Reply &r)
    {
        EXPECT_EQ(r.status, 400) << r.body.constData();
        const QJsonObject body = r.json().object();
        EXPECT_EQ(body.keys(), (QStringList{"code", "details", "hint", "message"})) << r.body.constData();
        return body;
    }
};

TEST_F(RefusalStateTest, AProcedureRefusesWithTheRefusalStateAndTheBareCode)
{
    const QJsonObject body = refusalBody(rest(QStringLiteral("customer"), "POST",
                                              QStringLiteral("/rest/v1/rpc/approve_credit_request"),
                                              QStringLiteral(R"({"p_request_id":"{CR}","p_limit":100})")));
    EXPECT_EQ(body.value(QLatin1String("code")).toString(), QStringLiteral("KR001"));
    EXPECT_EQ(body.value(QLatin1String("message")).toString(), QStringLiteral("shop_only"));
    EXPECT_TRUE(body.value(QLatin1String("details")).isNull());
    EXPECT_TRUE(body.value(QLatin1String("hint")).isNull());
}

TEST_F(RefusalStateTest, ARowGuardRefusesTheSameWay)
{
    // A shop may only mark a preparing order ready; cancelling goes through its procedure.
    const Written w = write(QStringLiteral("shopA"), "PATCH", QStringLiteral("/rest/v1/orders?id=eq.{O2}"),
                            QStringLiteral(R"({"status":"cancelled"})"));
    const QJsonObject body = refusalBody(w.reply);
    EXPECT_EQ(body.value(QLatin1String("code")).toString(), QStringLiteral("KR001"));
    EXPECT_EQ(body.value(QLatin1String("message")).toString(), QStringLiteral("order_finalized"));
    EXPECT_EQ(one(QStringLiteral("select status from orders where id = '{O2}'")),
              QStringLiteral("preparing"));
}

TEST_F(RefusalStateTest, NoProcedureRaisesABareCodeWithoutTheRefusalState)
{
    // A refusal written as a plain raise would carry P0001, the state of any raise at all.
    EXPECT_EQ(one(QStringLiteral(
                  "select coalesce(string_agg(n.nspname || '.' || p.proname, ', '), '') from pg_proc p "
                  "join pg_namespace n on n.oid = p.pronamespace "
                  "where n.nspname in ('public', 'private', 'functions') "
                  "and p.prosrc ~* 'raise\\s+exception\\s+''[a-z_]+''\\s*;'")),
              QString());
}

} // namespace
