/*
 * Fetches the pending share over the method channel and reduces it to files that hold up when
 * their copies are inspected. takePending decodes the answer into records and notices, then
 * checked runs each record through check, which reads the copy itself and not the declared size.
 * Rejected files become notices and their copies go through deletePath, which acts only on paths
 * isOurs accepts. The object keeps no state between calls beyond the messenger and the folder.
 */
#include "core/share_in/share_in_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/utils/animated_picture.h"
#include "engine/method_channel.h"
#include "features/chat/domain/attachment.h"

Q_LOGGING_CATEGORY(lcShareIn, "zt.sharein")

namespace zt {

namespace {

// The size test comes first, so a head shorter than the wanted text at that offset is simply no
// match: "ftyp" at 4 needs at least 8 bytes.
bool startsWith(const QByteArray& bytes, qsizetype at, const char* text) {
    const QByteArray wanted(text);
    return bytes.size() >= at + wanted.size() && bytes.mid(at, wanted.size()) == wanted;
}

// Null both for a missing key and for a value that is not a list, so callers treat the two alike.
const engine::EncodableList* listAt(const engine::EncodableMap& map, const char* key) {
    const auto it = map.find(engine::EncodableValue(key));
    return it == map.end() ? nullptr : it->second.getIf<engine::EncodableList>();
}

}  // namespace

ShareInService::ShareInService(engine::BinaryMessenger* messenger, QString folder)
    : messenger_(messenger), folder_(std::move(folder)) {}

std::optional<QString> ShareInService::sniff(const QByteArray& head) {
    if (const std::optional<QString> picture = sniffPictureType(head)) {
        return picture;
    }
    if (startsWith(head, 0, "%PDF")) {
        return QStringLiteral("application/pdf");
    }
    // ISO media files carry a box size in bytes 0 to 3, "ftyp" in 4 to 7 and the major brand in 8
    // to 11, which is why 12 bytes are enough. Other brands, such as those of MP4 videos, fall
    // through and are not taken for pictures.
    if (startsWith(head, 4, "ftyp")) {
        const QByteArray brand = head.mid(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "hevc" ||
            brand == "heim" || brand == "heis") {
            return QStringLiteral("image/heic");
        }
    }
    // Two letters are a weak signature, so a head under 6 bytes is not accepted as a bitmap.
    if (startsWith(head, 0, "BM") && head.size() >= 6) {
        return QStringLiteral("image/bmp");
    }
    return std::nullopt;
}

std::optional<ShareInNotice> ShareInService::noticeNamed(const QString& name) {
    if (name == QLatin1String("unsupported")) {
        return ShareInNotice::unsupported;
    }
    if (name == QLatin1String("tooLarge")) {
        return ShareInNotice::tooLarge;
    }
    if (name == QLatin1String("unreadable")) {
        return ShareInNotice::unreadable;
    }
    if (name == QLatin1String("tooMany")) {
        return ShareInNotice::tooMany;
    }
    return std::nullopt;
}

bool ShareInService::isOurs(const QString& path) const {
    if (path.isEmpty() || folder_.isEmpty()) {
        return false;
    }
    // Both sides are resolved, so links and ".." cannot make an outside file look like an inside
    // one.
    const QString root = QFileInfo(folder_).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty()) {
        return false;  // a folder or file that does not exist
    }
    // The slash matters: with root /a/share, the file /a/share2/x.png would otherwise match. The
    // isFile test keeps folders out.
    return file.startsWith(root + QLatin1Char('/')) && QFileInfo(file).isFile();
}

void ShareInService::deletePath(const QString& path) const {
    if (isOurs(path)) {
        QFile::remove(QFileInfo(path).canonicalFilePath());
    }
}

void ShareInService::deleteCopy(const PastedFile& file) const {
    deletePath(file.path);
}

