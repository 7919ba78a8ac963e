/*
 * Serves remote app configuration, a statistics funnel, published content and code push patches.
 * Handlers fetch their state object from the service on each request, so what publish and announce
 * store is what later requests see. Content and patches are fetched in two steps: a manifest or an
 * announcement names a SHA-256, and a files route returns the bytes kept under it. Configuration,
 * content and patches are registered with functions that turn them into JSON and back; the
 * funnel's log is not.
 */
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <utility>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

// Gives 64 lower-case hex digits; the files routes compare hashes as exact text, so the case
// matters.
QString ContentState::hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The release has to be spelled env/version, the key the manifest route builds. Publishing it
// again replaces its manifest and tag, while bodies from earlier calls stay available under their
// hashes.
void ContentState::publish(const QString& release, const QList<QPair<QString, PublishedFile>>& entries,
                           const QByteArray& etag) {
    QJsonObject files;
    for (const auto& [path, file] : entries) {
        // A hash given by the entry is taken as it is, even if the body does not match it. The
        // body is then stored under that hash, so the manifest and the files route still agree.
        const QString sha = file.sha256.isEmpty() ? hashOf(file.body) : file.sha256;
        // A size of 0 or less means the real length of the body.
        files.insert(path, QJsonObject{{QStringLiteral("sha256"), sha},
                                       {QStringLiteral("size"), file.size > 0 ? file.size : file.body.size()},
                                       {QStringLiteral("eager"), file.eager}});
        // The local JSON object hides the member of the same name, hence this->. Entries with
        // equal hashes share one stored body.
        this->files.insert(sha, file.body);
    }
    manifests.insert(
        release, QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("files"), files}})
                     .toJson(QJsonDocument::Compact));
    etags.insert(release, etag);
}

// Numbers run across all releases and tracks: if the newest patches are 1 and 3, the next is 4,
// whatever its release. The returned reference points into latest, so use it before latest changes
// again.
const CodePushPatch& CodePushState::announce(const QString& release, const QString& track, bool damaged) {
    qint64 number = 1;
    for (const CodePushPatch& patch : std::as_const(latest)) {
        number = std::max(number, patch.number + 1);
    }
    CodePushPatch patch;
    patch.number = number;
    patch.release = release;
    patch.track = track;
    // Data only: what a patch carries is the stand-in's business, the client only keeps and checks it.
    patch.body = QJsonDocument(QJsonObject{{QStringLiteral("kind"), QStringLiteral("patch data")},
                                           {QStringLiteral("patch"), number},
                                           {QStringLiteral("release"), release},
                                           {QStringLiteral("track"), track}})
                     .toJson(QJsonDocument::Compact);
    patch.sha256 = ContentState::hashOf(patch.body);
    // The hash is taken first, so flipping one bit of the middle byte leaves a body of the
    // announced length that fails the hash check.
    if (damaged) {
        patch.body[patch.body.size() / 2] = static_cast<char>(patch.body.at(patch.body.size() / 2) ^ 0x20);
    }
    // Replaces the previous patch for this release and track, whose data file can then no longer
    // be fetched.
    return latest[release + QLatin1Char('/') + track] = patch;
}

const CodePushPatch* CodePushState::find(const QString& release, const QString& track) const {
    const QString keys[] = {release + QLatin1Char('/') + track, QStringLiteral("*/") + track};
    for (const QString& key : keys) {
        const auto it = latest.constFind(key);
        if (it != latest.constEnd()) {
            return &it.value();
        }
    }
    return nullptr;
}

namespace {

// Base64 carries arbitrary bytes through JSON, whose strings can hold just text.
QJsonObject bytesByKey(const QHash<QString, QByteArray>& hash) {
    QJsonObject json;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        json.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    }
    return json;
}

