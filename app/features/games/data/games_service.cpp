/*
 * Sends game moves as "farkle" chat commands and matches the answers back to them. start and move
 * build a key and a Pending entry, and send records the entry before handing the command over with
 * the key as its temp id. An entry ends through settle, on an answer in heard, a failed hand-over
 * or a time-out, and a game stays busy while a move that is not quiet is pending. heard also keeps
 * the server clock offset and the latest live roll, which skipWhenDue and takeThrow rely on.
 */
#include "features/games/data/games_service.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/models/ordered_json.h"
#include "core/services/websocket_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Game "g1" with number 3 gives "g1#3". The number is a roll for takeThrow and a revision for
// skipWhenDue, which keep their keys in separate containers.
QString attemptKey(const QString& gameId, int n) {
    return gameId + u'#' + QString::number(n);
}

// A won game counts as "won" only if both the winner and the user are known and equal; otherwise
// it is "lost".
QString outcomeOf(const FarkleGame& game, const std::optional<QString>& me) {
    switch (game.status) {
        case FarkleStatus::won:
            return game.winner && me && *game.winner == *me ? u"won"_s : u"lost"_s;
        case FarkleStatus::cancelled:
            return u"cancelled"_s;
        default:
            return u"ended"_s;
    }
}

}  // namespace

// The send function keeps a pointer to the socket, so the socket must outlive this service's
// sends.
GamesService::GamesService(WebSocketService& socket, async::Clock* clock)
    : GamesService(
          [s = &socket](QString chatId, QString name, QString args, QString tempId,
                        QString themeId) -> QCoro::Task<bool> {
              return s->sendCommand(std::move(chatId), std::move(name), std::move(args), std::nullopt,
                                    std::nullopt, std::move(tempId), std::move(themeId));
          },
          clock ? *clock : async::defaultClock()) {
    connect(&socket, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& response) {
        if (response) {
            heard(*response);
        }
    });
}

GamesService::GamesService(Send send, async::Clock& clock, Random random)
    : send_(std::move(send)), clock_(clock), random_(std::move(random)) {
    // The default yields 0 up to bound - 1.
    if (!random_) {
        random_ = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    }
}

GamesService::~GamesService() {
    *alive_ = false;
}

// Forgets the user and what was tracked for them. The server offset stays, as it belongs to the
// clock and not to the user. Answers to cleared commands find no entry and are ignored.
void GamesService::reset() {
    userId_.reset();
    setBusy({});
    if (!watched_.isEmpty()) {
        watched_ = {};
        Q_EMIT watchedGamesChanged();
    }
    pending_.clear();
    liveRolls_.clear();
    handedOut_.clear();
    finished_.clear();
    skipAttempts_.clear();
}

qint64 GamesService::serverNowMs() const {
    return clock_.nowMs() + serverOffsetMs_;
}

QDateTime GamesService::serverNow() const {
    return QDateTime::fromMSecsSinceEpoch(serverNowMs());
}

// The revision tells which state of the game the move was made on. Kept dice go out in ascending
// order, so a choice of 4, 0, 2 is sent as [0,2,4]; with none kept, "keep" is left out.
QString GamesService::moveArgs(const QString& op, const Message& message, const QList<int>& keep) {
    OrderedJsonObject args;
    args.insert(u"op"_s, op);
    args.insert(u"game"_s, message.messageId);
    args.insert(u"at"_s, message.createdAt.toSecsSinceEpoch());
    args.insert(u"rev"_s, message.game ? message.game->rev : 0);
    if (!keep.isEmpty()) {
        QList<int> sorted = keep;
        std::sort(sorted.begin(), sorted.end());
        QJsonArray positions;
        for (int k : sorted) {
            positions.append(k);
        }
        args.insert(u"keep"_s, positions);
    }
    return QString::fromUtf8(args.toJson());
}

// A roll on message "m1" at revision 7 gives "farkle-roll-m1-7". Repeating the same move on the
// same revision therefore reuses the key and replaces its pending entry.
QString GamesService::moveKey(const QString& op, const Message& message) {
    return u"farkle-"_s + op + u'-' + message.messageId + u'-' +
           QString::number(message.game ? message.game->rev : 0);
}

// No message exists yet, so the key is made from the time and the entry names no game; a start
// thus marks nothing busy.
QCoro::Task<bool> GamesService::start(QString chatId, int target, int turnSecs) {
    const QString key = u"farkle-start-"_s + QString::number(clock_.nowMs() * 1000);
    OrderedJsonObject args;
    args.insert(u"op"_s, u"start"_s);
    args.insert(u"target"_s, target);
    args.insert(u"turn_secs"_s, turnSecs);
    Pending pending{chatId, u"start"_s, std::nullopt, target, turnSecs, false};
    return send(key, std::move(pending), QString::fromUtf8(args.toJson()), {});
}

