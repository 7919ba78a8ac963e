#pragma once
// The stand-in's routing layer: requests and answers as plain values, path patterns with named
// parameters ("/chats/<id>") and a router that later route files add their handlers to.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <vector>

namespace zt::fake {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Value of the first header named `name` (compared case-insensitively), or an empty array.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);

// One HTTP request as the stand-in received it. `path` is percent-encoded as sent; `params` holds
// the decoded values of the matched pattern's parameters (filled in by the router).
struct Request {
    QString method;  // upper case, e.g. "GET"
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;
    QHash<QString, QString> params;
    qint64 elapsedMs = 0;  // since the service was created, for gaps between retries
    QDateTime receivedAt;  // UTC

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    QString param(const QString& name) const { return params.value(name); }
    // Decoded value of a query item; empty when absent.
    QString queryValue(const QString& key) const;
    // The body parsed as a JSON object; none when the body is empty, malformed or not an object.
    std::optional<QJsonObject> jsonObject() const;

    bool operator==(const Request&) const = default;
};

// The user a request's "Authorization: Bearer <token>" names (as userOfToken of realtime_state.h
// reads a token); empty without a bearer token.
QString bearerUser(const Request& request);
// As bearerUser, but a header without "Bearer " is taken as the token itself (routes that only tell
// callers apart).
QString tokenUser(const Request& request);

// An answer. Built with the helpers below; handlers return it by value.
struct Reply {
    int status = 200;
    HeaderList headers;
    QByteArray body;

    // A streamed answer, written with "Transfer-Encoding: chunked": one piece every `intervalMs`, then
    // the last (empty) chunk, unless `holdOpen` keeps the answer open until the client leaves.
    struct Chunked {
        std::vector<QByteArray> pieces;
        int intervalMs = 0;
        bool holdOpen = false;
        bool operator==(const Chunked&) const = default;
    };
    std::optional<Chunked> chunked = std::nullopt;  // none: `body` is the whole answer

    static Reply json(const QJsonObject& object, int status = 200);
    static Reply json(const QJsonArray& array, int status = 200);
    // The service's error form: {"error": message} plus "code" when one is given.
    static Reply error(int status, const QString& message, const QString& code = {});
    static Reply text(const QByteArray& text, int status = 200, const QByteArray& contentType = "text/plain");
    static Reply empty(int status = 204);
    // A chunked answer of `pieces` (see Chunked).
    static Reply stream(std::vector<QByteArray> pieces, int intervalMs = 0, bool holdOpen = false,
                        int status = 200, const QByteArray& contentType = "text/event-stream");

    Reply withHeader(const QByteArray& name, const QByteArray& value) const;

    bool operator==(const Reply&) const = default;
};

// The service's refusal of a text holding one of `refusedWords` (any case): 422 {"reason":
// "content_not_allowed", "category": "spam_scam", "field": field}; none for a clean text.
std::optional<Reply> wordRefusal(const QStringList& refusedWords, const QString& text, const QString& field);

using Handler = std::function<Reply(const Request&)>;

// A path pattern: literal segments and "<name>" segments that match exactly one non-empty segment.
// Matching is exact on the number of segments, so "/chats/<id>" matches neither "/chats" nor
// "/chats/1/messages", and a trailing slash makes a different path.
class RoutePattern {
public:
    explicit RoutePattern(const QString& pattern);

    // Decoded parameter values when `path` (percent-encoded) matches. An encoded slash ("%2F")
    // stays inside its segment, so an id can never reach another route.
    std::optional<QHash<QString, QString>> match(const QString& path) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    QStringList segments_;  // literal text, or the parameter name for a parameter segment
    QList<bool> isParam_;
};

// Routes by method and pattern. A route added later wins over an earlier one with an overlapping
// pattern, so a test can replace one answer of a route file for its own case.
class Router {
public:
    // `method` is an HTTP method ("GET", "POST", …) or "*" for any.
    void add(const QString& method, const QString& pattern, Handler handler);

    // The answer of the matching route (with `params` filled in; HEAD takes GET routes): 404 when
    // no pattern matches, 405 when a pattern matches under another method only.
    Reply dispatch(Request request) const;

private:
    struct Route {
        QString method;
        RoutePattern pattern;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace zt::fake
