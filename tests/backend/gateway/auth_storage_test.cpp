// /auth/v1 sessions, /functions/v1 dispatch and /storage/v1 objects.
#include "backend_fixture.h"
#include "gateway_client.h"
#include "raw_client.h"
#include "test_schema.h"

#include "gateway/gateway.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Drives the gateway over HTTP and checks each answer against what is left behind in the database
// and the storage folder. Users and sessions come from the shared Backend instance, requests go
// through call() or raw connections, and b.sql() and QFile look at the rows and files directly.
// Tests that need a bucket, a policy, an SQL function or a trigger create it themselves after the
// reset in SetUp. The storage tests keep returning to one rule: an object's row and its bytes
// change together or not at all.
class AuthStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backend instance outlives a single test, so the database is cleared before the
        // schema goes in. Tests depend on it: two of them insert a bucket with the id docs, which
        // would collide with a leftover row.
        testsupport::Backend::instance().resetDatabase();
        createTestSchema();
    }
};

// A PNG's signature: storage takes bytes declared a PNG only when they begin with it.
const QByteArray kPng("\x89PNG\r\n\x1a\n", 8);

// The refresh token in the body is the only credential; no access token is sent. Callers read a
// refusal's name from the code member of the answer, such as refresh_token_not_found.
Reply refresh(const QString &token)
{
    return call("POST", "/auth/v1/token?grant_type=refresh_token",
                QStringLiteral(R"({"refresh_token":"%1"})").arg(token).toUtf8(), {},
                {{"X-Supabase-Api-Version", "2024-01-01"}});
}

TEST_F(AuthStorageTest, RefreshRotatesTheToken)
{
    auto &b = testsupport::Backend::instance();
    const auto user = b.createUser("customer");
    // The access token must work before any refresh, so that a failure further down points at the
    // rotation and not at the user's first session.
    Reply r = call("GET", "/auth/v1/user", {}, user.accessToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["id"].toString(), user.id);

    r = refresh(user.refreshToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject session = r.json().object();
    for (const char *key : {"access_token", "refresh_token", "expires_in", "expires_at", "user"})
        EXPECT_TRUE(session.contains(key)) << key;
    EXPECT_EQ(session["token_type"].toString(), "bearer");
    const QString next = session["refresh_token"].toString();
    // Rotation means a new refresh token with every exchange; getting the old one back would
    // defeat the hash lookup that follows as well as the reuse rules in the next test.
    EXPECT_NE(next, user.refreshToken);
    // Only hashes are kept.
    EXPECT_TRUE(b.sql("SELECT 1 FROM auth.refresh_tokens WHERE token_hash = $1", {next}).isEmpty());

    // A token that was never issued gets its own code, distinct from refresh_token_already_used,
    // which is for a token that was once valid.
    r = refresh("unknown");
    EXPECT_EQ(r.json()["code"].toString(), "refresh_token_not_found");
}

// A client that lost the answer to its refresh, or sent two at once, keeps its session: the used
// token back within the reuse interval gets the session's current one. An older token, or one
// back later, ends the session.
TEST_F(AuthStorageTest, RefreshTokenReusedSoonAfterGetsTheCurrentOne)
{
    auto &b = testsupport::Backend::instance();
    const auto user = b.createUser("customer");
    Reply r = refresh(user.refreshToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString current = r.json()["refresh_token"].toString();

    // The clock has not been moved since the first exchange, so this falls within the reuse
    // interval. The answer must repeat the current token and not rotate again, or the two answers
    // would leave the client with different tokens.
    r = refresh(user.refreshToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["refresh_token"].toString(), current);
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, r.json()["access_token"].toString()).status, 200);

    // Two refreshes at once: both answered, with the same next token.
    const QByteArray body = QStringLiteral(R"({"refresh_token":"%1"})").arg(current).toUtf8();
    // The request is put together by hand so that the same bytes can go out on two connections.
    // Content-Length has to be the exact size of the body, since that is how the server finds the
    // end of it.
    const QByteArray request = head("POST", "/auth/v1/token?grant_type=refresh_token",
                                    "Content-Type: application/json\r\nContent-Length: " +
                                        QByteArray::number(body.size()) + "\r\n") +
                               body;
    // Both requests are sent before either answer is read. Reading the first answer before sending
    // the second request would turn this into the one-after-the-other case already covered above.
    RawConnection first, second;
    first.send(request);
    second.send(request);
    const QList<RawAnswer> a = first.read(1), c = second.read(1);
    // These are ASSERTs because a[0] and c[0] are read next, and indexing an empty list is not
    // allowed.
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(a[0].status, 200) << a[0].body.constData();
    EXPECT_EQ(c[0].status, 200) << c[0].body.constData();
    const QString next = a[0].json()["refresh_token"].toString();
    EXPECT_EQ(c[0].json()["refresh_token"].toString(), next);
    EXPECT_NE(next, current);

    // The first token is two uses old: a copy is about, and the session ends.
    r = refresh(user.refreshToken);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["code"].toString(), "refresh_token_already_used");
    // The newest token was never used, yet it is refused as well: the late reuse ends the whole
    // session, not just the token that was presented.
    EXPECT_EQ(refresh(next).status, 400);

    // Back past the interval: the same.
    const auto other = b.createUser("customer");
    // A second user is needed here because the first one's session has just been ended.
    r = refresh(other.refreshToken);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString otherCurrent = r.json()["refresh_token"].toString();
    // The step of 11 only has to exceed the reuse interval. The token is just one use old, so its
    // age in time, not the number of rotations since, is what gets it refused.
    b.advanceClock(11);
    r = refresh(other.refreshToken);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["code"].toString(), "refresh_token_already_used");
    EXPECT_EQ(refresh(otherCurrent).status, 400);
}

