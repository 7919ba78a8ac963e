/*
 * Asks an HTTP service for the newest patch of this release, downloads it and keeps it for the
 * next start. The store holds patch files named by their hash and one JSON record with the
 * release, the running patch and the waiting one. open() reads that record once, before the first
 * answer, and turns the waiting patch into the running one; checkForUpdate and update then compare
 * the service's offer with both. A patch's size and hash are checked after the download and again
 * at the next start.
 */
#include "core/code_push/patchline_code_push_updater.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include "core/app_update/app_version.h"
#include "core/app_update/plain_http.h"
#include "core/content/content_store.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/private_files/private_files.h"

Q_LOGGING_CATEGORY(lcPatchline, "zt.codepush.updater")

namespace zt {

namespace {

// Lower case only, because hashOf writes lower-case digits and hashes are compared as text;
// newest() therefore lowers the service's value first.
bool isSha256(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

QString hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The first twelve digits: enough to tell patches apart in a log line.
QString shortHash(const QString& sha256) {
    return sha256.left(12);
}

// Takes the slashes off the end of the base first, so "base" and "base//" both give
// "base/files/x".
QString joined(QString base, const QString& path) {
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + QLatin1Char('/') + path;
}

// Makes a text fit into one path segment: "1.18.0+30" becomes "1.18.0%2B30", and a "/" in a track
// name does not open a further level.
QString segment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

PatchlineCodePushUpdater::PatchlineCodePushUpdater() = default;

PatchlineCodePushUpdater::PatchlineCodePushUpdater(CodePushSource source) : source_(std::move(source)) {
    // A client passed in by the caller is kept. Without an address none is made, as isAvailable()
    // is then false and no request is sent.
    if (!source_.http && !source_.serviceUrl.isEmpty()) {
        source_.http = std::make_shared<NetworkPlainHttp>();
    }
}

PatchlineCodePushUpdater::~PatchlineCodePushUpdater() = default;

// The store is null when no folder could be prepared. While this is false, checks answer
// `unavailable`, update() does nothing and both patch numbers are empty.
bool PatchlineCodePushUpdater::isAvailable() const {
    return !source_.serviceUrl.trimmed().isEmpty() && !source_.release.isEmpty() && source_.store;
}

// Named by content, so a new download does not overwrite the file of the running patch, even under
// the same patch number.
QString PatchlineCodePushUpdater::fileNameOf(const QString& sha256) {
    return sha256 + QStringLiteral(".patch");
}

void PatchlineCodePushUpdater::log(const QString& text) const {
    if (source_.log) {
        source_.log(text);
    } else {
        qCInfo(lcPatchline).noquote() << text;
    }
}

// The hash text is tested first because it becomes part of a file name. A missing file or a wrong
// size gives false before the costlier hash is computed.
bool PatchlineCodePushUpdater::verified(const Patch& patch) {
    if (!isSha256(patch.sha256)) {
        return false;
    }
    const std::optional<QByteArray> bytes = source_.store->read(fileNameOf(patch.sha256));
    return bytes && bytes->size() == patch.size && hashOf(*bytes) == patch.sha256;
}

// Reads the record and moves the waiting patch into place. This must happen once per process: a
// second run after update() would report a patch as running that was downloaded only for the next
// start. `opened_` is therefore set before the work begins.
void PatchlineCodePushUpdater::open() {
    if (opened_ || !isAvailable()) {
        return;
    }
    opened_ = true;
    const auto readPatch = [](const QJsonValue& value) -> std::optional<Patch> {
        // A missing entry and JSON null both become an empty object here, so "no patch" needs no
        // case of its own. A missing size reads as 0 and then fails verified(), unless the file is
        // empty.
        const QJsonObject json = value.toObject();
        const QJsonValue number = json.value(QStringLiteral("patch"));
        const QString sha = json.value(QStringLiteral("sha256")).toString();
        if (!number.isDouble() || !isSha256(sha)) {
            return std::nullopt;
        }
        return Patch{number.toInteger(), sha, json.value(QStringLiteral("size")).toInteger()};
    };
    const std::optional<QByteArray> text = source_.store->read(kRecordName);
    // Text that does not parse gives an empty object. Its release cannot match, since
    // isAvailable() requires a release, so a damaged record is treated like one of another release
    // and rewritten.
    const QJsonObject record = text ? QJsonDocument::fromJson(*text).object() : QJsonObject();
    bool changed = false;
    if (record.value(QStringLiteral("release")).toString() == source_.release) {
        current_ = readPatch(record.value(QStringLiteral("current")));
        next_ = readPatch(record.value(QStringLiteral("next")));
    } else {
        changed = text.has_value();  // another release's patches do not apply to this one
    }
    // Checked before the waiting patch, so there is something to stay on: with 3 running and 4
    // waiting but damaged, 3 remains the running patch.
    if (current_ && !verified(*current_)) {
        log(QStringLiteral("⚠️ Code push: the kept patch %1 no longer matches its hash, dropped")
                .arg(current_->number));
        current_.reset();
        changed = true;
    }
    if (next_) {
        // The downloaded patch takes effect with this start: from now on it is the running one.
        if (verified(*next_)) {
            current_ = next_;
            log(QStringLiteral("📦 Code push: running on patch %1 (sha256 %2, checked)")
                    .arg(current_->number)
                    .arg(shortHash(current_->sha256)));
        } else {
            log(QStringLiteral(
                    "⚠️ Code push: the downloaded patch %1 no longer matches its hash, dropped")
                    .arg(next_->number));
        }
        // Cleared in both cases: the patch has either become the running one or been dropped.
        next_.reset();
        changed = true;
    }
    // A store that cannot be written does not stop the start. The patches in memory still count,
    // prune() is skipped when writeRecord() throws, and an old record that still names the patch
    // as waiting lets the next start move it again.
    try {
        if (changed) {
            writeRecord();
        }
        prune();
    } catch (const std::exception& error) {
        log(QStringLiteral("⚠️ Code push: cannot keep the patch record: ") +
            QString::fromUtf8(error.what()));
    }
}

// An absent patch is written as null, which open() reads back as none. Callers set `current_` and
// `next_` first, as both are taken from there.
void PatchlineCodePushUpdater::writeRecord() {
    const auto patchJson = [](const std::optional<Patch>& patch) -> QJsonValue {
        if (!patch) {
            return QJsonValue::Null;
        }
        return QJsonObject{{QStringLiteral("patch"), patch->number},
                           {QStringLiteral("sha256"), patch->sha256},
                           {QStringLiteral("size"), patch->size}};
    };
    const QJsonObject record{{QStringLiteral("release"), source_.release},
                             {QStringLiteral("current"), patchJson(current_)},
                             {QStringLiteral("next"), patchJson(next_)}};
    source_.store->write(kRecordName, QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Deletes whatever is in the store except the record and the files of at most two patches, so the
// store must not be shared with other content. It runs after writeRecord(), otherwise the record
// on disk could still name a deleted file.
void PatchlineCodePushUpdater::prune() {
    QSet<QString> kept{kRecordName};
    for (const std::optional<Patch>& patch : {current_, next_}) {
        if (patch) {
            kept.insert(fileNameOf(patch->sha256));
        }
    }
    for (const QString& name : source_.store->names()) {
        if (!kept.contains(name)) {
            source_.store->remove(name);
        }
    }
}

// Asks the service for the patch offered to this release and track. 204 and 404 mean that there is
// none; other answers than 200, and announcements that cannot be read, throw to the caller.
QCoro::Task<std::optional<PatchlineCodePushUpdater::Patch>> PatchlineCodePushUpdater::newest(QString track) {
    async::Clock& clock = source_.clock ? *source_.clock : async::defaultClock();
    const QUrl address(
        joined(source_.serviceUrl.trimmed(),
               QStringLiteral("releases/") + segment(source_.release) + QLatin1Char('/') + segment(track)));
    const PlainReply reply =
        co_await sendWithin(*source_.http, clock, kCheckLimitMs, PlainRequest::get(address));
    if (reply.status == 204 || reply.status == 404) {
        co_return std::nullopt;
    }
    if (reply.status != 200) {
        throw Exception::http(reply.status,
                              QStringLiteral("the code-push service answered %1").arg(reply.status));
    }
    const QJsonObject json = QJsonDocument::fromJson(reply.body).object();
    const QJsonValue number = json.value(QStringLiteral("patch"));
    const QString sha = json.value(QStringLiteral("sha256")).toString().toLower();
    const QJsonValue size = json.value(QStringLiteral("size"));
    // toInteger() gives 0 for a number that is not whole, so patch 4.5 is refused by the "<= 0"
    // test. A body that is not JSON has no fields and ends here too.
    if (!number.isDouble() || number.toInteger() <= 0 || !isSha256(sha) || !size.isDouble() ||
        size.toInteger() < 0) {
        throw Exception(QStringLiteral("the code-push service announced a patch that cannot be read"));
    }
    co_return Patch{number.toInteger(), sha, size.toInteger()};
}

QCoro::Task<CodePushStatus> PatchlineCodePushUpdater::checkForUpdate(QString track) {
    if (!isAvailable()) {
        co_return CodePushStatus::unavailable;
    }
    open();
    const std::optional<Patch> offered = co_await newest(std::move(track));
    // The running patch is compared by number only, so the same number with another hash still
    // counts as up to date. A lower number does not: with 4 running, an offered 3 is `outdated`
    // and can be downloaded, which allows going back.
    if (!offered || (current_ && current_->number == offered->number)) {
        co_return CodePushStatus::upToDate;
    }
    if (next_ && *next_ == *offered) {
        co_return CodePushStatus::restartRequired;
    }
    co_return CodePushStatus::outdated;
}

QCoro::Task<void> PatchlineCodePushUpdater::update(QString track) {
    if (!isAvailable()) {
        co_return;
    }
    open();
    const std::optional<Patch> offered = co_await newest(std::move(track));
    // The service is asked again here, and its answer may differ from that of the last check, so
    // the comparisons are repeated before anything is downloaded.
    if (!offered || (current_ && current_->number == offered->number) || (next_ && *next_ == *offered)) {
        co_return;
    }
    // Judged by the announced size, before the download is requested; the body must match that
    // size afterwards.
    if (offered->size > kMaxPatchBytes) {
        throw Exception(QStringLiteral("patch %1 refused: %2 bytes is more than a patch may have")
                            .arg(offered->number)
                            .arg(offered->size));
    }
    async::Clock& clock = source_.clock ? *source_.clock : async::defaultClock();
    const QUrl address(joined(source_.serviceUrl.trimmed(), QStringLiteral("files/") + offered->sha256));
    const PlainReply reply =
        co_await sendWithin(*source_.http, clock, kDownloadLimitMs, PlainRequest::get(address));
    if (reply.status != 200) {
        throw Exception::http(
            reply.status,
            QStringLiteral("patch %1: the download answered %2").arg(offered->number).arg(reply.status));
    }
    // Nothing has been stored yet, so a refused download leaves the record and an earlier waiting
    // patch as they were.
    const QString actual = hashOf(reply.body);
    if (reply.body.size() != offered->size || actual != offered->sha256) {
        throw Exception(QStringLiteral("patch %1 refused: its data does not match the announced hash "
                                       "(sha256 %2, announced %3)")
                            .arg(offered->number)
                            .arg(shortHash(actual), shortHash(offered->sha256)));
    }
    // The file comes before the record: a stop between the two leaves an unnamed file that a later
    // prune() deletes, while the other order could leave a record naming a missing file. `next_`
    // is set before the last two steps because both read it; prune() then removes the patch that
    // was waiting before.
    source_.store->write(fileNameOf(offered->sha256), reply.body);
    next_ = offered;
    writeRecord();
    prune();
    log(QStringLiteral("📦 Code push: patch %1 checked (sha256 %2), kept for the next start")
            .arg(offered->number)
            .arg(shortHash(offered->sha256)));
}

QCoro::Task<std::optional<qint64>> PatchlineCodePushUpdater::currentPatch() {
    // Opening first matters when this is the first call: the patch downloaded in the last run is
    // then already counted as the running one.
    open();
    co_return current_ ? std::optional<qint64>(current_->number) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> PatchlineCodePushUpdater::nextPatch() {
    open();
    // Nothing downloaded: the running patch is also the one of the next start.
    if (next_) {
        co_return next_->number;
    }
    co_return current_ ? std::optional<qint64>(current_->number) : std::nullopt;
}

// Returns an updater in every case, never null. Without an address or a usable folder the store
// stays null, and isAvailable() tells callers so. `parent` takes the place of the usual data
// folder.
std::unique_ptr<CodePushUpdater> codePushUpdaterForThisBuild(const QString& parent) {
    CodePushSource source;
    // Without an environment file there is no service to ask.
    if (dotenv::env().isLoaded()) {
        source.serviceUrl = dotenv::env().get(QStringLiteral("CODE_PUSH_URL"), QString()).trimmed();
    }
    source.release = AppVersion::current().versionHeader();
    if (!source.serviceUrl.isEmpty()) {
        const QString base =
            parent.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : parent;
        const QString folder = base + QStringLiteral("/code_push");
        // The location is empty when Qt finds none; without this test the folder would become
        // "/code_push" at the root of the file system.
        if (!base.isEmpty() && private_files::ensureFolder(folder)) {
            source.store = std::make_shared<DirectoryContentStore>(folder);
        }
    }
    return std::make_unique<PatchlineCodePushUpdater>(std::move(source));
}

}  // namespace zt
