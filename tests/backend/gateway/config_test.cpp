// The gateway's settings: the shipped file says what the built-in defaults say, every budget can
// be set from it or the environment, and values out of range are brought back within bounds.
#include "gateway/config.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// Loads gateway settings from the shipped file and from small files written on the spot, and
// compares them with a default-built GatewayConfig or with expected numbers. The environment
// overrides the file, so the fixture unsets the variables listed here before and after each test;
// one that a new test sets must be added to the list, or it would leak into later tests.
// loadText() writes its text into the fixture's temporary folder and passes that folder as the
// root from which relative paths are found.
const char *const kOverridden[] = {"KORVANI_SMALL_BODY_BYTES", "KORVANI_MEMORY_TRIM_DELAY_MS",
                                   "KORVANI_MAX_HELD_BODY_BYTES_PER_ADDRESS", "KORVANI_REST_CONNECTIONS",
                                   "KORVANI_FUNCTIONS_RUNTIME", "KORVANI_DENO"};

class GatewayConfigTest : public ::testing::Test
{
protected:
    // Besides running before each test, this is called by TearDown and between the cases of the
    // budget table, so it must stay harmless to repeat.
    void SetUp() override
    {
        for (const char *name : kOverridden)
            qunsetenv(name);
    }
    void TearDown() override { SetUp(); }

    backend::GatewayConfig loadText(const QString &text)
    {
        QFile file(m_dir.filePath(QStringLiteral("gateway.ini")));
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns one. Truncate matters because a test may load several texts
        // through this same file, and a shorter one would keep the tail of the last.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The temporary stream flushes when it is destroyed at the end of this statement, so the
        // text is in the file before close() and load().
        QTextStream(&file) << text;
        file.close();
        return backend::GatewayConfig::load(file.fileName(), m_dir.path());
    }

    // GoogleTest builds a new fixture for each test, so each has a folder of its own, deleted with
    // the fixture.
    QTemporaryDir m_dir;
};

TEST_F(GatewayConfigTest, TheShippedFileSaysWhatTheDefaultsSay)
{
    // Built without load(), so it holds the built-in defaults alone. The fields are compared one
    // by one: a new setting is covered only once it has its own line below.
    const backend::GatewayConfig built;
    const backend::GatewayConfig shipped =
        backend::GatewayConfig::load(QStringLiteral(KORVANI_SOURCE_DIR "/backend/config/gateway.ini"),
                                     QStringLiteral(KORVANI_SOURCE_DIR));
    EXPECT_EQ(shipped.maxBodyBytes, built.maxBodyBytes);
    EXPECT_EQ(shipped.headerTimeout, built.headerTimeout);
    EXPECT_EQ(shipped.idleTimeout, built.idleTimeout);
    EXPECT_EQ(shipped.bodyMinBytesPerSecond, built.bodyMinBytesPerSecond);
    EXPECT_EQ(shipped.maxHeldBodyBytes, built.maxHeldBodyBytes);
    EXPECT_EQ(shipped.maxHeldBodyBytesPerAddress, built.maxHeldBodyBytesPerAddress);
    EXPECT_EQ(shipped.smallBodyBytes, built.smallBodyBytes);
    EXPECT_EQ(shipped.memoryTrimDelay, built.memoryTrimDelay);
    EXPECT_EQ(shipped.descriptorReserve, built.descriptorReserve);
    EXPECT_EQ(shipped.realtimeMaxQueuedBytes, built.realtimeMaxQueuedBytes);
    EXPECT_EQ(shipped.restConnections, built.restConnections);
    EXPECT_EQ(shipped.restReservedForShort, built.restReservedForShort);
    EXPECT_EQ(shipped.restConnectionsPerUser, built.restConnectionsPerUser);
    EXPECT_EQ(shipped.restWaitingPerUser, built.restWaitingPerUser);
    // Equality with the defaults would not catch a bad pair of defaults. A share must also be
    // strictly smaller than its pool, or one user could take every connection; the address,
    // platform and worker limits below follow the same rule.
    EXPECT_LT(shipped.restConnectionsPerUser, shipped.restConnections);
    EXPECT_EQ(shipped.restConnectionsPerAddress, built.restConnectionsPerAddress);
    EXPECT_LT(shipped.restConnectionsPerAddress, shipped.restConnections);
    EXPECT_EQ(shipped.platformConnectionsPerUser, built.platformConnectionsPerUser);
    EXPECT_LT(shipped.platformConnectionsPerUser, shipped.platformConnections);
    EXPECT_EQ(shipped.platformConnectionsPerAddress, built.platformConnectionsPerAddress);
    EXPECT_LT(shipped.platformConnectionsPerAddress, shipped.platformConnections);
    EXPECT_EQ(shipped.platformConnections, built.platformConnections);
    EXPECT_EQ(shipped.connectionsKeptForUsers, built.connectionsKeptForUsers);
    EXPECT_LT(shipped.connectionsKeptForUsers, shipped.platformConnections);
    EXPECT_EQ(shipped.connectionsKeptForSignIn, built.connectionsKeptForSignIn);
    // A floor of one, since zero would keep nothing back for signing in.
    EXPECT_GE(shipped.connectionsKeptForSignIn, 1);
    EXPECT_EQ(shipped.edgeWorkers, built.edgeWorkers);
    EXPECT_EQ(shipped.edgeWorkersPerCaller, built.edgeWorkersPerCaller);
    EXPECT_LT(shipped.edgeWorkersPerCaller, shipped.edgeWorkers);
    EXPECT_EQ(shipped.edgeWorkersPerAddress, built.edgeWorkersPerAddress);
    EXPECT_LT(shipped.edgeWorkersPerAddress, shipped.edgeWorkers);
    EXPECT_EQ(shipped.statementTimeout, built.statementTimeout);
}

