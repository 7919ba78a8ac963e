/*
 * Keeps one timer for each upcoming session and calls remind_ when it falls due. start(), the
 * repeating reload timer and the switch coming on all lead to refresh(), which loads the list and
 * passes it to schedule() to drop and add timers. When a timer runs out, due() either arms it
 * again or reminds. fired_ remembers the keys already reminded, while generation_ and alive_ tell
 * a suspended refresh() that stop() or destruction came in between.
 */
#include "core/desktop/session_reminders.h"

#include <QLoggingCategory>
#include <algorithm>

#include "features/chat/domain/feature_switches.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

Q_LOGGING_CATEGORY(lcSessionReminders, "zt.desktop.sessions")

struct SessionReminders::Pending {
    Session session;
    std::unique_ptr<async::Timer> timer;
};

SessionReminders::SessionReminders(Loader loadSessions, FeatureSwitch& offered, Remind remind,
                                   async::Clock& clock, QObject* parent)
    : QObject(parent),
      loadSessions_(std::move(loadSessions)),
      offered_(offered),
      remind_(std::move(remind)),
      clock_(clock),
      reload_(clock.createTimer([this] { async::detach(refresh(), QStringLiteral("SessionReminders")); })) {}

SessionReminders::~SessionReminders() {
    *alive_ = false;
    QObject::disconnect(offeredConnection_);
}

QString SessionReminders::keyOf(const Session& session) {
    return session.chatId + QLatin1Char('@') + QString::number(session.sessionAtMs);
}

int SessionReminders::minutesLeft(qint64 startMs, qint64 nowMs) {
    // For 570000 ms this is 570 s, and (570 + 59) / 60 gives 10 minutes. For 500 ms it is 0 s,
    // which the clamp lifts to 1.
    const qint64 seconds = std::max<qint64>(0, (startMs - nowMs) / 1000);
    const qint64 minutes = (seconds + 59) / 60;
    return int(std::clamp<qint64>(minutes, 1, 1440));
}

QCoro::Task<void> SessionReminders::start() {
    // A repeated start() must not connect twice, or each switch change would be handled twice.
    if (!started_) {
        offeredConnection_ = QObject::connect(&offered_, &FeatureSwitch::valueChanged, this,
                                              [this](bool on) { onOffered(on); });
    }
    // Set before refresh(), which returns at once while this is false.
    started_ = true;
    reload_->startRepeating(kReloadMs);
    co_await refresh();
}

void SessionReminders::onOffered(bool on) {
    if (on) {
        async::detach(refresh(), QStringLiteral("SessionReminders"));
    } else {
        dropTimers();
    }
}

QCoro::Task<void> SessionReminders::refresh() {
    if (!started_) {
        co_return;
    }
    if (!offered_.value()) {
        dropTimers();
        co_return;
    }
    // stop() raises the number, so a list requested before it is dropped even if start() has run
    // again by then. started_ alone would miss that case.
    const int generation = generation_;
    // A copy of the pointer, because this object may be gone after the await and the flag must be
    // readable without touching it.
    std::shared_ptr<bool> alive = alive_;
    QList<Session> sessions;
    try {
        sessions = co_await loadSessions_();
    } catch (const std::exception& error) {
        qCWarning(lcSessionReminders).noquote()
            << QStringLiteral("Session reminders: ") + QString::fromUtf8(error.what());
        co_return;
    }
    // Sessions read for an account that has since signed out belong to nobody here.
    if (!*alive || generation != generation_) {
        co_return;
    }
    schedule(sessions);
}

// Checks both conditions again, since it can be called directly and the switch may have gone off
// while refresh() was waiting.
void SessionReminders::schedule(const QList<Session>& sessions) {
    if (!started_) {
        return;
    }
    if (!offered_.value()) {
        dropTimers();
        return;
    }
    const qint64 now = clock_.nowMs();
    std::map<QString, Session> byKey;
    for (const Session& session : sessions) {
        byKey[keyOf(session)] = session;
    }
    // A moved session has a new key, so its old timer goes here and the loop below creates
    // another.
    for (auto it = timers_.begin(); it != timers_.end();) {
        it = byKey.contains(it->first) ? std::next(it) : timers_.erase(it);
    }
    for (const auto& [key, session] : byKey) {
        if (fired_.contains(key) || timers_.contains(key) || session.sessionAtMs <= now) {
            continue;
        }
        auto pending = std::make_unique<Pending>();
        pending->session = session;
        const QString timerKey = key;
        pending->timer = clock_.createTimer([this, timerKey] { due(timerKey); });
        // Stored before arm(), which looks the entry up with at() and would throw without it.
        timers_[key] = std::move(pending);
        arm(key);
    }
}

void SessionReminders::arm(const QString& key) {
    Pending& pending = *timers_.at(key);
    // A session 2 hours away waits 105 minutes. One 9.5 minutes away gives a negative wait, raised
    // to 0, and one 60 days away is cut to a day.
    const qint64 wait = pending.session.sessionAtMs - kLeadMs - clock_.nowMs();
    pending.timer->startSingleShot(std::clamp<qint64>(wait, 0, kLongestArmMs));
}

void SessionReminders::due(const QString& key) {
    const auto it = timers_.find(key);
    if (it == timers_.end()) {
        return;
    }
    if (it->second->session.sessionAtMs - kLeadMs > clock_.nowMs()) {
        // Armed a day at a time: not yet.
        arm(key);
        return;
    }
    const Session session = it->second->session;
    // A timer may destroy itself from its callback.
    timers_.erase(it);
    fired_.insert(key);
    remind_(session, minutesLeft(session.sessionAtMs, clock_.nowMs()));
}

void SessionReminders::dropTimers() {
    timers_.clear();
}

void SessionReminders::stop() {
    if (!started_) {
        return;
    }
    QObject::disconnect(offeredConnection_);
    started_ = false;
    ++generation_;
    reload_->cancel();
    dropTimers();
    // Cleared here and not in dropTimers(), so switching the feature off and on does not repeat a
    // reminder.
    fired_.clear();
}

}  // namespace zt
