/*
 * Picks the answer to a request by matching its method and path against stored routes. Router::add
 * turns the pattern text into a RoutePattern; dispatch asks the patterns in turn, puts the
 * captured parameters into its own copy of the request and calls the handler, which can build its
 * Reply with the helpers here. Nothing is sent from here, since a Reply only describes an answer.
 * The route list is the router's whole state, and dispatch leaves it unchanged.
 */
#include "testing/fake_service/routing.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace zt::fake {

QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QString Request::queryValue(const QString& key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<QJsonObject> Request::jsonObject() const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An array such as "[1,2]" parses without an error, so isObject() has to be checked as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

Reply Reply::json(const QJsonObject& object, int status) {
    return {
        status, {{"Content-Type", "application/json"}}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

Reply Reply::json(const QJsonArray& array, int status) {
    return {
        status, {{"Content-Type", "application/json"}}, QJsonDocument(array).toJson(QJsonDocument::Compact)};
}

Reply Reply::error(int status, const QString& message, const QString& code) {
    QJsonObject object{{QStringLiteral("error"), message}};
    if (!code.isEmpty()) {
        object.insert(QStringLiteral("code"), code);
    }
    return json(object, status);
}

Reply Reply::text(const QByteArray& text, int status, const QByteArray& contentType) {
    return {status, {{"Content-Type", contentType}}, text};
}

Reply Reply::empty(int status) {
    return {status, {}, {}};
}

std::optional<Reply> wordRefusal(const QStringList& refusedWords, const QString& text, const QString& field) {
    for (const QString& word : refusedWords) {
        // Every text contains the empty string, so without the isEmpty() check one empty entry
        // would refuse everything.
        if (!word.isEmpty() && text.contains(word, Qt::CaseInsensitive)) {
            return Reply::json(QJsonObject{{QStringLiteral("reason"), QStringLiteral("content_not_allowed")},
                                           {QStringLiteral("category"), QStringLiteral("spam_scam")},
                                           {QStringLiteral("field"), field}},
                               422);
        }
    }
    return std::nullopt;
}

Reply Reply::stream(std::vector<QByteArray> pieces, int intervalMs, bool holdOpen, int status,
                    const QByteArray& contentType) {
    Reply reply;
    reply.status = status;
    reply.headers.append({"Content-Type", contentType});
    // `body` stays empty here; the content lives in `chunked` alone.
    reply.chunked = Chunked{std::move(pieces), intervalMs, holdOpen};
    return reply;
}

Reply Reply::withHeader(const QByteArray& name, const QByteArray& value) const {
    Reply copy = *this;
    // Appends without replacing. As headerValue returns the first match, a name that is already
    // present keeps its old value for such lookups.
    copy.headers.append({name, value});
    return copy;
}

RoutePattern::RoutePattern(const QString& pattern) : text_(pattern) {
    const QStringList parts = pattern.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // More than two characters are required, so "<id>" becomes the parameter "id" while "<>"
        // stays a literal segment.
        const bool param =
            part.size() > 2 && part.startsWith(QLatin1Char('<')) && part.endsWith(QLatin1Char('>'));
        segments_.append(param ? part.mid(1, part.size() - 2) : part);
        isParam_.append(param);
    }
}

std::optional<QHash<QString, QString>> RoutePattern::match(const QString& path) const {
    // The path is split while still encoded and decoded one segment at a time. "/chats/a%2Fb"
    // therefore has the parts "", "chats" and "a%2Fb"; decoding first would give a fourth part.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != segments_.size()) {
        return std::nullopt;
    }
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (isParam_[i]) {
            if (parts[i].isEmpty()) {
                return std::nullopt;
            }
            params.insert(segments_[i], QUrl::fromPercentEncoding(parts[i].toUtf8()));
        } else if (QUrl::fromPercentEncoding(parts[i].toUtf8()) != segments_[i]) {
            return std::nullopt;
        }
    }
    return params;
}

void Router::add(const QString& method, const QString& pattern, Handler handler) {
    routes_.push_back({method.toUpper(), RoutePattern(pattern), std::move(handler)});
}

Reply Router::dispatch(Request request) const {
    bool pathMatched = false;
    // Walks from the newest route to the oldest, which is what lets a later route win.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        auto params = it->pattern.match(request.path);
        if (!params) {
            continue;
        }
        // A HEAD request is answered like a GET (the body is left out when the answer is written).
        const bool methodMatches =
            it->method == QLatin1String("*") || it->method == request.method ||
            (request.method == QLatin1String("HEAD") && it->method == QLatin1String("GET"));
        if (!methodMatches) {
            // Only remembered, because an older route with the same path may still accept the
            // method.
            pathMatched = true;
            continue;
        }
        // `request` was taken by value, so filling in the parameters does not touch the caller's
        // object.
        request.params = std::move(*params);
        return it->handler(request);
    }
    if (pathMatched) {
        return Reply::error(405, QStringLiteral("method not allowed"));
    }
    return Reply::error(404, QStringLiteral("not found"));
}

}  // namespace zt::fake