// One user holds two sessions, so that ending one can be told apart from ending both. The refresh
// token and the access token are checked separately, as a logout has to stop both.
TEST_F(AuthStorageTest, LogoutScopes)
{
    auto &b = testsupport::Backend::instance();
    const auto a = b.createUser("shop");
    testsupport::TestUser second;
    // The lambda fills second by reference, and the test reads it right after the call, so it
    // relies on onGateway() having run the lambda to its end before returning.
    b.onGateway([&](backend::Gateway &gw) {
        const auto s = gw.auth().createSession(a.id);
        second.accessToken = s.accessToken;
        second.refreshToken = s.refreshToken;
    });
    Reply r = call("POST", "/auth/v1/logout?scope=local", {}, a.accessToken);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(refresh(a.refreshToken).status, 400);
    // The access token has not run out yet; it is refused because its session is gone. The other
    // session of the same user must still answer 200.
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, a.accessToken).status, 403);
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, second.accessToken).status, 200);

    r = call("POST", "/auth/v1/logout", {}, second.accessToken);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(refresh(second.refreshToken).status, 400);

    // No token at all gives 401, whereas a token whose session has ended or whose time has passed
    // gives 403.
    EXPECT_EQ(call("POST", "/auth/v1/logout", {}).status, 401);
    b.advanceClock(4000);
    // This user is created after the first clock step and never logs out, so the 403 below comes
    // from the second step of 4000 alone: the access token has outlived its validity.
    const auto c = b.createUser("customer");
    b.advanceClock(4000);
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, c.accessToken).status, 403);
}

