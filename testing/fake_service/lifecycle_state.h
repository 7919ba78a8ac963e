#pragma once
// The stand-in's app-lifecycle documents: the remote app configuration under base::appConfig, the
// install funnel's endpoint under base::statsFunnel, published content under base::content and
// code-push patches under base::codePush.
// Tests reach them through `service.state<AppConfigState>()` and its siblings; delays and hangs of
// any of these routes are scripted as for every route (`service.script`).

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <vector>

namespace zt::fake {

struct AppConfigState {
    // The document's text exactly as served (it need not be JSON) and the status it comes with.
    QByteArray body = "{}";
    int status = 200;
};

struct FunnelRecord {
    QJsonObject record;  // the body as received
    QByteArray contentType;
    bool authorized = false;  // whether an "Authorization" header came with it
    int answeredWith = 0;
};

struct FunnelState {
    // Statuses answered in turn; once used up every record gets 200.
    std::vector<int> statuses;
    QList<FunnelRecord> log;
};

struct PublishedFile {
    QByteArray body;
    // What the stand-in says it is; a wrong size or hash in the manifest tests the client's checks.
    QString sha256;
    qint64 size = 0;
    bool eager = false;
};

struct ContentState {
    // "<env>/<version>" → the manifest's text as served, and its entity tag ("" for none).
    QHash<QString, QByteArray> manifests;
    QHash<QString, QByteArray> etags;
    // sha256 → the bytes served under "files/<sha256>" (may differ from what the hash says).
    QHash<QString, QByteArray> files;
    int manifestGets = 0;
    int fileGets = 0;

    // Publishes a manifest for `release` ("<env>/<version>") listing the paths, and serves their files.
    void publish(const QString& release, const QList<QPair<QString, PublishedFile>>& entries,
                 const QByteArray& etag = "\"1\"");
    // The SHA-256 of the bytes in lower-case hex.
    static QString hashOf(const QByteArray& bytes);
};

// One announced code-push patch: a small data file (a JSON text, nothing that runs) and its hash.
struct CodePushPatch {
    qint64 number = 0;
    QString release;  // the release key it is for, "*" for every release
    QString track;
    QByteArray body;  // what "files/<sha256>" serves
    // What the announcement says the body's SHA-256 is; a damaged patch serves other bytes.
    QString sha256;
};

struct CodePushState {
    // "<release>/<track>" → the newest patch announced there.
    QHash<QString, CodePushPatch> latest;
    int checks = 0;
    int downloads = 0;

    // Announces the next patch number (one past every patch so far) on `track` for `release`
    // ("*": every release). A damaged patch is announced with the hash of its data but served with
    // one byte changed.
    const CodePushPatch& announce(const QString& release, const QString& track, bool damaged = false);
    // The patch a client of `release` finds on `track`: the release's own, else the one for every
    // release; none when neither was announced.
    const CodePushPatch* find(const QString& release, const QString& track) const;
};

}  // namespace zt::fake
