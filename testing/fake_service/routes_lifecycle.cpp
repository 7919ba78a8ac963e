#include <QCryptographicHash>
#include <QJsonDocument>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

QString ContentState::hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void ContentState::publish(const QString& release, const QList<QPair<QString, PublishedFile>>& entries,
                           const QByteArray& etag) {
    QJsonObject files;
    for (const auto& [path, file] : entries) {
        const QString sha = file.sha256.isEmpty() ? hashOf(file.body) : file.sha256;
        files.insert(path, QJsonObject{{QStringLiteral("sha256"), sha},
                                       {QStringLiteral("size"), file.size > 0 ? file.size : file.body.size()},
                                       {QStringLiteral("eager"), file.eager}});
        this->files.insert(sha, file.body);
    }
    manifests.insert(
        release, QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("files"), files}})
                     .toJson(QJsonDocument::Compact));
    etags.insert(release, etag);
}

namespace {

QJsonObject bytesByKey(const QHash<QString, QByteArray>& hash) {
    QJsonObject json;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        json.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    }
    return json;
}

QHash<QString, QByteArray> bytesByKey(const QJsonValue& value) {
    QHash<QString, QByteArray> hash;
    const QJsonObject json = value.toObject();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        hash.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    }
    return hash;
}

QJsonObject appConfigToJson(const AppConfigState& state) {
    return {{QStringLiteral("body"), QString::fromUtf8(state.body)},
            {QStringLiteral("status"), state.status}};
}

void appConfigFromJson(AppConfigState& state, const QJsonObject& json) {
    if (json.value(QStringLiteral("body")).isString()) {
        state.body = json.value(QStringLiteral("body")).toString().toUtf8();
    }
    state.status = json.value(QStringLiteral("status")).toInt(state.status);
}

// Published content lasts with its manifests, tags and file bodies; the request counts do not.
QJsonObject contentToJson(const ContentState& state) {
    return {{QStringLiteral("manifests"), bytesByKey(state.manifests)},
            {QStringLiteral("etags"), bytesByKey(state.etags)},
            {QStringLiteral("files"), bytesByKey(state.files)}};
}

void contentFromJson(ContentState& state, const QJsonObject& json) {
    state.manifests = bytesByKey(json.value(QStringLiteral("manifests")));
    state.etags = bytesByKey(json.value(QStringLiteral("etags")));
    state.files = bytesByKey(json.value(QStringLiteral("files")));
}

}  // namespace

void addLifecycleRoutes(FakeService& service) {
    service.persist<AppConfigState>(QStringLiteral("app_config"), appConfigToJson, appConfigFromJson);
    service.persist<ContentState>(QStringLiteral("published_content"), contentToJson, contentFromJson);

    // The remote app configuration; HEAD (the reachability probe) takes this route too.
    service.route(QStringLiteral("GET"), QString(base::appConfig), [&service](const Request&) {
        const AppConfigState& state = service.state<AppConfigState>();
        return Reply::text(state.body, state.status, "application/json");
    });

    service.route(QStringLiteral("POST"), QString(base::statsFunnel), [&service](const Request& request) {
        FunnelState& state = service.state<FunnelState>();
        int status = 200;
        if (!state.statuses.empty()) {
            status = state.statuses.front();
            state.statuses.erase(state.statuses.begin());
        }
        state.log.append(FunnelRecord{request.jsonObject().value_or(QJsonObject()),
                                      request.header("content-type"),
                                      !request.header("Authorization").isEmpty(), status});
        return Reply::empty(status == 200 ? 204 : status);
    });

    service.route(QStringLiteral("GET"),
                  QString(base::content) + QStringLiteral("/<env>/<version>/manifest.json"),
                  [&service](const Request& request) {
                      ContentState& state = service.state<ContentState>();
                      ++state.manifestGets;
                      const QString release = request.param(QStringLiteral("env")) + QLatin1Char('/') +
                                              request.param(QStringLiteral("version"));
                      if (!state.manifests.contains(release)) {
                          return Reply::error(404, QStringLiteral("no manifest"));
                      }
                      const QByteArray tag = state.etags.value(release);
                      if (!tag.isEmpty() && request.header("If-None-Match") == tag) {
                          return Reply::empty(304);
                      }
                      Reply reply = Reply::text(state.manifests.value(release), 200, "application/json");
                      return tag.isEmpty() ? reply : reply.withHeader("ETag", tag);
                  });

    service.route(QStringLiteral("GET"), QString(base::content) + QStringLiteral("/files/<sha>"),
                  [&service](const Request& request) {
                      ContentState& state = service.state<ContentState>();
                      ++state.fileGets;
                      const QString sha = request.param(QStringLiteral("sha"));
                      if (!state.files.contains(sha)) {
                          return Reply::error(404, QStringLiteral("no such file"));
                      }
                      return Reply::text(state.files.value(sha), 200, "application/octet-stream");
                  });
}

}  // namespace zt::fake