std::variant<PastedFile, ShareInNotice> ShareInService::check(const PastedFile& file) const {
    if (!isOurs(file.path)) {
        qCWarning(lcShareIn).noquote()
            << QStringLiteral("⚠️ share in: unreadable copy: not in the share-in folder");
        return ShareInNotice::unreadable;
    }
    QFile copy(QFileInfo(file.path).canonicalFilePath());
    if (!copy.open(QIODevice::ReadOnly)) {
        qCWarning(lcShareIn).noquote()
            << QStringLiteral("⚠️ share in: unreadable copy: ") + copy.errorString();
        return ShareInNotice::unreadable;
    }
    const qint64 length = copy.size();
    const QByteArray head = copy.read(kSniffBytes);
    copy.close();
    // Recognised bytes win over the declared type: a PDF declared as image/png is refused as
    // unsupported. The declared type counts only when the bytes say nothing.
    const QString type = sniff(head).value_or(file.mimeType);
    if (!type.startsWith(QLatin1String("image/"))) {
        return ShareInNotice::unsupported;
    }
    const AttachmentCheck verdict = AttachmentLimits::check(type, length);
    if (std::holds_alternative<AttachmentUnsupported>(verdict)) {
        return ShareInNotice::unsupported;
    }
    if (std::holds_alternative<AttachmentEmpty>(verdict) || length < 1) {
        return ShareInNotice::unreadable;
    }
    if (std::holds_alternative<AttachmentTooLarge>(verdict)) {
        return ShareInNotice::tooLarge;
    }
    // Passes on the measured type and length in place of the declared ones.
    return PastedFile{file.path, file.name, type, length};
}

ShareInArrival ShareInService::checked(const ShareInArrival& arrival) const {
    ShareInArrival result;
    // Notices from the platform stay in front of those added here, which decides what the user
    // sees, as the coordinator tells only the first.
    result.notices = arrival.notices;
    for (const PastedFile& file : arrival.files) {
        // Only accepted files count towards the limit. Of 12 files where just the first fails,
        // files 2 to 11 are accepted and the twelfth is deleted with tooMany; if the first two
        // fail, the other ten all pass. The notice is added once, however many files are over.
        if (result.files.size() >= kMaxFiles) {
            if (!result.notices.contains(ShareInNotice::tooMany)) {
                result.notices.append(ShareInNotice::tooMany);
            }
            deleteCopy(file);
            continue;
        }
        const std::variant<PastedFile, ShareInNotice> verdict = check(file);
        if (const PastedFile* passed = std::get_if<PastedFile>(&verdict)) {
            result.files.append(*passed);
        } else {
            // Each failing file adds its own notice, so the same one can appear several times.
            result.notices.append(std::get<ShareInNotice>(verdict));
            deleteCopy(file);
        }
    }
    return result;
}

QCoro::Task<ShareInArrival> ShareInService::takePending() {
    if (messenger_ == nullptr) {
        co_return ShareInArrival{};
    }
    const engine::MethodChannel channel(messenger_, kChannel);
    const engine::MethodResponse response = co_await channel.invoke(QStringLiteral("takePending"));
    // A channel without a handler is an ordinary case and stays silent, while a platform error is
    // logged and shown to the user as unreadable.
    switch (response.kind) {
        case engine::MethodResponse::Kind::NotImplemented:
        case engine::MethodResponse::Kind::Unavailable:
            co_return ShareInArrival{};
        case engine::MethodResponse::Kind::Error:
            qCWarning(lcShareIn).noquote()
                << QStringLiteral("⚠️ share in: takePending failed: ") + response.error.code;
            co_return ShareInArrival{{}, {ShareInNotice::unreadable}};
        case engine::MethodResponse::Kind::Success:
            break;
    }
    const engine::EncodableMap* answer = response.value.getIf<engine::EncodableMap>();
    if (answer == nullptr) {
        co_return ShareInArrival{};
    }
    ShareInArrival arrival;
    if (const engine::EncodableList* files = listAt(*answer, "files")) {
        for (const engine::EncodableValue& entry : *files) {
            const engine::EncodableMap* map = entry.getIf<engine::EncodableMap>();
            if (map == nullptr) {
                continue;
            }
            try {
                arrival.files.append(PastedFile::fromMap(*map));
            } catch (const std::invalid_argument& error) {
                // One malformed entry takes down only itself: its copy (when it names one of ours)
                // goes, the other files go on.
                qCWarning(lcShareIn).noquote() << QStringLiteral("⚠️ share in: skipped an entry: ") +
                                                      QString::fromUtf8(error.what());
                const auto path = map->find(engine::EncodableValue("path"));
                if (path != map->end()) {
                    if (const QString* text = path->second.getIf<QString>()) {
                        deletePath(*text);
                    }
                }
            }
        }
    }
    // Read independently of "files", so an answer may carry problems alone. Entries that are not
    // text and names noticeNamed does not know are dropped.
    if (const engine::EncodableList* problems = listAt(*answer, "problems")) {
        for (const engine::EncodableValue& problem : *problems) {
            if (const QString* name = problem.getIf<QString>()) {
                if (const std::optional<ShareInNotice> notice = noticeNamed(*name)) {
                    arrival.notices.append(*notice);
                }
            }
        }
    }
    co_return checked(arrival);
}

}  // namespace zt
