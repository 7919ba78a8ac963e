/*
 * Pins down the behaviour of path patterns, the router, request accessors and the error reply. The
 * requests are plain values from makeRequest, so no server or socket is involved. Patterns are
 * checked on their own through a table first, then through Router::dispatch, where method, route
 * order and the fallback statuses come into play.
 */
#include "testing/fake_service/routing.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace zt::fake {
namespace {

TEST(RoutePatternTest, MatchesSegmentsAndDecodesParameters) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        QHash<QString, QString> params;
    };
    // Each row gives a pattern, a path, whether they match and the decoded parameters. In the row
    // with "m%20 2" the encoded space and the plain one both survive, so the value has two spaces
    // between "m" and "2".
    const Case cases[] = {
        {"/health", "/health", true, {}},
        {"/health", "/health/", false, {}},
        {"/health", "/Health", false, {}},
        {"/chats/<id>", "/chats/42", true, {{"id", "42"}}},
        {"/chats/<id>", "/chats", false, {}},
        {"/chats/<id>", "/chats/", false, {}},
        {"/chats/<id>", "/chats/42/messages", false, {}},
        // An encoded slash stays inside the parameter; it never reaches a deeper route.
        {"/chats/<id>", "/chats/a%2Fb", true, {{"id", "a/b"}}},
        {"/chats/<id>/messages", "/chats/a%2Fb/messages", true, {{"id", "a/b"}}},
        {"/chats/<chat>/messages/<message>",
         "/chats/c1/messages/m%20 2",
         true,
         {{"chat", "c1"}, {"message", "m  2"}}},
        {"/chat/chats/<id>", "/chats/42", false, {}},
        // "<>" is no parameter: it is a literal segment.
        {"/a/<>", "/a/x", false, {}},
    };
    for (const Case& c : cases) {
        // Names the failing pair in the output, as all rows share the same assertions.
        SCOPED_TRACE(QStringLiteral("%1 vs %2").arg(c.pattern, c.path).toStdString());
        const auto params = RoutePattern(QString::fromLatin1(c.pattern)).match(QString::fromLatin1(c.path));
        // ASSERT leaves the test on a mismatch, so the dereference below is reached only when
        // `params` holds a value.
        ASSERT_EQ(params.has_value(), c.matches);
        if (c.matches) {
            EXPECT_EQ(*params, c.params);
        }
    }
}

// Leaves query, headers, body and params empty; the tests set what they need. The method is taken
// as given, so it must be upper case to match a route.
Request makeRequest(const char* method, const char* path) {
    Request request;
    request.method = QString::fromLatin1(method);
    request.path = QString::fromLatin1(path);
    return request;
}

TEST(RouterTest, DispatchesByMethodWithParamsAndAnswers404And405) {
    Router router;
    router.add(QStringLiteral("GET"), QStringLiteral("/chats/<id>"), [](const Request& r) {
        return Reply::json(QJsonObject{{QStringLiteral("id"), r.param("id")}});
    });
    // Echoes the method, so the PATCH check below shows both that "*" accepts it and that the
    // handler sees the original method.
    router.add(QStringLiteral("*"), QStringLiteral("/any"),
               [](const Request& r) { return Reply::text(r.method.toUtf8()); });

    const Reply found = router.dispatch(makeRequest("GET", "/chats/7"));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(found.body).object().value(QStringLiteral("id")).toString(),
              QStringLiteral("7"));

    // No HEAD route exists here; the GET route answers.
    EXPECT_EQ(router.dispatch(makeRequest("HEAD", "/chats/7")).status, 200);
    // The pattern fits but GET does not equal DELETE, which makes this 405, while a path that fits
    // no pattern gives 404.
    const Reply wrongMethod = router.dispatch(makeRequest("DELETE", "/chats/7"));
    EXPECT_EQ(wrongMethod.status, 405);
    const Reply missing = router.dispatch(makeRequest("GET", "/nowhere"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(QJsonDocument::fromJson(missing.body).object().value(QStringLiteral("error")).toString(),
              QStringLiteral("not found"));

    EXPECT_EQ(router.dispatch(makeRequest("PATCH", "/any")).body, QByteArray("PATCH"));
}

TEST(RouterTest, LaterRouteOverridesEarlierOne) {
    Router router;
    router.add(QStringLiteral("GET"), QStringLiteral("/chats/<id>"),
               [](const Request&) { return Reply::empty(200); });
    // Same method and pattern as above, so only the order of adding can decide between 200 and
    // 418.
    router.add(QStringLiteral("GET"), QStringLiteral("/chats/<id>"),
               [](const Request&) { return Reply::empty(418); });
    EXPECT_EQ(router.dispatch(makeRequest("GET", "/chats/1")).status, 418);
}

TEST(RequestTest, HeadersCaseInsensitiveQueryDecodedAndJsonBody) {
    Request request = makeRequest("POST", "/x");
    request.headers = {{"authorization", "Bearer t"}, {"X-App-Platform", "windows"}};
    // "%2B" is an encoded plus sign, and full decoding must turn "1.2.0%2B5" into "1.2.0+5".
    request.query = QUrlQuery(QStringLiteral("v=1.2.0%2B5&p=windows"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer t"));
    EXPECT_EQ(request.header("x-app-platform"), QByteArray("windows"));
    EXPECT_TRUE(request.header("Missing").isEmpty());
    EXPECT_EQ(request.queryValue(QStringLiteral("v")), QStringLiteral("1.2.0+5"));

    // Three bodies that must give no object: an empty one, a valid array and a truncated object.
    EXPECT_FALSE(request.jsonObject().has_value());
    request.body = "[1,2]";
    EXPECT_FALSE(request.jsonObject().has_value());
    request.body = "{\"a\":";
    EXPECT_FALSE(request.jsonObject().has_value());
    request.body = "{\"a\":1}";
    ASSERT_TRUE(request.jsonObject().has_value());
    EXPECT_EQ(request.jsonObject()->value(QStringLiteral("a")).toInt(), 1);
}

TEST(ReplyTest, ErrorFormCarriesMessageAndOptionalCode) {
    const Reply plain = Reply::error(403, QStringLiteral("banned"));
    EXPECT_EQ(plain.status, 403);
    EXPECT_EQ(plain.body, QByteArray(R"({"error":"banned"})"));
    // value(0) yields an empty pair when there are no headers, so a missing header fails the check
    // without an out-of-range access.
    EXPECT_EQ(plain.headers.value(0).second, QByteArray("application/json"));
    // QJsonObject keeps its keys sorted, so "code" is written before "error" although it was
    // inserted later.
    EXPECT_EQ(Reply::error(426, QStringLiteral("update"), QStringLiteral("UPGRADE")).body,
              QByteArray(R"({"code":"UPGRADE","error":"update"})"));
}

}  // namespace
}  // namespace zt::fake