// The reverse of the overload above; a missing or non-object value gives an empty hash.
QHash<QString, QByteArray> bytesByKey(const QJsonValue& value) {
    QHash<QString, QByteArray> hash;
    const QJsonObject json = value.toObject();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        hash.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    }
    return hash;
}

// The body is saved as readable text rather than Base64, so it has to be UTF-8 to come back
// unchanged.
QJsonObject appConfigToJson(const AppConfigState& state) {
    return {{QStringLiteral("body"), QString::fromUtf8(state.body)},
            {QStringLiteral("status"), state.status}};
}

// A missing body or status leaves the current value in place, unlike the content and patch
// readers, which replace what was there.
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

// The keys of latest are not saved, since release and track are enough to rebuild them. The counts
// of checks and downloads are left out.
QJsonObject codePushToJson(const CodePushState& state) {
    QJsonArray patches;
    for (const CodePushPatch& patch : state.latest) {
        patches.append(QJsonObject{{QStringLiteral("number"), patch.number},
                                   {QStringLiteral("release"), patch.release},
                                   {QStringLiteral("track"), patch.track},
                                   {QStringLiteral("body"), QString::fromLatin1(patch.body.toBase64())},
                                   {QStringLiteral("sha256"), patch.sha256}});
    }
    return {{QStringLiteral("patches"), patches}};
}

void codePushFromJson(CodePushState& state, const QJsonObject& json) {
    state.latest.clear();
    for (const QJsonValue& value : json.value(QStringLiteral("patches")).toArray()) {
        const QJsonObject item = value.toObject();
        CodePushPatch patch;
        patch.number = item.value(QStringLiteral("number")).toInteger();
        patch.release = item.value(QStringLiteral("release")).toString();
        patch.track = item.value(QStringLiteral("track")).toString();
        patch.body = QByteArray::fromBase64(item.value(QStringLiteral("body")).toString().toLatin1());
        // The saved hash is kept rather than computed anew, so a damaged patch is still damaged
        // after loading.
        patch.sha256 = item.value(QStringLiteral("sha256")).toString();
        // This key must be built just as in announce, or find would miss the loaded patches.
        state.latest.insert(patch.release + QLatin1Char('/') + patch.track, patch);
    }
}

// Shared by the check and announce routes, so both describe a patch alike. The size is that of the
// stored body, damaged or not.
QJsonObject announcement(const CodePushPatch& patch) {
    return {{QStringLiteral("patch"), patch.number},
            {QStringLiteral("sha256"), patch.sha256},
            {QStringLiteral("size"), patch.body.size()}};
}

}  // namespace

