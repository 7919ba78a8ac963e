/*
 * Drives shared files from the service through sign-in, unlock and chooser into the inbox. An
 * arrival with files fills the pending set and, when the phase is idle, starts admit, which leads
 * through waitForUnlock to present. In any other phase the arrival only swaps the pending set, and
 * the running flow picks up whatever is there when the chooser answers. Coroutines and callbacks
 * can outlive the object, so they hold a QPointer and test it before touching members.
 */
#include "core/share_in/share_in_coordinator.h"

#include <QLoggingCategory>
#include <QPointer>

#include "core/share_in/share_in_inbox.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

// Defined in share_in_service.cpp, so both log under "zt.sharein".
Q_DECLARE_LOGGING_CATEGORY(lcShareIn)

namespace zt {

// An equal list emits nothing, so listeners of changed are not woken for no difference.
void ShareInPending::setFiles(QList<PastedFile> files) {
    if (files == files_) {
        return;
    }
    files_ = std::move(files);
    Q_EMIT changed();
}

ShareInCoordinator::ShareInCoordinator(ShareInService& service, Hooks hooks, async::Clock* clock,
                                       ShareInInbox* inbox, QObject* parent)
    : QObject(parent),
      service_(service),
      hooks_(std::move(hooks)),
      clock_(clock ? *clock : async::defaultClock()),
      inbox_(inbox ? *inbox : ShareInInbox::instance()) {}

ShareInCoordinator::~ShareInCoordinator() {
    dispose();
}

QCoro::Task<void> ShareInCoordinator::check() {
    if (checking_) {
        // The running loop sees this flag after its current answer and asks again, so a share that
        // lands in between is not missed.
        again_ = true;
        co_return;
    }
    const QPointer<ShareInCoordinator> self(this);
    checking_ = true;
    try {
        do {
            again_ = false;
            const ShareInArrival arrival = co_await service_.takePending();
            if (!self) {
                co_return;
            }
            arrive(arrival);
        } while (again_ && !disposed_);
    } catch (...) {
        // Without this reset a failed call would leave checking_ set, and each later check would
        // return at once.
        if (self) {
            checking_ = false;
        }
        throw;
    }
    checking_ = false;
}

void ShareInCoordinator::arrive(const ShareInArrival& arrival) {
    if (arrival.isEmpty() || disposed_) {
        return;
    }
    if (arrival.files.isEmpty()) {
        const QList<ShareInNotice> notices = arrival.notices;
        const QPointer<ShareInCoordinator> self(this);
        // Notices without files need no phase or sign-in, only the unlock. They are captured by
        // value because the arrival may be gone when the hook runs the action.
        auto tell = [self, notices] {
            if (self) {
                self->tellFirst(notices);
            }
        };
        if (hooks_.afterUnlock) {
            hooks_.afterUnlock(tell);
        } else {
            tell();
        }
        return;
    }
    deleteFiles(pending_.files());  // an earlier arrival still waiting is replaced
    pending_.setFiles(arrival.files);
    pendingNotices_ = arrival.notices;
    arrivalMs_ = clock_.nowMs();
    if (phase_ == Phase::idle) {
        async::detach(admit(), QStringLiteral("ShareIn"));
    }
}

QCoro::Task<void> ShareInCoordinator::admit() {
    const QPointer<ShareInCoordinator> self(this);
    phase_ = Phase::session;
    const bool in = co_await signedInStill();
    if (self && in) {
        waitForUnlock();
    }
}

// Asked by admit and again by present, since the account can change while the app lock is closed.
// False means the flow stops here: the object is gone, nothing is pending (back to idle), or the
// files are held for a sign-in. A missing isSignedIn hook counts as signed out.
QCoro::Task<bool> ShareInCoordinator::signedInStill() {
    const QPointer<ShareInCoordinator> self(this);
    bool signedIn = false;
    if (hooks_.isSignedIn) {
        signedIn = co_await hooks_.isSignedIn();
    }
    if (!self) {
        co_return false;
    }
    if (pending_.files().isEmpty()) {
        phase_ = Phase::idle;
        co_return false;
    }
    if (signedIn) {
        co_return true;
    }
    phase_ = Phase::heldForSignIn;
    // The hold time counts from here, not from the arrival; a newer arrival while held restarts
    // it.
    arrivalMs_ = clock_.nowMs();
    if (hooks_.tell) {
        hooks_.tell(ShareInNotice::signInFirst);
    }
    co_return false;
}

void ShareInCoordinator::waitForUnlock() {
    phase_ = Phase::waitingForUnlock;
    const QPointer<ShareInCoordinator> self(this);
    auto go = [self] {
        if (self && !self->disposed_) {
            async::detach(self->present(), QStringLiteral("ShareIn"));
        }
    };
    if (hooks_.afterUnlock) {
        hooks_.afterUnlock(go);
    } else {
        go();
    }
}

QCoro::Task<void> ShareInCoordinator::present() {
    const QPointer<ShareInCoordinator> self(this);
    phase_ = Phase::session;
    const bool in = co_await signedInStill();
    if (!self || !in) {
        co_return;
    }
    phase_ = Phase::choosing;
    tellFirst(pendingNotices_);
    pendingNotices_.clear();
    std::optional<Chat> chosen;
    try {
        if (hooks_.choose) {
            chosen = co_await hooks_.choose(&pending_);
        }
    } catch (const std::exception& error) {
        qCWarning(lcShareIn).noquote()
            << QStringLiteral("⚠️ share in: the chooser failed: ") + QString::fromUtf8(error.what());
        chosen.reset();
    }
    if (!self) {
        co_return;
    }
    phase_ = Phase::idle;
    // Read only now, so files that replaced the pending ones while the chooser was open go to the
    // chosen chat. The copy is needed because the next line empties the pending set.
    const QList<PastedFile> files = pending_.files();
    pending_.setFiles({});
    if (!chosen || files.isEmpty() || disposed_) {
        deleteFiles(files);
        co_return;
    }
    // The files must be in the inbox before the chat opens, since its composer looks there after
    // its first frame.
    inbox_.put(chosen->id, files);
    if (hooks_.open) {
        hooks_.open(*chosen);
    }
    attachChat_ = chosen->id;
    if (!attachTimer_) {
        attachTimer_ = clock_.createTimer([this] {
            // Reads attachChat_ when it fires, so one timer serves successive hand-overs. If the
            // composer already took the files, take returns none and nothing happens.
            const std::optional<QList<PastedFile>> left = inbox_.take(attachChat_);
            if (left && !left->isEmpty()) {
                deleteFiles(*left);
                if (hooks_.tell) {
                    hooks_.tell(ShareInNotice::notAttached);
                }
            }
        });
    }
    attachTimer_->startSingleShot(kAttachMs);  // a new hand-over replaces the previous watch
}

void ShareInCoordinator::signedIn() {
    if (phase_ != Phase::heldForSignIn || disposed_) {
        return;
    }
    // The limit is inclusive: a sign-in 1,800,000 ms after the hold began still goes on, one
    // millisecond later the copies are deleted.
    if (clock_.nowMs() - arrivalMs_ <= kHoldMs) {
        waitForUnlock();
        return;
    }
    phase_ = Phase::idle;
    deleteFiles(pending_.files());
    pending_.setFiles({});
    pendingNotices_.clear();
}

void ShareInCoordinator::tellFirst(const QList<ShareInNotice>& notices) {
    if (!notices.isEmpty() && hooks_.tell) {
        hooks_.tell(notices.first());
    }
}

void ShareInCoordinator::deleteFiles(const QList<PastedFile>& files) {
    for (const PastedFile& file : files) {
        service_.deleteCopy(file);
    }
}

void ShareInCoordinator::dispose() {
    disposed_ = true;
    if (attachTimer_) {
        attachTimer_->cancel();
    }
}

}  // namespace zt
