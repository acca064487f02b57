// The request's headers as procedures read them (request.headers): the same object the
// QJsonDocument form gave, for every kind of name and value a client can send.
#include "gateway/http.h"
#include "gateway/rest_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The form procedures were written against.
QJsonObject reference(const backend::HttpRequest &http)
{
    QJsonObject out;
    for (const auto &[name, value] : http.headers) {
        const QString key = QString::fromLatin1(name).toLower();
        // Bytes that are not valid UTF-8 become replacement characters here, so the gateway's JSON
        // must carry the same ones.
        const QString text = QString::fromUtf8(value);
        // The test is whether the name was seen, not whether its value is empty: "" followed by
        // "b" gives ", b", and "a", "b", "" give "a, b, ".
        out.insert(key, out.contains(key) ? out.value(key).toString() + QLatin1String(", ") + text : text);
    }
    if (!http.peer.isEmpty()) {
        const QString forwarded = out.value(QStringLiteral("x-forwarded-for")).toString();
        out.insert(QStringLiteral("x-forwarded-for"),
                   forwarded.isEmpty() ? http.peer : forwarded + QLatin1String(", ") + http.peer);
    }
    return out;
}

TEST(HeadersJson, ProceduresReadTheSameObjectForEveryNameAndValue)
{
    struct Case
    {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString peer;
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // unsplit, "\x01c" would be one escape.
    const Case cases[] = {
        {"none", {}, {}},
        {"peer only", {}, QStringLiteral("127.0.0.1")},
        {"names lower case, in order", {{"X-B", "2"}, {"Accept", "a"}, {"x-a", "1"}}, QStringLiteral("::1")},
        {"quotes and backslashes", {{"x-q", R"(say "hi" \ bye\)"}}, {}},
        {"control characters", {{"x-c", QByteArray("a\tb\x01" "c\x1f", 6)}}, {}},
        {"Arabic and accents", {{"x-name", "متجر النور — café"}}, {}},
        {"not UTF-8", {{"x-bad", QByteArray("ok\xff\xfe" "end")}}, {}},
        {"repeated fields join", {{"x-r", "a"}, {"X-R", "b"}, {"x-r", ""}}, {}},
        {"forwarded list gets the peer", {{"X-Forwarded-For", "10.1.2.3"}}, QStringLiteral("127.0.0.1")},
        {"empty forwarded list is the peer", {{"x-forwarded-for", ""}}, QStringLiteral("127.0.0.1")},
        {"two forwarded fields and the peer", {{"x-forwarded-for", ""}, {"x-forwarded-for", "b"}},
         QStringLiteral("127.0.0.1")},
        {"empty value", {{"x-e", ""}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend::HttpRequest http;
        http.headers = c.headers;
        http.peer = c.peer;
        const QByteArray json = backend::rest::headersJson(http);
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
        // A failed parse yields an empty object, which would equal the reference in the "none"
        // case, so the error is checked first.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
        // Parsed objects are compared, not bytes, so key order and the style of escaping may
        // differ.
        EXPECT_EQ(parsed.object(), reference(http)) << json.constData();
    }
}

} // namespace