// Covers the two ways a function can be supplied: a C++ handler registered on the gateway, and an
// SQL function in the functions schema. Both are reached through the same path, and both learn who
// the caller is.
TEST_F(AuthStorageTest, FunctionsDispatch)
{
    auto &b = testsupport::Backend::instance();
    b.onGateway([](backend::Gateway &gw) {
        gw.functions().registerHandler("whoami", [](backend::FunctionContext &ctx) {
            // A request without an access token still reaches the handler, with an empty userId,
            // so a handler that needs a signed-in user has to check this itself.
            if (ctx.caller.userId.isEmpty())
                return backend::FunctionResult::error(401, "not_signed_in");
            return backend::FunctionResult::ok({{"id", ctx.caller.userId}, {"echo", ctx.body["x"]}});
        });
    });
    // The three branches are the three ways an SQL function answers. A raised exception becomes a
    // 400 with its message as the error, a returned status member sets the HTTP status, and any
    // other object is sent as it is with 200.
    b.sql(R"(
             CREATE FUNCTION functions.check_thing(body jsonb) RETURNS jsonb LANGUAGE plpgsql AS $$
             BEGIN
                 IF body->>'name' = 'bad' THEN RAISE EXCEPTION 'name_invalid'; END IF;
                 IF body->>'name' = 'busy' THEN RETURN '{"error":"rate_limited","retry_in":30,"status":429}'; END IF;
                 RETURN jsonb_build_object('ok', true, 'uid', auth.uid());
             END $$;)");
    const auto user = b.createUser("customer");
    Reply r = call("POST", "/functions/v1/whoami", R"({"x":5})", user.accessToken);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["id"].toString(), user.id);
    EXPECT_EQ(r.json()["echo"].toInt(), 5);
    r = call("POST", "/functions/v1/whoami", "{}");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["error"].toString(), "not_signed_in");

    // The dash in the path stands for the underscore in the SQL name: check-thing runs
    // functions.check_thing. The uid in the answer shows that auth.uid() is set to the caller
    // inside the function.
    r = call("POST", "/functions/v1/check-thing", R"({"name":"ok"})", user.accessToken);
    EXPECT_EQ(compact(r.body), QStringLiteral(R"({"ok":true,"uid":"%1"})").arg(user.id).toUtf8());
    r = call("POST", "/functions/v1/check-thing", R"({"name":"bad"})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(compact(r.body), R"({"error":"name_invalid"})");
    r = call("POST", "/functions/v1/check-thing", R"({"name":"busy"})");
    EXPECT_EQ(r.status, 429);
    // The status member has been taken out of the body once it was used as the HTTP status; error
    // and retry_in stay for the client.
    EXPECT_EQ(compact(r.body), R"({"error":"rate_limited","retry_in":30})");
    EXPECT_EQ(call("POST", "/functions/v1/no-such-thing", "{}").status, 404);
    EXPECT_EQ(call("POST", "/functions/v1/whoami", "{}", "bad.jwt.token").status, 401);
}

