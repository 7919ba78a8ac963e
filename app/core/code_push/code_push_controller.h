#pragma once
// Code-push patches: when to look for one, on which track, and which downloaded patch the user was
// already told about.
//
//     CodePushController controller(groups, preferences, "1.18.0+30", codePushUpdaterForThisBuild());
//     (the updater of this build: patchline_code_push_updater.h)
//     controller.started();                  // after the first frame
//     controller.resumed();                  // every return to the front (at most once a minute)
//     controller.accountChanged();           // sign-in or sign-out
//     if (auto patch = controller.pagePatch()) { ... controller.pageShown(*patch); }
//
// Contract:
// - One check runs at a time; account changes during a check make it run exactly once more.
// - A return to the front checks unless a check began less than 60 s before (also before
//   `started`). Groups that cannot be told (none) stop the check without downloading and let the
//   next return check again whatever the gap.
// - `changed` is emitted when a check ends with a patch to announce and when the page was recorded
//   as shown. The record ("code_push_page_shown") is bound to the release key, so a store update
//   announces patches again.
// - A null updater is one that is not available. An updater that is not available makes every call a no-op:
// nothing is checked, downloaded or
//   announced. Failures are logged, never thrown.
// - UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "libs/async/shared_result.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

enum class CodePushStatus { upToDate, outdated, restartRequired, unavailable };

// The code-push service as the controller needs it.
class CodePushUpdater {
public:
    virtual ~CodePushUpdater();
    // Whether the running build can take patches at all.
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<CodePushStatus> checkForUpdate(QString track) = 0;
    // Downloads the newest patch of the track.
    virtual QCoro::Task<void> update(QString track) = 0;
    // The patch the app runs on, and the one that runs at the next launch.
    virtual QCoro::Task<std::optional<qint64>> currentPatch() = 0;
    virtual QCoro::Task<std::optional<qint64>> nextPatch() = 0;
};

// The groups claim of an ID token: "cognito:groups", else "groups"; a list (its texts) or one text
// ("[admins, code-push-testers]": brackets dropped, split at blanks and commas). Anything else, or
// a token that cannot be read, gives an empty list.
QStringList idTokenGroups(const QString& idToken);

// "staging" for code-push testers, else "stable".
QString codePushTrackFor(const QStringList& groups);

class CodePushController : public QObject {
    Q_OBJECT

public:
    using AccountGroups = std::function<QCoro::Task<std::optional<QStringList>>()>;
    using Log = std::function<void(const QString&)>;

    static inline const QString kShownKey = QStringLiteral("code_push_page_shown");
    static constexpr qint64 kMinGapMs = 60'000;

    // `release`: the running build's version and build joined by "+". A null clock is the default
    // clock; a null log writes to the debug log.
    CodePushController(AccountGroups groups, prefs::Preferences& preferences, QString release,
                       std::unique_ptr<CodePushUpdater> updater, async::Clock* clock = nullptr, Log log = {},
                       QObject* parent = nullptr);
    ~CodePushController() override;

    const QString& release() const { return release_; }
    bool isRunning() const { return checking_; }

    async::SharedResult<void> started();
    async::SharedResult<void> resumed();
    async::SharedResult<void> accountChanged();

    // The downloaded patch the user has not been shown the page for; none while a check runs.
    std::optional<qint64> pagePatch() const;
    // Records the page as shown for `patch` (under this release), then tells the listeners.
    QCoro::Task<void> pageShown(qint64 patch);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    async::SharedResult<void> check();
    QCoro::Task<void> runAll();
    QCoro::Task<void> run();
    QCoro::Task<std::optional<QStringList>> accountGroups();
    QCoro::Task<void> readDownloaded();
    std::optional<qint64> shownPatch() const;
    void log(const QString& text) const;

    AccountGroups groups_;
    prefs::Preferences& preferences_;
    QString release_;
    std::unique_ptr<CodePushUpdater> updater_;
    async::Clock& clock_;
    Log log_;
    std::optional<qint64> lastCheckAt_;
    std::optional<async::SharedResult<void>> running_;
    bool checking_ = false;
    std::optional<qint64> downloadedPatch_;
    bool disposed_ = false;
    bool started_ = false;
    bool recheck_ = false;
};

}  // namespace zt
