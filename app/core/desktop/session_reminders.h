#pragma once
// Reminders of the world sessions the user is going to: a desktop notice 15 minutes before each one
// starts.
//
//     SessionReminders reminders(load, SessionsSwitch::on(), remind, clock);
//     co_await reminders.start();          // sign-in: loads and times the sessions
//     reminders.refresh();                 // after the user changed their attendance
//     reminders.stop();                    // sign-out: everything forgotten
//
// While started the list is reloaded every 30 minutes, whenever the sessions feature comes back on and
// on request. A session is known by its chat and start time ("<chatId>@<ms>"): one that moves is
// reminded again, one already reminded is not reminded twice until `stop`. Timers are armed at most a
// day ahead and re-armed, so sessions months away never overflow a timer. Whether the notice shows is
// up to `remind` (the notifier reads the user's switch when the timer fires). A failed load changes
// nothing; a load that ends after `stop` is dropped. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class FeatureSwitch;

class SessionReminders : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLeadMs = 900'000;
    static constexpr qint64 kReloadMs = 1'800'000;
    static constexpr qint64 kLongestArmMs = 86'400'000;

    struct Session {
        QString chatId;
        QString title;
        qint64 sessionAtMs = 0;
        bool operator==(const Session&) const = default;
    };
    using Loader = std::function<QCoro::Task<QList<Session>>()>;
    using Remind = std::function<void(const Session& session, int minutes)>;

    SessionReminders(Loader loadSessions, FeatureSwitch& offered, Remind remind, async::Clock& clock,
                     QObject* parent = nullptr);
    ~SessionReminders() override;

    // "<chatId>@<start in epoch ms>"
    static QString keyOf(const Session& session);
    // The minutes left as the notice says them: whole seconds until the start over 60, rounded up,
    // kept within 1 to 1440.
    static int minutesLeft(qint64 startMs, qint64 nowMs);

    // Completes after the first refresh.
    QCoro::Task<void> start();
    // Never fails (failures are logged).
    QCoro::Task<void> refresh();
    // Reconciles the timers with a list of sessions.
    void schedule(const QList<Session>& sessions);
    void stop();

    bool isStarted() const { return started_; }
    int pendingCount() const { return int(timers_.size()); }
    const QSet<QString>& fired() const { return fired_; }

private:
    struct Pending;
    void onOffered(bool on);
    void dropTimers();
    void arm(const QString& key);
    void due(const QString& key);

    Loader loadSessions_;
    FeatureSwitch& offered_;
    Remind remind_;
    async::Clock& clock_;
    std::map<QString, std::unique_ptr<Pending>> timers_;
    QSet<QString> fired_;
    std::unique_ptr<async::Timer> reload_;
    QMetaObject::Connection offeredConnection_;
    bool started_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