TEST_F(AuthStorageTest, StorageRoundTripAndRules)
{
    auto &b = testsupport::Backend::instance();
    // The bucket takes only PNGs of up to 1000 bytes. The policies compare the first folder of the
    // object's name with the caller's id, so a user can write to pics/<own id>/ and nowhere else
    // in the bucket.
    b.sql(R"(INSERT INTO storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
             VALUES ('pics', 'pics', true, 1000, '{image/png}');
             CREATE POLICY own_folder_insert ON storage.objects FOR INSERT TO authenticated
                 WITH CHECK (bucket_id = 'pics' AND (storage.foldername(name))[1] = auth.uid()::text);
             CREATE POLICY own_folder_update ON storage.objects FOR UPDATE TO authenticated
                 USING (bucket_id = 'pics' AND (storage.foldername(name))[1] = auth.uid()::text);
             CREATE POLICY own_folder_select ON storage.objects FOR SELECT TO authenticated
                 USING (bucket_id = 'pics' AND (storage.foldername(name))[1] = auth.uid()::text);)");
    const auto user = b.createUser("customer");
    const auto other = b.createUser("customer");
    const QString path = QStringLiteral("/storage/v1/object/pics/%1/a.png").arg(user.id);
    const QList<QPair<QByteArray, QByteArray>> png{
        {"Content-Type", "image/png"}, {"cache-control", "max-age=3600"}, {"x-upsert", "true"}};
    Reply r = call("POST", path, kPng + "PNGDATA", user.accessToken, png);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["Key"].toString(), QStringLiteral("pics/%1/a.png").arg(user.id));
    // The same path again, with x-upsert set: the bytes are replaced and no second row is added,
    // which the count of 1 further down confirms.
    r = call("POST", path, kPng + "PNGDATA2", user.accessToken, png);
    EXPECT_EQ(r.status, 200) << r.body.constData();

    r = call("GET", QStringLiteral("/storage/v1/object/public/pics/%1/a.png").arg(user.id), {}, {}, {},
             false);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, kPng + "PNGDATA2");
    EXPECT_EQ(r.header("Content-Type"), "image/png");
    EXPECT_EQ(r.header("Cache-Control"), "max-age=3600");

    // Every refusal is sent as HTTP 400, and the specific reason is in the body's statusCode. The
    // too large body is 2000 bytes and no PNG either, yet 413 is expected, so size is judged
    // before content. In the path with dots, arg() fills only %1, the lowest-numbered marker, and
    // leaves %2E%2E as encoded dots.
    struct Case
    {
        const char *name;
        QString path;
        QString token;
        QByteArray type;
        QByteArray body;
        QString statusCode;
    } cases[] = {
        {"another's folder", QStringLiteral("/storage/v1/object/pics/%1/b.png").arg(user.id),
         other.accessToken, "image/png", kPng + "x", "403"},
        {"escape with dots", QStringLiteral("/storage/v1/object/pics/%1/%2E%2E/%2E%2E/evil.png").arg(user.id),
         user.accessToken, "image/png", kPng + "x", "400"},
        {"wrong type", QStringLiteral("/storage/v1/object/pics/%1/c.txt").arg(user.id), user.accessToken,
         "text/plain", "x", "415"},
        {"too large", QStringLiteral("/storage/v1/object/pics/%1/d.png").arg(user.id), user.accessToken,
         "image/png", QByteArray(2000, 'x'), "413"},
        {"no bucket", QStringLiteral("/storage/v1/object/none/%1/e.png").arg(user.id), user.accessToken,
         "image/png", "x", "404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r = call("POST", c.path, c.body, c.token, {{"Content-Type", c.type}});
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_EQ(r.json()["statusCode"].toString(), c.statusCode) << r.body.constData();
    }
    // From pics/<id>/ the two encoded steps up lead to the storage folder itself, so that is where
    // an escaped evil.png would have landed.
    EXPECT_FALSE(QFile::exists(QDir(b.storageDir()).filePath("evil.png")));
    // The one row is a.png, so none of the refused uploads left a row behind.
    EXPECT_EQ(b.sql("SELECT count(*)::int AS n FROM storage.objects").at(0)["n"].toInt(), 1);

    r = call("GET", "/storage/v1/object/public/pics/../../etc/passwd", {}, {}, {}, false);
    EXPECT_NE(r.status, 200);
}

