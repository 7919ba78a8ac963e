#pragma once
// The flow of shared-in pictures from their arrival to a chat's composer: the user must be signed
// in (pictures wait up to 30 minutes for a sign-in) and the app lock open; the chooser asks which
// chat they are for; the pictures go into the inbox under that chat and the chat opens; a composer
// that has not taken them within 12 s gets nothing and the user is told.
//
//     ShareInCoordinator coordinator(service, hooks, clock);
//     coordinator.check();      // on the share-in link and every return to the front
//     coordinator.signedIn();   // each time an account becomes signed in
//
// Contract:
// - One presentation at a time (the phase guards it); a new arrival while one runs replaces the
//   pending pictures (the older copies are deleted) without starting another.
// - `check` never runs twice at once: calls during a running check make it ask the channel once more.
// - Copies that are not passed to a composer are deleted; the user sees only the first notice of an
//   arrival.
// - UI thread only. The hooks are the shell's; they must outlive the coordinator's calls.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "core/share_in/pasted_file.h"
#include "core/share_in/share_in_service.h"
#include "features/chat/domain/chat.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ShareInInbox;

// The pictures waiting for a chat to be chosen; the chooser shows them and follows their changes.
class ShareInPending : public QObject {
    Q_OBJECT

public:
    const QList<PastedFile>& files() const { return files_; }
    void setFiles(QList<PastedFile> files);

Q_SIGNALS:
    void changed();

private:
    QList<PastedFile> files_;
};

class ShareInCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, session, waitingForUnlock, choosing, heldForSignIn };

    struct Hooks {
        std::function<QCoro::Task<bool>()> isSignedIn;
        // Runs the action once the app lock is open (at once when there is none).
        std::function<void(std::function<void()>)> afterUnlock;
        // Shows the chooser over the pending pictures; the chosen chat or none.
        std::function<QCoro::Task<std::optional<Chat>>(ShareInPending*)> choose;
        std::function<void(const Chat&)> open;
        std::function<void(ShareInNotice)> tell;
    };

    static constexpr qint64 kHoldMs = 30 * 60 * 1000;
    static constexpr qint64 kAttachMs = 12'000;

    // A null inbox is the process-wide one; a null clock the default clock.
    ShareInCoordinator(ShareInService& service, Hooks hooks, async::Clock* clock = nullptr,
                       ShareInInbox* inbox = nullptr, QObject* parent = nullptr);
    ~ShareInCoordinator() override;

    Phase phase() const { return phase_; }
    ShareInPending& pending() { return pending_; }
    bool checking() const { return checking_; }

    QCoro::Task<void> check();
    void signedIn();
    void dispose();

private:
    void arrive(const ShareInArrival& arrival);
    QCoro::Task<void> admit();
    QCoro::Task<bool> signedInStill();
    void waitForUnlock();
    QCoro::Task<void> present();
    void tellFirst(const QList<ShareInNotice>& notices);
    void deleteFiles(const QList<PastedFile>& files);

    ShareInService& service_;
    Hooks hooks_;
    async::Clock& clock_;
    ShareInInbox& inbox_;
    ShareInPending pending_;
    QList<ShareInNotice> pendingNotices_;
    qint64 arrivalMs_ = 0;
    Phase phase_ = Phase::idle;
    std::unique_ptr<async::Timer> attachTimer_;
    QString attachChat_;
    bool checking_ = false;
    bool again_ = false;
    bool disposed_ = false;
};

}  // namespace zt
