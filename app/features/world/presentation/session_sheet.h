#pragma once
// A listed chat's one session: its owner picks a start (date and time, local), pays for it and sees
// the scheduled one with the people going, or cancels it.
//
//     const bool changed = co_await SessionSheet::show(this, chatId, SessionSheetServices::fromLocator());
//
// The price and the window come from the chat's discovery score (loaded on opening; Retry after a
// failure). The default start is the full hour after now + 1 h (22:30 gives 00:00 the next day). A
// start sooner than the minimum lead or later than the maximum is refused under the buttons and again
// when pressed. The balance is checked first (the paywall when short); a 402 opens the paywall once
// more and repeats once; a 409 reloads the score, which shows the session already there. Times and
// the window check come from the injectable clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/world/domain/world_values.h"

class QPushButton;
class QVBoxLayout;

namespace zt {

class CreditsService;
class WorldService;
namespace async {
class Clock;
}

struct SessionSheetServices {
    WorldService* world = nullptr;
    CreditsService* credits = nullptr;  // none: no balance check
    // The not-enough-credits dialog: true once a fresh balance reaches the cost.
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> paywall;
    // The calendar: a day between `first` and `last`, starting at `initial`; none when cancelled.
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first, QDate last)>
        pickDate;
    // The clock face: a time of day starting at `initial`; none when cancelled.
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QTime initial)> pickTime;
    // The confirmation of a cancel.
    std::function<QCoro::Task<bool>(QWidget* context)> confirmCancel;
    async::Clock* clock = nullptr;

    static SessionSheetServices fromLocator();
};

class SessionSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kListedForSecs = 10'800;

    SessionSheet(QString chatId, SessionSheetServices services, QWidget* parent = nullptr);
    ~SessionSheet() override;

    // True when a session was scheduled or cancelled.
    static QCoro::Task<bool> show(QWidget* context, QString chatId, SessionSheetServices services);

    // The full hour after now + 1 h.
    static QDateTime defaultStart(const QDateTime& now);
    // Why `start` cannot be picked at `now`, or none.
    static std::optional<QString> problem(const class AppLocalizations& texts, const DiscoveryScore& score,
                                          const QDateTime& start, const QDateTime& now);

    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool busy() const { return busy_; }
    const std::optional<DiscoveryScore>& score() const { return score_; }
    const QDateTime& start() const { return start_; }
    // Whether the scheduled view shows (a session ahead or under way).
    bool showsScheduled() const;
    QPushButton* scheduleButton() const { return schedule_; }
    QString dateText() const;
    QString timeText() const;

    void retry();
    void pickDate();
    void pickTime();
    QCoro::Task<void> schedule(bool isRetry = false);
    QCoro::Task<void> cancel();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load();
    void rebuild();
    QDateTime now() const;
    void finish();

    QString chatId_;
    SessionSheetServices services_;
    std::optional<DiscoveryScore> score_;
    bool loading_ = true;
    bool failed_ = false;
    bool busy_ = false;
    bool closed_ = false;
    QDateTime start_;
    std::shared_ptr<bool> outcome_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QPushButton* schedule_ = nullptr;
};

}  // namespace zt