TEST_F(AuthStorageTest, StorageFormsTypesAndCommitOrder)
{
    auto &b = testsupport::Backend::instance();
    b.sql(R"(INSERT INTO storage.buckets (id, name, public) VALUES ('docs', 'docs', true);
             CREATE POLICY docs_all ON storage.objects FOR ALL TO authenticated
                 USING (bucket_id = 'docs') WITH CHECK (bucket_id = 'docs');)");
    const auto user = b.createUser("customer");

    // A form upload as the JavaScript client sends a Blob: the file part and the cache time.
    QByteArray bytes = kPng;
    // Each byte value occurs 16 times (4096 / 256), zeros, CR and LF included, so a parser that
    // handles the file as text or stops at a zero byte is caught by the comparison below.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i % 256));
    bytes += "\r\n--edge\r\n--edge--\r\n"; // boundary-like text inside the file
    const QByteArray boundary = "----korvaniFormEdge7";
    // The file's own bytes end in CRLF, and the CRLF after them belongs to the closing delimiter.
    // The parser must drop exactly that last one; trimming more would shorten the file by two
    // bytes.
    const QByteArray form = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n--" +
                            boundary +
                            "\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
                            "Content-Type: image/png\r\n\r\n" +
                            bytes + "\r\n--" + boundary + "--\r\n";
    Reply r = call("POST", "/storage/v1/object/docs/form.png", form, user.accessToken,
                   {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    ASSERT_EQ(r.status, 200) << r.body.constData();
    r = call("GET", "/storage/v1/object/public/docs/form.png", {}, {}, {}, false);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, bytes);
    // The type comes from the header of the file part, not from the multipart type of the request,
    // and the cacheControl field's 3600 comes back as max-age=3600.
    EXPECT_EQ(r.header("Content-Type"), "image/png");
    EXPECT_EQ(r.header("Cache-Control"), "max-age=3600");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(call("GET", "/storage/v1/object/docs/form.png", {}, user.accessToken).body, bytes);

    // Only the media type is stored and echoed.
    r = call("POST", "/storage/v1/object/docs/page.html", "<p>hi</p>", user.accessToken,
             {{"Content-Type", "text/html; charset=utf-8; x=\"y\""}});
    ASSERT_EQ(r.status, 200) << r.body.constData();
    r = call("GET", "/storage/v1/object/public/docs/page.html", {}, {}, {}, false);
    EXPECT_EQ(r.header("Content-Type"), "text/html");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(b.sql("SELECT metadata->>'mimetype' AS t FROM storage.objects WHERE name = 'page.html'")
                  .at(0)["t"]
                  .toString(),
              "text/html");

    // The first name is 304 bytes long, 300 letters and ".png", in a single path segment. The
    // unterminated form has file bytes but no closing boundary, so nothing tells whether the file
    // is whole, and it must not be stored as if it were.
    struct Case
    {
        const char *name;
        QString path;
        QByteArray type;
        QByteArray body;
        QString statusCode;
    } cases[] = {
        {"name segment over 255 bytes", "/storage/v1/object/docs/" + QString(300, QLatin1Char('n')) + ".png",
         "image/png", kPng + "x", "400"},
        {"form without a file", "/storage/v1/object/docs/none.png", "multipart/form-data; boundary=zz",
         "--zz\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n60\r\n--zz--\r\n", "400"},
        {"unterminated form", "/storage/v1/object/docs/cut.png", "multipart/form-data; boundary=zz",
         "--zz\r\nContent-Disposition: form-data; name=\"\"; filename=\"a\"\r\n\r\nabc", "400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r = call("POST", c.path, c.body, user.accessToken, {{"Content-Type", c.type}});
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_EQ(r.json()["statusCode"].toString(), c.statusCode) << r.body.constData();
    }

    // The new bytes are put back aside when the row does not commit: a refused commit keeps both old.
    b.sql("INSERT INTO storage.objects (bucket_id, name, metadata) VALUES "
          "('docs', 'guarded.txt', '{\"mimetype\": \"text/plain\"}')");
    QDir().mkpath(QDir(b.storageDir()).filePath("docs"));
    // Written by hand to match the row inserted above, so that the upload under this name finds a
    // complete earlier object to replace.
    QFile old(QDir(b.storageDir()).filePath("docs/guarded.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    // A deferred constraint trigger fires at COMMIT, so the upload's statements all succeed and
    // only the last step fails. It is created after the guarded.txt row is inserted; the other way
    // round it would refuse that insert too.
    b.sql(R"(CREATE FUNCTION public.gw_refuse_commit() RETURNS trigger LANGUAGE plpgsql AS
                 $$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$;
             CREATE CONSTRAINT TRIGGER gw_refuse_commit AFTER INSERT OR UPDATE ON storage.objects
                 DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
                 WHEN (NEW.name LIKE 'guarded%') EXECUTE FUNCTION public.gw_refuse_commit();)");
    // The first name replaces an existing object, whose bytes must come back; the second has no
    // earlier bytes, so its file must be gone.
    for (const char *name : {"guarded.txt", "guarded-new.txt"}) {
        SCOPED_TRACE(name);
        r = call("POST", QStringLiteral("/storage/v1/object/docs/%1").arg(name), "new bytes",
                 user.accessToken, {{"Content-Type", "application/json"}, {"x-upsert", "true"}});
        EXPECT_NE(r.status, 200) << r.body.constData();
    }
    r = call("GET", "/storage/v1/object/public/docs/guarded.txt", {}, {}, {}, false);
    EXPECT_EQ(r.body, "old bytes");
    // The upload declared application/json, so text/plain here shows that the row was rolled back
    // along with the bytes.
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_FALSE(QFile::exists(QDir(b.storageDir()).filePath("docs/guarded-new.txt")));
    EXPECT_TRUE(QDir(QDir(b.storageDir()).filePath(".staging")).isEmpty());
}

// A picture is what its bytes are: an upload whose bytes are not the picture type it declares is
// refused (an SVG sent as a PNG would be drawn by whoever shows it), and leaves no row or file.
TEST_F(AuthStorageTest, AnUploadIsRefusedUnlessItsBytesAreThePictureItDeclares)
{
    auto &b = testsupport::Backend::instance();
    // SVG and GIF are on the bucket's list on purpose of the test: their refusal below then cannot
    // come from the allowed types and must come from the check of the bytes.
    b.sql(R"(INSERT INTO storage.buckets (id, name, public, allowed_mime_types)
             VALUES ('shots', 'shots', true, '{image/png,image/jpeg,image/webp,image/svg+xml,image/gif}');
             CREATE POLICY shots_all ON storage.objects FOR ALL TO authenticated
                 USING (bucket_id = 'shots') WITH CHECK (bucket_id = 'shots');)");
    const auto user = b.createUser("customer");
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><circle r="9"/></svg>)";
    const QByteArray jpeg("\xff\xd8\xff\xe0 rest of a JPEG", 20);
    // The length is given because the header holds zero bytes; without it the array would end
    // after 5 bytes, at the first zero.
    const QByteArray webp("RIFF\x10\0\0\0WEBPVP8 rest", 20);
    // Two cases aim at a loose match. SVG text followed by a PNG signature has it in the wrong
    // place, and the 8-byte PNG signature followed by WEBP puts that word at offset 8, where a
    // WebP has it, but without RIFF in front.
    struct Case
    {
        const char *name;
        QByteArray type;
        QByteArray body;
        bool stored;
    } cases[] = {
        {"a PNG", "image/png", kPng + "rest of a PNG", true},
        {"a JPEG", "image/jpeg", jpeg, true},
        {"a WebP", "image/webp", webp, true},
        {"an SVG sent as a PNG", "image/png", svg, false},
        {"an SVG with a PNG's signature further in", "image/png", svg + kPng, false},
        {"a JPEG sent as a PNG", "image/png", jpeg, false},
        {"a PNG sent as a WebP", "image/webp", kPng + "WEBP", false},
        {"an SVG as itself", "image/svg+xml", svg, false},
        {"a GIF as itself", "image/gif", "GIF89a", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own name, p1, p2 and so on, with .a for the plain upload and .b for
        // the form, so its rows can be counted apart from those of other cases.
        const QString name = QStringLiteral("p%1").arg(++n);
        // Sent alone and inside a form, as the two clients send files.
        const QByteArray form = "--zz\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
                                "Content-Type: " + c.type + "\r\n\r\n" + c.body + "\r\n--zz--\r\n";
        const Reply plain = call("POST", QStringLiteral("/storage/v1/object/shots/%1.a").arg(name), c.body,
                                 user.accessToken, {{"Content-Type", c.type}});
        const Reply inForm = call("POST", QStringLiteral("/storage/v1/object/shots/%1.b").arg(name), form,
                                  user.accessToken, {{"Content-Type", "multipart/form-data; boundary=zz"}});
        for (const Reply *r : {&plain, &inForm}) {
            if (c.stored) {
                EXPECT_EQ(r->status, 200) << r->body.constData();
                continue;
            }
            EXPECT_EQ(r->status, 400) << r->body.constData();
            EXPECT_EQ(r->json()["statusCode"].toString(), QStringLiteral("415")) << r->body.constData();
        }
        const int rows =
            b.sql(QStringLiteral("SELECT count(*)::int AS n FROM storage.objects WHERE name LIKE '%1.%%'").arg(name))
                .at(0)["n"]
                .toInt();
        // Either both uploads of the case have a row or neither does, so the check cannot hold for
        // one way of sending and not the other.
        EXPECT_EQ(rows, c.stored ? 2 : 0);
        EXPECT_EQ(QFile::exists(QDir(b.storageDir()).filePath(QStringLiteral("shots/%1.a").arg(name))), c.stored);
        // A replacement is held to the same rule.
        if (c.stored) {
            // The SVG is sent under the type the stored picture has, so only its bytes are wrong.
            // The read that follows must still return the first picture, since a refused
            // replacement may not touch it.
            const Reply swap = call("PUT", QStringLiteral("/storage/v1/object/shots/%1.a").arg(name), svg,
                                    user.accessToken, {{"Content-Type", c.type}});
            EXPECT_EQ(swap.status, 400) << swap.body.constData();
            EXPECT_EQ(call("GET", QStringLiteral("/storage/v1/object/public/shots/%1.a").arg(name), {}, {}, {},
                           false)
                          .body,
                      c.body);
        }
    }
}

TEST_F(AuthStorageTest, UploadThatCannotLandLeavesNoRow)
{
    auto &b = testsupport::Backend::instance();
    b.sql(R"(INSERT INTO storage.buckets (id, name, public) VALUES ('docs', 'docs', true);
             CREATE POLICY docs_all ON storage.objects FOR ALL TO authenticated
                 USING (bucket_id = 'docs') WITH CHECK (bucket_id = 'docs');)");
    const auto user = b.createUser("customer");
    // A file where the object's folder must go: the bytes cannot be moved into place, as on a
    // full disk or with no inode left.
    QDir().mkpath(QDir(b.storageDir()).filePath("docs"));
    // The object folder/a.txt needs docs/folder to be a directory. With a plain file of that name
    // in the way, the directory cannot be made, whatever rights the process has.
    QFile blocker(QDir(b.storageDir()).filePath("docs/folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = QStringLiteral("/storage/v1/object/docs/folder/a.txt");
    const QList<QPair<QByteArray, QByteArray>> text{{"Content-Type", "text/plain"}};
    Reply r = call("POST", path, "first", user.accessToken, text);
    EXPECT_EQ(r.status, 500) << r.body.constData();
    EXPECT_TRUE(b.sql("SELECT 1 FROM storage.objects WHERE name = 'folder/a.txt'").isEmpty());
    // The failed upload has to clear its staged bytes as well as its row, or each failure would
    // use up more of the disk.
    EXPECT_TRUE(QDir(QDir(b.storageDir()).filePath(".staging")).isEmpty());

    // Once the disk takes it, the same upload works: no row was left to answer 409.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    // The headers have no x-upsert, so this is a plain upload and not a replacement, and a
    // leftover row would stand in its way.
    r = call("POST", path, "second", user.accessToken, text);
    EXPECT_EQ(r.status, 200) << r.body.constData();
    r = call("GET", "/storage/v1/object/public/docs/folder/a.txt", {}, {}, {}, false);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "second");
}

// The leftover file is put in place while the shared gateway is already running, so it is the
// start of a second gateway on the same storage folder that has to remove it.
TEST_F(AuthStorageTest, StagedFilesOfAKilledUploadGoAtTheNextStart)
{
    auto &b = testsupport::Backend::instance();
    const QString staging = QDir(b.storageDir()).filePath(".staging");
    QDir().mkpath(staging);
    QFile left(QDir(staging).filePath("left-by-a-killed-gateway"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("half an upload");
    left.close();
    backend::GatewayConfig config;
    // Copying the running gateway's settings is what points the second one at the same storage
    // folder.
    b.onGateway([&](backend::Gateway &gw) { config = gw.config(); });
    // Port 0 lets the system pick a free port, as the first gateway still holds its own. listen()
    // returns the port in use, and 0 would mean that it failed.
    config.port = 0;
    {
        backend::Gateway second(config);
        ASSERT_NE(second.listen(), 0);
    }
    EXPECT_FALSE(QFile::exists(left.fileName()));
}

} // namespace