// The local backend runs the server functions itself unless the platform's runtime is chosen, in
// the file or the environment; the runtime and the functions are found from the repository root.
TEST_F(GatewayConfigTest, TheServerFunctionsRunHereUnlessTheEdgeRuntimeIsChosen)
{
    const backend::GatewayConfig built;
    const backend::GatewayConfig shipped =
        backend::GatewayConfig::load(QStringLiteral(KORVANI_SOURCE_DIR "/backend/config/gateway.ini"),
                                     QStringLiteral(KORVANI_SOURCE_DIR));
    EXPECT_FALSE(shipped.edgeFunctions);
    EXPECT_EQ(shipped.edgeTimeout, built.edgeTimeout);
    // Both paths must come out joined to the root passed to load(), so they do not depend on the
    // folder the test runs in.
    EXPECT_EQ(shipped.denoPath, QStringLiteral(KORVANI_SOURCE_DIR "/tools/deno/node_modules/deno/deno"));
    EXPECT_EQ(shipped.functionsDir, QStringLiteral(KORVANI_SOURCE_DIR "/deploy/functions"));
    EXPECT_EQ(shipped.accessTokenHook, QStringLiteral("public.custom_access_token_hook"));
    EXPECT_GE(shipped.sessionSecret.size(), 32);

    // The text after the semicolon is a comment in the file and must not become part of the value.
    EXPECT_TRUE(loadText(QStringLiteral("[functions]\nruntime=deno ; the platform's\n")).edgeFunctions);
    qputenv("KORVANI_FUNCTIONS_RUNTIME", "deno");
    qputenv("KORVANI_DENO", "bin/deno");
    // The file says builtin while the environment says deno, so a true result shows the
    // environment winning. The relative "bin/deno" is found under the root, here the temporary
    // folder.
    const backend::GatewayConfig chosen = loadText(QStringLiteral("[functions]\nruntime=builtin\n"));
    EXPECT_TRUE(chosen.edgeFunctions);
    EXPECT_EQ(chosen.denoPath, m_dir.filePath(QStringLiteral("bin/deno")));
}

TEST_F(GatewayConfigTest, BodyBudgetsAndTheTrimDelayAreSetFromTheFileOrTheEnvironment)
{
    // smallBody and trimMs are the values expected after loading, not inputs.
    struct Case
    {
        const char *name;
        QString file;
        const char *env; // "NAME=value" or nullptr
        qint64 smallBody;
        int trimMs;
    };
    // A setting that a case leaves out is expected at its default, 65536 bytes or 2000 ms. The
    // second case names only the small body size, so it expects 2048 from the environment and 2000
    // for the delay.
    const Case cases[] = {
        {"from the file", QStringLiteral("[gateway]\nsmall_body_bytes=1024\nmemory_trim_delay_ms=50\n"), nullptr,
         1024, 50},
        {"the environment wins", QStringLiteral("[gateway]\nsmall_body_bytes=1024\n"),
         "KORVANI_SMALL_BODY_BYTES=2048", 2048, 2000},
        {"a trim delay from the environment", QString(), "KORVANI_MEMORY_TRIM_DELAY_MS=0", 65536, 0},
        // A small body larger than any body would exempt everything from the budgets.
        {"small body capped at the largest body",
         QStringLiteral("[gateway]\nmax_body_bytes=100000\nsmall_body_bytes=999999999\n"), nullptr, 100000, 2000},
        {"negatives brought to zero", QStringLiteral("[gateway]\nsmall_body_bytes=-5\nmemory_trim_delay_ms=-1\n"),
         nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the variable set by the case before. Without this, the 2048 of the second case
        // would still apply in the third, which expects 65536.
        SetUp();
        if (c.env) {
            const QByteArray assignment(c.env);
            // "KORVANI_MEMORY_TRIM_DELAY_MS=0" is cut at the '=' into the variable's name and the
            // value "0".
            const qsizetype eq = assignment.indexOf('=');
            qputenv(assignment.left(eq).constData(), assignment.mid(eq + 1));
        }
        const backend::GatewayConfig config = loadText(c.file);
        EXPECT_EQ(config.smallBodyBytes, c.smallBody);
        EXPECT_EQ(config.memoryTrimDelay.count(), c.trimMs);
    }
}

} // namespace
