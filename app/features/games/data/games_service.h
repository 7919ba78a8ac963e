#pragma once
// The client side of the service-owned Farkle games: every move goes out as the realtime command
// "farkle", the moves still waiting for an answer are remembered so the cards can hold their buttons,
// the service's refusals become `refusals`, the service's clock is estimated from its updates, a turn
// whose time ran out is skipped, and throws heard live are handed out once to be animated.
//
//     GamesService& games = locator().get<GamesService>();
//     const bool sent = co_await games.roll(message, {0, 3}, themeId);   // false: not handed over
//     connect(&games, &GamesService::refusals, this, [](const GameRefusal& r) { ... r.code ... });
//
// Contract:
// - It never changes a game: the new state comes back as a "gameUpdated" event or a new message.
// - A move is pending from its hand-over until the first of: any "gameUpdated" of its game, the new
//   message of a start, a "commandError" naming its key, 8 s on the clock, or a failed hand-over
//   (which settles at once and, unless quiet, reports the refusal "offline").
// - `busyGames` and `watchedGames` are replaced, never changed in place; each change is signalled.
// - `reset` (sign-out) forgets the account's state; `serverOffset` survives it, and timers already
//   armed run out harmlessly.
// UI thread only; timers and "now" come from the given clock.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/websocket_response.h"
#include "features/chat/domain/message.h"

namespace zt {

namespace async {
class Clock;
class Timer;
}  // namespace async

class WebSocketService;

struct GameRefusal {
    QString chatId;
    QString code;
    std::optional<QString> game;  // the game message id the service names; none for "offline"

    bool operator==(const GameRefusal&) const = default;
};

class GamesService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPendingMs = 8000;
    static constexpr qint64 kSkipRepeatMs = 5000;
    static constexpr int kSkipSpreadMs = 1500;

    // Hands one command to the socket: chat id, command name, argument text, temporary message id,
    // theme id; true when it was handed over.
    using Send = std::function<QCoro::Task<bool>(QString chatId, QString name, QString args,
                                                 QString tempMessageId, QString themeId)>;
    // A whole number of milliseconds in [0, bound).
    using Random = std::function<int(int bound)>;

    // Sends through the socket and hears its events for the life of the process.
    explicit GamesService(WebSocketService& socket, async::Clock* clock = nullptr);
    // Tests: moves go to `send`; events are given to `heard`.
    GamesService(Send send, async::Clock& clock, Random random = {});
    ~GamesService() override;

    void setCurrentUserId(std::optional<QString> userId) { userId_ = std::move(userId); }
    const std::optional<QString>& currentUserId() const { return userId_; }
    // Sign-out: the account's state goes; `serverOffset` stays.
    void reset();

    // ---- Moves (true when handed to the socket) ----
    QCoro::Task<bool> start(QString chatId, int target, int turnSecs);
    QCoro::Task<bool> join(Message message);
    QCoro::Task<bool> begin(Message message);
    QCoro::Task<bool> cancel(Message message);
    QCoro::Task<bool> leave(Message message);
    QCoro::Task<bool> roll(Message message, QList<int> keep, QString themeId);
    QCoro::Task<bool> bank(Message message, QList<int> keep);

    // Once a second by every card of a game in turn: a quiet "skip" when the turn's deadline has passed
    // on the service's clock, at most once per 5 s per game and revision, after a random 0 … 1499 ms.
    void skipWhenDue(const Message& message);
    // True at most once per throw heard live (game id and roll number); never for unheard rolls.
    bool takeThrow(const QString& gameId, int roll);
    void watch(const QString& gameId);

    const QSet<QString>& busyGames() const { return busy_; }
    const QSet<QString>& watchedGames() const { return watched_; }
    // The local time corrected by the service's clock, in ms since the epoch.
    qint64 serverNowMs() const;
    QDateTime serverNow() const;
    qint64 serverOffsetMs() const { return serverOffsetMs_; }

    // The socket's events that matter here: "gameUpdated", "newMessage" with a game, and
    // "commandError" of "farkle".
    void heard(const WebSocketResponse& response);

    // The move arguments' JSON text and the move key (exposed for the stand-in's tests and our own).
    static QString moveArgs(const QString& op, const Message& message, const QList<int>& keep);
    static QString moveKey(const QString& op, const Message& message);

Q_SIGNALS:
    void refusals(const zt::GameRefusal& refusal);
    void busyGamesChanged();
    void watchedGamesChanged();

private:
    struct Pending {
        QString chatId;
        QString op;
        std::optional<QString> game;
        std::optional<int> target;
        std::optional<int> turnSecs;
        bool quiet = false;
    };

    QCoro::Task<bool> move(QString op, Message message, QList<int> keep = {}, bool quiet = false,
                           QString themeId = {});
    QCoro::Task<bool> send(QString key, Pending pending, QString args, QString themeId);
    void settle(const QString& key);
    void countFinished(const QString& gameId, const FarkleGame& game);
    void setBusy(QSet<QString> busy);
    void sendSkip(const Message& message);

    Send send_;
    async::Clock& clock_;
    Random random_;
    std::optional<QString> userId_;
    QSet<QString> busy_;
    QSet<QString> watched_;
    QHash<QString, Pending> pending_;
    qint64 serverOffsetMs_ = 0;
    QHash<QString, qint64> skipAttempts_;  // "<game>#<rev>" → local ms when scheduled
    QHash<QString, int> liveRolls_;
    QSet<QString> handedOut_;  // "<game>#<roll>"
    QSet<QString> finished_;
    std::vector<std::unique_ptr<async::Timer>> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
