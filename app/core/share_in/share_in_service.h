#pragma once
// Pictures shared into the app from other applications: the platform's share target copies each
// file into the app's share-in folder and keeps it pending; `takePending` takes them over the
// channel "com.zantu.zantu_app/share_in" and checks them.
//
//     ShareInService service(messenger, folder);
//     ShareInArrival arrival = co_await service.takePending();   // the accepted files and notices
//
// Contract:
// - No handler on the channel (the desktop) gives the empty arrival; a platform failure gives the
//   notice `unreadable` alone (logged). Other failures reach the caller.
// - At most 10 files are accepted; each is checked from its copy: its length and first 12 bytes
//   (the type recognised from them, else the declared one), then the attachment limits. A file that
//   fails is noticed and its copy deleted; the others go on.
// - Only files whose canonical path lies inside the share-in folder are read or deleted: any other
//   path is refused as unreadable and left untouched, so the channel cannot make the app read or
//   delete files elsewhere.
// - A malformed file entry is skipped alone (its copy deleted when it names one in the folder).
// - UI thread only; deletions ignore every error.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "core/share_in/pasted_file.h"

namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

enum class ShareInNotice { unsupported, tooLarge, unreadable, tooMany, signInFirst, notAttached };

struct ShareInArrival {
    QList<PastedFile> files;
    QList<ShareInNotice> notices;

    bool isEmpty() const { return files.isEmpty() && notices.isEmpty(); }
    bool operator==(const ShareInArrival&) const = default;
};

class ShareInService {
public:
    static constexpr int kMaxFiles = 10;
    static constexpr int kSniffBytes = 12;
    static inline const QString kChannel = QStringLiteral("com.zantu.zantu_app/share_in");

    // `folder`: where the share target puts its copies (the app's own storage).
    ShareInService(engine::BinaryMessenger* messenger, QString folder);

    const QString& folder() const { return folder_; }

    QCoro::Task<ShareInArrival> takePending();
    // The checks of `takePending` on any arrival (the first 10 that pass; the notices kept).
    ShareInArrival checked(const ShareInArrival& arrival) const;
    // Deletes the copy when it lies in the share-in folder; every error is ignored.
    void deleteCopy(const PastedFile& file) const;
    void deletePath(const QString& path) const;
    // Whether `path` names an existing file inside the share-in folder (after resolving links).
    bool isOurs(const QString& path) const;

    // The type the first bytes say ("image/jpeg", "image/png", "image/gif", "image/webp",
    // "image/heic", "image/bmp", "application/pdf"), or none.
    static std::optional<QString> sniff(const QByteArray& head);
    // The notice of a name the native side sends ("unsupported", "tooLarge", "unreadable", "tooMany").
    static std::optional<ShareInNotice> noticeNamed(const QString& name);

private:
    // The checked record, or the notice it fails with.
    std::variant<PastedFile, ShareInNotice> check(const PastedFile& file) const;

    engine::BinaryMessenger* messenger_;
    QString folder_;
};

}  // namespace zt