QCoro::Task<bool> GamesService::join(Message message) {
    return move(u"join"_s, std::move(message));
}
QCoro::Task<bool> GamesService::begin(Message message) {
    return move(u"begin"_s, std::move(message));
}
QCoro::Task<bool> GamesService::cancel(Message message) {
    return move(u"cancel"_s, std::move(message));
}
QCoro::Task<bool> GamesService::leave(Message message) {
    return move(u"leave"_s, std::move(message));
}
QCoro::Task<bool> GamesService::roll(Message message, QList<int> keep, QString themeId) {
    return move(u"roll"_s, std::move(message), std::move(keep), false, std::move(themeId));
}
QCoro::Task<bool> GamesService::bank(Message message, QList<int> keep) {
    return move(u"bank"_s, std::move(message), std::move(keep));
}

// The game is marked busy before the first await, so listeners hear of it at once. A quiet move
// skips that, and a message without a game returns false with nothing sent and no refusal.
QCoro::Task<bool> GamesService::move(QString op, Message message, QList<int> keep, bool quiet,
                                     QString themeId) {
    if (!message.game) {
        co_return false;
    }
    const QString key = moveKey(op, message);
    if (!quiet) {
        QSet<QString> busy = busy_;
        busy.insert(message.messageId);
        setBusy(std::move(busy));
    }
    Pending pending{message.chatId, op, message.messageId, std::nullopt, std::nullopt, quiet};
    const QString args = moveArgs(op, message, keep);
    const bool sent = co_await send(key, std::move(pending), args, std::move(themeId));
    co_return sent;
}

// True means only that the command was handed over, not that the move was accepted.
QCoro::Task<bool> GamesService::send(QString key, Pending pending, QString args, QString themeId) {
    // Copied out now, because `pending` is moved into the map before these are needed.
    const QString chatId = pending.chatId;
    const bool quiet = pending.quiet;
    pending_.insert(key, std::move(pending));
    // The service may be destroyed during the await; after that no member may be touched.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> handing = send_(chatId, u"farkle"_s, std::move(args), key, std::move(themeId));
    const bool sent = co_await std::move(handing);
    if (!*alive) {
        co_return sent;
    }
    if (sent) {
        // Spent timers are dropped whenever a new one joins, so the list does not grow with every
        // command.
        std::erase_if(timers_, [](const std::unique_ptr<async::Timer>& t) { return !t->isActive(); });
        std::unique_ptr<async::Timer> timer = clock_.createTimer([this, key] { settle(key); });
        timer->startSingleShot(kPendingMs);
        timers_.push_back(std::move(timer));
        co_return true;
    }
    // Settled before the refusal goes out, so this command no longer holds the game busy when
    // listeners react.
    settle(key);
    if (!quiet) {
        Q_EMIT refusals(GameRefusal{chatId, u"offline"_s, std::nullopt});
    }
    co_return false;
}

// Answers and the time-out may both arrive for one key; the first ends the entry and the later
// call finds nothing.
void GamesService::settle(const QString& key) {
    const auto it = pending_.constFind(key);
    if (it == pending_.cend()) {
        return;
    }
    const std::optional<QString> game = it->game;
    pending_.erase(it);
    if (!game) {
        return;
    }
    // Another pending move keeps the game busy: if a roll and a bank wait on one game and the roll
    // is refused, the game is freed only once the bank settles. Quiet moves do not count.
    for (const Pending& other : std::as_const(pending_)) {
        if (other.game == game && !other.quiet) {
            return;
        }
    }
    if (busy_.contains(*game)) {
        QSet<QString> busy = busy_;
        busy.remove(*game);
        setBusy(std::move(busy));
    }
}

void GamesService::setBusy(QSet<QString> busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = std::move(busy);
    Q_EMIT busyGamesChanged();
}

void GamesService::watch(const QString& gameId) {
    if (watched_.contains(gameId)) {
        return;
    }
    QSet<QString> watched = watched_;
    watched.insert(gameId);
    watched_ = std::move(watched);
    Q_EMIT watchedGamesChanged();
}