void addLifecycleRoutes(FakeService& service) {
    service.persist<AppConfigState>(QStringLiteral("app_config"), appConfigToJson, appConfigFromJson);
    service.persist<ContentState>(QStringLiteral("published_content"), contentToJson, contentFromJson);

    // The remote app configuration; HEAD (the reachability probe) takes this route too.
    service.route(QStringLiteral("GET"), QString(base::appConfig), [&service](const Request&) {
        // The body goes out with whatever status is set, error statuses included.
        const AppConfigState& state = service.state<AppConfigState>();
        return Reply::text(state.body, state.status, "application/json");
    });

    service.route(QStringLiteral("POST"), QString(base::statsFunnel), [&service](const Request& request) {
        FunnelState& state = service.state<FunnelState>();
        int status = 200;
        // Prepared statuses are used up from the front, one per request. With 500 and 200 queued,
        // the first request gets 500, the second 204, and later ones 204 as well.
        if (!state.statuses.empty()) {
            status = state.statuses.front();
            state.statuses.erase(state.statuses.begin());
        }
        // Refused requests are logged too, with the status before the change to 204. A body that
        // is no JSON object is logged as an empty one, and of the Authorization header just its
        // presence is noted.
        state.log.append(FunnelRecord{request.jsonObject().value_or(QJsonObject()),
                                      request.header("content-type"),
                                      !request.header("Authorization").isEmpty(), status});
        return Reply::empty(status == 200 ? 204 : status);
    });

    service.route(QStringLiteral("GET"),
                  QString(base::content) + QStringLiteral("/<env>/<version>/manifest.json"),
                  [&service](const Request& request) {
                      ContentState& state = service.state<ContentState>();
                      // Counted before any check, so 404 and 304 answers are included.
                      ++state.manifestGets;
                      const QString release = request.param(QStringLiteral("env")) + QLatin1Char('/') +
                                              request.param(QStringLiteral("version"));
                      if (!state.manifests.contains(release)) {
                          return Reply::error(404, QStringLiteral("no manifest"));
                      }
                      const QByteArray tag = state.etags.value(release);
                      // The header must equal the tag exactly, quotes included. A release without
                      // a tag is sent in full each time.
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
                      // The bytes go out as stored, without checking them against the hash in the
                      // path.
                      return Reply::text(state.files.value(sha), 200, "application/octet-stream");
                  });

    // Code push: the newest patch of a release on a track (204: none), and its data file.
    service.persist<CodePushState>(QStringLiteral("code_push"), codePushToJson, codePushFromJson);
    service.route(
        QStringLiteral("GET"), QString(base::codePush) + QStringLiteral("/releases/<release>/<track>"),
        [&service](const Request& request) {
            CodePushState& state = service.state<CodePushState>();
            // Checks that find no patch and end in 204 count as well.
            ++state.checks;
            const CodePushPatch* patch =
                state.find(request.param(QStringLiteral("release")), request.param(QStringLiteral("track")));
            return patch ? Reply::json(announcement(*patch)) : Reply::empty(204);
        });
    service.route(QStringLiteral("GET"), QString(base::codePush) + QStringLiteral("/files/<sha>"),
                  [&service](const Request& request) {
                      CodePushState& state = service.state<CodePushState>();
                      ++state.downloads;
                      const QString sha = request.param(QStringLiteral("sha"));
                      // The entries are keyed by release and track, so a hash has to be searched
                      // for. A damaged patch is found under its announced hash, not under the hash
                      // of its altered bytes.
                      for (const CodePushPatch& patch : std::as_const(state.latest)) {
                          if (patch.sha256 == sha) {
                              return Reply::text(patch.body, 200, "application/octet-stream");
                          }
                      }
                      return Reply::error(404, QStringLiteral("no such patch"));
                  });
    // The local world's control: {"release" (default "*": every release), "track" (default "stable"),
    // "damaged" (default false)} announces the next patch and answers its announcement.
    service.route(
        QStringLiteral("POST"), QString(base::codePush) + QStringLiteral("/announce"),
        [&service](const Request& request) {
            // A body that is missing or no JSON object acts as an empty one, so the defaults
            // announce a stable patch for every release.
            const QJsonObject body = request.jsonObject().value_or(QJsonObject());
            const QString release = body.value(QStringLiteral("release")).toString(QStringLiteral("*"));
            const QString track = body.value(QStringLiteral("track")).toString(QStringLiteral("stable"));
            // An empty release is refused rather than replaced by the default, which applies if
            // the value is absent or not a string.
            if (release.isEmpty() ||
                (track != QLatin1String("stable") && track != QLatin1String("staging"))) {
                return Reply::error(400,
                                    QStringLiteral("release must not be empty, track is stable or staging"));
            }
            const CodePushPatch& patch = service.state<CodePushState>().announce(
                release, track, body.value(QStringLiteral("damaged")).toBool());
            // Passing track and release in one arg call fills both places at once, so a %3 inside
            // the track or release text is not taken for a placeholder.
            qCInfo(lcFakeService).noquote() << QStringLiteral("code push: patch %1 announced on %2 for %3")
                                                   .arg(patch.number)
                                                   .arg(track, release);
            return Reply::json(announcement(patch));
        });
}

}  // namespace zt::fake
