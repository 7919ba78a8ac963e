#pragma once
// The code-push updater of this build: asks the code-push service for the newest patch of the
// running release on a track, downloads its data file, checks it against the announced SHA-256 and
// keeps it in a private folder, where it becomes the running patch at the next start.
//
//     auto updater = codePushUpdaterForThisBuild();          // CODE_PUSH_URL, the running release
//     CodePushStatus status = co_await updater->checkForUpdate("stable");
//     if (status == CodePushStatus::outdated) co_await updater->update("stable");
//
// Wire: GET "<base>/releases/<release>/<track>" answers {"patch", "sha256", "size"} (204 or 404:
// none); GET "<base>/files/<sha256>" answers the data file.
//
// Contract:
// - A patch is data. Its file is kept and hashed, never loaded, mapped or started as code: what
//   takes effect at the next start is the record of which verified patch runs, nothing more.
// - A download whose bytes do not match the announced hash or size, an announcement with a hash
//   that is not 64 hex digits, or one larger than kMaxPatchBytes is refused: update() throws and
//   nothing is kept.
// - On first use the folder's record is read: a record of another release is dropped (a store
//   update forgets patches); a downloaded patch whose file still matches its hash becomes the
//   running one, a damaged one is dropped. Files no record names are removed.
// - Without a service address or a folder the updater is not available and does nothing.
// - Network failures, unexpected statuses and disk failures throw Exception. UI thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/code_push/code_push_controller.h"

namespace zt::async {
class Clock;
}

namespace zt {

class ContentStore;
class PlainHttp;

// What the updater reaches.
struct CodePushSource {
    QString serviceUrl;                   // the code-push service's base; empty: this build takes no patches
    QString release;                      // the running release key, e.g. "1.18.0+30"
    std::shared_ptr<ContentStore> store;  // the private folder the patches are kept in
    std::shared_ptr<PlainHttp> http;      // a network client when null
    async::Clock* clock = nullptr;        // the default clock when null
    std::function<void(const QString&)> log;  // the debug log when empty
};

class PatchlineCodePushUpdater final : public CodePushUpdater {
public:
    static constexpr qint64 kMaxPatchBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kCheckLimitMs = 10'000;
    static constexpr qint64 kDownloadLimitMs = 120'000;
    static inline const QString kRecordName = QStringLiteral("patches.json");

    // Takes no patches.
    PatchlineCodePushUpdater();
    explicit PatchlineCodePushUpdater(CodePushSource source);
    ~PatchlineCodePushUpdater() override;

    bool isAvailable() const override;
    QCoro::Task<CodePushStatus> checkForUpdate(QString track) override;
    QCoro::Task<void> update(QString track) override;
    QCoro::Task<std::optional<qint64>> currentPatch() override;
    QCoro::Task<std::optional<qint64>> nextPatch() override;

    // The file name a verified patch is kept under.
    static QString fileNameOf(const QString& sha256);

private:
    struct Patch {
        qint64 number = 0;
        QString sha256;
        qint64 size = 0;
        bool operator==(const Patch&) const = default;
    };

    void open();
    void writeRecord();
    void prune();
    bool verified(const Patch& patch);
    QCoro::Task<std::optional<Patch>> newest(QString track);
    void log(const QString& text) const;

    CodePushSource source_;
    bool opened_ = false;
    std::optional<Patch> current_;
    std::optional<Patch> next_;
};

// The updater of this build over the environment's CODE_PUSH_URL and the running release, keeping
// patches in "code_push" under `parent` (empty: the application support folder). Not available
// when the address is not set or the folder cannot be made.
std::unique_ptr<CodePushUpdater> codePushUpdaterForThisBuild(const QString& parent = {});

}  // namespace zt