void GamesService::heard(const WebSocketResponse& response) {
    if (const auto* update = response.as<GameUpdatedResponse>()) {
        // Seconds become milliseconds here: an update stamped 1000 heard when the local clock
        // reads 998500 gives an offset of 1500. A stamp of zero keeps the previous offset.
        if (update->updatedAt > 0) {
            serverOffsetMs_ = update->updatedAt * 1000 - clock_.nowMs();
        }
        // Keys are gathered first because settle erases from the map being walked. An update ends
        // every pending move of its game, whoever caused it.
        QStringList keys;
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
            if (it->game == update->messageId) {
                keys.append(it.key());
            }
        }
        for (const QString& key : keys) {
            settle(key);
        }
        if (update->game) {
            // Only a higher roll is stored, so an older update arriving late cannot bring back a
            // past throw.
            if (update->game->roll > liveRolls_.value(update->messageId, 0)) {
                liveRolls_.insert(update->messageId, update->game->roll);
            }
            countFinished(update->messageId, *update->game);
        }
        return;
    }
    if (const auto* added = response.as<NewMessageResponse>()) {
        if (!added->message.game || !added->tempMessageId) {
            return;
        }
        // The new message carries the temp id of the start command, which is its key in the map.
        const auto it = pending_.constFind(*added->tempMessageId);
        if (it == pending_.cend() || it->op != u"start"_s) {
            return;
        }
        // Copied because settle erases the entry the iterator points to.
        const Pending start = *it;
        settle(*added->tempMessageId);
        const FarkleGame& game = *added->message.game;
        if (userId_ && game.startedBy == *userId_) {
            Analytics::gameStarted(start.target.value_or(game.target),
                                   start.turnSecs.value_or(game.turnSecs));
        }
        return;
    }
    if (const auto* error = response.as<CommandErrorResponse>()) {
        if (error->command != u"farkle"_s || !error->tempMessageId) {
            return;
        }
        const auto it = pending_.constFind(*error->tempMessageId);
        if (it == pending_.cend()) {
            return;
        }
        const Pending pending = *it;
        settle(*error->tempMessageId);
        if (!pending.quiet) {
            Q_EMIT refusals(
                GameRefusal{pending.chatId, error->code.value_or(u"server_error"_s), error->game});
        }
    }
}

// Counts a game once per id, and only if the user plays in it; repeated updates of a finished game
// add nothing.
void GamesService::countFinished(const QString& gameId, const FarkleGame& game) {
    if (game.status == FarkleStatus::lobby || game.status == FarkleStatus::turn || !game.isPlaying(userId_) ||
        finished_.contains(gameId)) {
        return;
    }
    finished_.insert(gameId);
    Analytics::gameFinished(outcomeOf(game, userId_), int(game.players.size()));
}

// Grants each live roll once. After an update with roll 5, asking for 5 gives true, then false,
// and asking for 4 gives false. A game not heard live reads as 0, which the first check rules out.
bool GamesService::takeThrow(const QString& gameId, int roll) {
    if (roll <= 0 || liveRolls_.value(gameId, 0) != roll) {
        return false;
    }
    const QString key = attemptKey(gameId, roll);
    if (handedOut_.contains(key)) {
        return false;
    }
    handedOut_.insert(key);
    return true;
}

// May be called repeatedly: one revision is tried again only after kSkipRepeatMs, while a new
// revision has its own key and can be tried at once. Being due is judged by server time, the
// repeat gap by the local clock.
void GamesService::skipWhenDue(const Message& message) {
    if (!message.game || message.game->status != FarkleStatus::turn || !message.game->turnEndsAt ||
        serverNowMs() < message.game->turnEndsAt->toMSecsSinceEpoch()) {
        return;
    }
    const QString key = attemptKey(message.messageId, message.game->rev);
    const qint64 now = clock_.nowMs();
    const auto last = skipAttempts_.constFind(key);
    if (last != skipAttempts_.cend() && now - *last < kSkipRepeatMs) {
        return;
    }
    skipAttempts_.insert(key, now);
    std::erase_if(timers_, [](const std::unique_ptr<async::Timer>& t) { return !t->isActive(); });
    std::unique_ptr<async::Timer> timer = clock_.createTimer([this, message] { sendSkip(message); });
    // The random delay keeps clients that see the same turn run out from all sending at the same
    // moment.
    timer->startSingleShot(random_(kSkipSpreadMs));
    timers_.push_back(std::move(timer));
}

// The message is the one captured when the skip was scheduled, so its revision is from that
// moment. Being quiet, the move neither marks the game busy nor reports a refusal.
void GamesService::sendSkip(const Message& message) {
    if (!message.game) {
        return;
    }
    QCoro::Task<bool> skip = move(u"skip"_s, message, {}, true);
    async::detach(std::move(skip), u"GamesSkip"_s);
}

}  // namespace zt
