// The stand-in's Farkle referee (farkle_state.h).

#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/farkle_state.h"
#include "testing/fake_service/messages_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// The same rules as the client's: the points of a whole selection, or none.
std::optional<int> score(const QList<int>& faces) {
    // Points exist only when every chosen die counts towards them, so one idle die spoils the
    // whole selection.
    if (faces.isEmpty()) {
        return std::nullopt;
    }
    // Indexed by the face itself, so slot 0 stays empty.
    std::array<int, 7> count{};
    for (int f : faces) {
        if (f < 1 || f > 6) {
            return std::nullopt;
        }
        ++count[f];
    }
    // A straight or three pairs uses all six dice and must be tested first: the single-face rules
    // below would refuse 1-2-3-4-5-6 because its 2 is idle.
    if (faces.size() == 6) {
        int ones = 0;
        int twos = 0;
        for (int f = 1; f <= 6; ++f) {
            ones += count[f] == 1;
            twos += count[f] == 2;
        }
        if (ones == 6 || twos == 3) {
            return 1500;
        }
    }
    int sum = 0;
    int used = 0;
    for (int f = 1; f <= 6; ++f) {
        if (count[f] >= 3) {
            // Three of a kind is worth 100 times the face, or 1000 for ones, and each further die
            // doubles it: four 5s give 500 << 1 = 1000.
            sum += (f == 1 ? 1000 : f * 100) << (count[f] - 3);
            used += count[f];
        }
    }
    // Loose ones and fives count only when the face didn't already score as a set, or they would
    // be counted twice. 1-1-5 gives 100 + 100 + 50 = 250.
    if (count[1] < 3) {
        sum += count[1] * 100;
        used += count[1];
    }
    if (count[5] < 3) {
        sum += count[5] * 50;
        used += count[5];
    }
    // For 1-3 only one of two dice was used, so there is no score, although the 1 alone would give
    // 100.
    return used == faces.size() && sum > 0 ? std::optional<int>(sum) : std::nullopt;
}

// Tells whether a throw leaves anything to keep, by scoring every non-empty choice of its dice, at
// most 63 for six. Each bit of the mask stands for one die: mask 5 picks the first and the third.
bool scoresAny(const QList<int>& faces) {
    const int n = int(std::min<qsizetype>(faces.size(), 6));
    for (int mask = 1; mask < (1 << n); ++mask) {
        QList<int> pick;
        for (int k = 0; k < n; ++k) {
            if (mask & (1 << k)) {
                pick.append(faces[k]);
            }
        }
        if (score(pick)) {
            return true;
        }
    }
    return false;
}

// Anything but an array gives an empty list, and an entry that isn't a number becomes 0, which
// score refuses.
QList<int> facesOf(const QJsonValue& v) {
    QList<int> out;
    for (const QJsonValue& f : v.toArray()) {
        out.append(f.toInt());
    }
    return out;
}

QJsonArray arrayOf(const QList<int>& faces) {
    QJsonArray out;
    for (int f : faces) {
        out.append(f);
    }
    return out;
}

// Prefers the username in the chat's participants, then the caller's fallback, then the bare user
// id, so the name is empty only if the user id is too. It uses find because [] would add an
// unknown chat.
QString nameFor(FakeService& service, const QString& chatId, const QString& userId, const QString& fallback) {
    const auto& chats = service.state<ChatsState>().chats;
    const auto it = chats.find(chatId);
    if (it != chats.end()) {
        for (const QJsonValue& p : it->second.value("participants"_L1).toArray()) {
            if (p.toObject().value("user_id"_L1).toString() == userId) {
                const QString name = p.toObject().value("username"_L1).toString();
                if (!name.isEmpty()) {
                    return name;
                }
            }
        }
    }
    return fallback.isEmpty() ? userId : fallback;
}

// Carries only a code and perhaps the game's id, with no update, so the caller has no changed game
// to store.
FarkleOutcome refused(const QString& code, const QString& game = {}) {
    FarkleOutcome out;
    out.code = code;
    if (!game.isEmpty()) {
        out.game = game;
    }
    return out;
}

// Applies the moves to its own copy of one game, so a command refused halfway leaves the stored
// game as it was. The FarkleState is a live reference, though: throwDice uses up prepared throws
// and seeds there at once.
class Referee {
public:
    Referee(FarkleState& s, QJsonObject game, const QString& userId, qint64 now)
        : s_(s), g_(std::move(game)), me_(userId), now_(now) {}

    // Returns a copy, so a changed list must be inserted into g_ again to take effect.
    QJsonArray players() const { return g_.value("players"_L1).toArray(); }
    // The index is also what "turn" counts in, so removing a player shifts both. A user without a
    // seat gets -1.
    int seatOf(const QString& userId) const {
        const QJsonArray p = players();
        for (int i = 0; i < p.size(); ++i) {
            if (p[i].toObject().value("user_id"_L1).toString() == userId) {
                return i;
            }
        }
        return -1;
    }
    QString status() const { return g_.value("status"_L1).toString(); }
    int turn() const { return g_.value("turn"_L1).toInt(); }
    // The status matters because turn is already 0 in the lobby, where seat 0 must not roll yet.
    bool myTurn() const { return status() == u"turn"_s && seatOf(me_) == turn(); }

    // Replaces the whole previous event, so points, total or dice of an earlier one don't linger.
    void last(const QString& event, const QString& userId, std::optional<int> points = {},
              std::optional<int> total = {}, const QList<int>& dice = {}) {
        QJsonObject l{{"event"_L1, event}, {"user_id"_L1, userId}};
        if (points) {
            l.insert("points"_L1, *points);
        }
        if (total) {
            l.insert("total"_L1, *total);
        }
        if (!dice.isEmpty()) {
            l.insert("dice"_L1, arrayOf(dice));
        }
        g_.insert("last"_L1, l);
    }
    void clearTurn() {
        g_.insert("dice"_L1, QJsonArray());
        g_.insert("kept"_L1, QJsonArray());
        g_.insert("turn_points"_L1, 0);
    }
    // Counts in seconds: at 1000 with 120 seconds per turn, the turn ends at 1120.
    void deadline() { g_.insert("turn_ends_at"_L1, now_ + g_.value("turn_secs"_L1).toInt(120)); }
    void passTurn() {
        const int n = int(players().size());
        // Wraps from the last seat to the first: with three players, turn 2 is followed by 0. The
        // test for no players avoids a division by zero.
        g_.insert("turn"_L1, n == 0 ? 0 : (turn() + 1) % n);
        clearTurn();
        deadline();
    }
    // Players and scores stay for display; only the running turn and its deadline go.
    void end(const QString& status) {
        g_.insert("status"_L1, status);
        g_.remove("turn_ends_at"_L1);
        clearTurn();
    }
    QList<int> throwDice(int n) {
        QList<int> faces;
        // Prepared throws are used up first, in order. Each is cut or filled with 2s to the number
        // of dice needed: [1, 5] for four dice becomes 1, 5, 2, 2.
        if (!s_.throws.isEmpty()) {
            faces = s_.throws.takeFirst();
            faces.resize(n, 2);
        } else {
            // A fresh generator for each throw makes the faces depend on the seed alone. The upper
            // bound is exclusive, so faces run from 1 to 6.
            QRandomGenerator rng(quint32(s_.nextSeed));
            for (int i = 0; i < n; ++i) {
                faces.append(int(rng.bounded(1, 7)));
            }
        }
        // Records the seed of this throw and then advances it, after a prepared throw too.
        g_.insert("seed"_L1, s_.nextSeed++);
        g_.insert("roll"_L1, g_.value("roll"_L1).toInt() + 1);
        return faces;
    }

    // The kept positions' faces, or none when they are not all live positions that score together.
    std::optional<std::pair<QList<int>, int>> picked(const QJsonValue& keep) {
        // The request names positions in the current dice, not faces: with 1, 3, 5 on the table,
        // keeping [0, 2] picks 1 and 5 for 150 points.
        const QList<int> dice = facesOf(g_.value("dice"_L1));
        QList<int> faces;
        QList<int> seen;
        for (const QJsonValue& k : keep.toArray()) {
            // An entry that isn't a number becomes -1 and is refused like a position out of range.
            // The seen list stops one die from being counted twice.
            const int at = k.toInt(-1);
            if (at < 0 || at >= dice.size() || seen.contains(at)) {
                return std::nullopt;
            }
            seen.append(at);
            faces.append(dice[at]);
        }
        // Keeping nothing is valid here and worth 0 points, as the first throw of a turn needs it.
        // The caller decides when it is not allowed.
        if (faces.isEmpty()) {
            return std::pair<QList<int>, int>{faces, 0};
        }
        const std::optional<int> points = score(faces);
        if (!points) {
            return std::nullopt;
        }
        return std::pair<QList<int>, int>{faces, *points};
    }

    FarkleState& s_;
    QJsonObject g_;
    QString me_;
    qint64 now_;
};

}  // namespace

// Checks one command and works out its outcome without storing the game. A new game leaves in
// newGame and a changed one in update; farkleStarted and farkleUpdated are what write them into
// the state.
FarkleOutcome farkleCommand(FakeService& service, const QString& chatId, const QString& userId,
                            const QString& userName, const QString& argsText, qint64 nowSecs) {
    FarkleState& s = service.state<FarkleState>();
    // Comes before all other work, so a silent referee neither refuses nor changes anything.
    if (s.silent) {
        FarkleOutcome out;
        out.silent = true;
        return out;
    }
    // Text that isn't a JSON object gives an empty object, so each field read from it takes its
    // default.
    const QJsonObject args = QJsonDocument::fromJson(argsText.toUtf8()).object();
    // A bare "start" is the older form of a start with the defaults.
    const QString op = argsText.trimmed() == u"start"_s ? u"start"_s : args.value("op"_L1).toString();
    const QString name = nameFor(service, chatId, userId, userName);
    if (op == u"start"_s) {
        // A chat has one open game at most. Finished ones don't block a new start, and the refusal
        // names the open one.
        for (const auto& [id, game] : s.games) {
            const QString st = game.value("status"_L1).toString();
            if (s.chatOf[id] == chatId && (st == u"lobby"_s || st == u"turn"_s)) {
                return refused(u"game_running"_s, id);
            }
        }
        const int target = args.value("target"_L1).toInt(2000);
        const int turnSecs = args.value("turn_secs"_L1).toInt(120);
        // The starter takes seat 0. The game has no id of its own yet: the id of the message that
        // carries it becomes its key in farkleStarted.
        QJsonObject game{{"kind"_L1, u"farkle"_s},
                         {"rev"_L1, 1},
                         {"status"_L1, u"lobby"_s},
                         {"target"_L1, target},
                         {"turn_secs"_L1, turnSecs},
                         {"seats"_L1, 6},
                         {"started_by"_L1, userId},
                         {"players"_L1, QJsonArray{QJsonObject{
                                            {"user_id"_L1, userId}, {"name"_L1, name}, {"score"_L1, 0}}}},
                         {"turn"_L1, 0},
                         {"dice"_L1, QJsonArray()},
                         {"kept"_L1, QJsonArray()},
                         {"turn_points"_L1, 0},
                         {"roll"_L1, 0},
                         {"seed"_L1, 0},
                         {"last"_L1, QJsonObject{{"event"_L1, u"started"_s}, {"user_id"_L1, userId}}},
                         {"updated_at"_L1, nowSecs}};
        FarkleOutcome out;
        out.newGame = QJsonObject{{"content"_L1, QString(u"Farkle: first to "_s + QString::number(target))},
                                  {"game"_L1, game}};
        return out;
    }
    const QString id = args.value("game"_L1).toString();
    const auto found = s.games.find(id);
    // A game of another chat is refused just like one that doesn't exist.
    if (found == s.games.end() || s.chatOf[id] != chatId) {
        return refused(u"over"_s, id);
    }
    Referee r(s, found->second, userId, nowSecs);
    const QString status = r.status();
    const bool open = status == u"lobby"_s || status == u"turn"_s;
    if (!open) {
        return refused(u"over"_s, id);
    }
    // Taken once before the move. Both are snapshots, so the branches below that change players
    // insert the list into the game again.
    const int seat = r.seatOf(userId);
    QJsonArray players = r.players();
    QString content;
    if (op == u"join"_s) {
        if (status != u"lobby"_s) {
            return refused(u"started"_s, id);
        }
        if (seat >= 0) {
            return refused(u"server_error"_s, id);
        }
        if (players.size() >= r.g_.value("seats"_L1).toInt(6)) {
            return refused(u"full"_s, id);
        }
        players.append(QJsonObject{{"user_id"_L1, userId}, {"name"_L1, name}, {"score"_L1, 0}});
        r.g_.insert("players"_L1, players);
        r.last(u"joined"_s, userId);
    } else if (op == u"begin"_s) {
        if (status != u"lobby"_s) {
            return refused(u"started"_s, id);
        }
        // Only the starter can begin, and not alone.
        if (r.g_.value("started_by"_L1).toString() != userId || players.size() < 2) {
            return refused(u"server_error"_s, id);
        }
        r.g_.insert("status"_L1, u"turn"_s);
        r.g_.insert("turn"_L1, 0);
        r.clearTurn();
        r.deadline();
        r.last(u"began"_s, userId);
    } else if (op == u"cancel"_s) {
        if (status != u"lobby"_s || r.g_.value("started_by"_L1).toString() != userId) {
            return refused(u"started"_s, id);
        }
        r.end(u"cancelled"_s);
        r.last(u"cancelled"_s, userId);
    } else if (op == u"leave"_s) {
        if (seat < 0) {
            return refused(u"server_error"_s, id);
        }
        // Nobody but the starter can begin the game, so the lobby is cancelled when they leave.
        if (status == u"lobby"_s && r.g_.value("started_by"_L1).toString() == userId) {
            r.end(u"cancelled"_s);
            r.last(u"cancelled"_s, userId);
        } else {
            // Read before the player is removed, to compare with the old seat numbers.
            const int turn = r.turn();
            players.removeAt(seat);
            r.g_.insert("players"_L1, players);
            r.last(u"left"_s, userId);
            // One player can't go on alone, so the game ends without a winner.
            if (status == u"turn"_s && players.size() < 2) {
                r.end(u"ended"_s);
            } else if (status == u"turn"_s) {
                // Everyone behind the empty seat moves down one, so the turn moves with its
                // holder: with turn 2, seat 0 leaving makes it 1. A leaver seated after the holder
                // changes nothing.
                if (seat < turn) {
                    r.g_.insert("turn"_L1, turn - 1);
                } else if (seat == turn) {
                    // The next player has slid into the leaver's seat, so the number stays unless
                    // it was the last one: turn 2 with two players left becomes 0. The new holder
                    // starts with no dice and a full deadline.
                    r.g_.insert("turn"_L1, turn % int(players.size()));
                    r.clearTurn();
                    r.deadline();
                }
            }
        }
    } else if (op == u"roll"_s || op == u"bank"_s) {
        if (!r.myTurn()) {
            return refused(u"not_your_turn"_s, id);
        }
        const QList<int> dice = facesOf(r.g_.value("dice"_L1));
        const auto pick = r.picked(args.value("keep"_L1));
        // Once dice are on the table, another roll must keep at least one of them. The first roll
        // of a turn has none, so an empty keep passes there.
        if (!pick || (op == u"roll"_s && !dice.isEmpty() && pick->first.isEmpty())) {
            return refused(u"keep_doesnt_score"_s, id);
        }
        QList<int> kept = facesOf(r.g_.value("kept"_L1));
        kept.append(pick->first);
        // Adds this pick to the points of earlier throws in the turn; nothing reaches the player's
        // score until it is banked.
        const int turnPoints = r.g_.value("turn_points"_L1).toInt() + pick->second;
        if (op == u"bank"_s) {
            // Banking needs a throw in this turn and points to show for it.
            if (dice.isEmpty() || turnPoints <= 0) {
                return refused(u"keep_doesnt_score"_s, id);
            }
            QJsonObject player = players[r.turn()].toObject();
            const int total = player.value("score"_L1).toInt() + turnPoints;
            player.insert("score"_L1, total);
            players[r.turn()] = player;
            r.g_.insert("players"_L1, players);
            // Reaching the target wins at once, without a last round for the others: 1900 plus 150
            // against a target of 2000 ends the game at 2050.
            if (total >= r.g_.value("target"_L1).toInt(2000)) {
                r.end(u"won"_s);
                r.g_.insert("winner"_L1, userId);
                r.last(u"won"_s, userId, turnPoints, total);
            } else {
                r.last(u"banked"_s, userId, turnPoints, total);
                r.passTurn();
            }
        } else {
            // A turn opens with six dice; later throws use those not kept, so keeping one of three
            // leaves two.
            const qsizetype left = dice.isEmpty() ? 6 : dice.size() - pick->first.size();
            // Every die on the table has scored, so all six are thrown again.
            const bool hot = !dice.isEmpty() && left == 0;
            const QList<int> thrown = r.throwDice(hot ? 6 : int(left));
            if (!scoresAny(thrown)) {
                // The event reports the lost points and the dice, because passTurn wipes both from
                // the turn. The banked score isn't touched.
                r.last(u"farkled"_s, userId, turnPoints, std::nullopt, thrown);
                r.passTurn();
            } else {
                r.g_.insert("dice"_L1, arrayOf(thrown));
                // After hot dice the kept row starts empty again, as all six are back in play, but
                // the turn's points carry on.
                r.g_.insert("kept"_L1, hot ? QJsonArray() : arrayOf(kept));
                r.g_.insert("turn_points"_L1, turnPoints);
                // Each scoring throw gives the player the full time again.
                r.deadline();
                r.last(hot ? u"hot_dice"_s : u"rolled"_s, userId);
            }
        }
    } else if (op == u"skip"_s) {
        const qint64 ends = r.g_.value("turn_ends_at"_L1).toInteger();
        // Any user may send a skip once the time is up. The rev must match, so when several
        // clients send one for the same turn, the first raises rev and the rest are refused
        // instead of skipping the next player. A missing rev becomes -1 and never matches.
        if (status != u"turn"_s || nowSecs < ends ||
            args.value("rev"_L1).toInt(-1) != r.g_.value("rev"_L1).toInt()) {
            return refused(u"not_your_turn"_s, id);
        }
        // Read before passTurn, so the event names the player who ran out of time and not the next
        // one.
        const QString holder = players[r.turn()].toObject().value("user_id"_L1).toString();
        r.last(u"timed_out"_s, holder);
        r.passTurn();
    } else {
        return refused(u"server_error"_s, id);
    }
    // Reached only by accepted moves, so rev rises by exactly one for each.
    r.g_.insert("rev"_L1, r.g_.value("rev"_L1).toInt() + 1);
    r.g_.insert("updated_at"_L1, nowSecs);
    FarkleOutcome out;
    out.messageId = id;
    out.update = r.g_;
    out.content = u"Farkle: first to "_s + QString::number(r.g_.value("target"_L1).toInt());
    return out;
}

// Called with the posted message, whose id becomes the key that later commands send as "game". The
// message also joins the chat's game history.
void farkleStarted(FakeService& service, const QString& chatId, const QJsonObject& message) {
    FarkleState& s = service.state<FarkleState>();
    const QString id = message.value("message_id"_L1).toString();
    s.chatOf[id] = chatId;
    s.games[id] = message.value("game"_L1).toObject();
    QJsonArray& history = service.state<ChatsState>().games[chatId];
    qint64 next = 1;
    for (const QJsonValue& v : history) {
        // One more than the highest id so far: rows 1 and 3 give 4, and an empty history gives 1.
        next = std::max(next, v.toObject().value("id"_L1).toInteger() + 1);
    }
    QJsonObject row = message;
    row.insert("id"_L1, next);
    // The history keeps the newest game first.
    history.prepend(row);
}

// The game is held in three places, the referee's own map, the chat message and the history row,
// and all are written here so that they agree.
void farkleUpdated(FakeService& service, const QString& chatId, const QString& messageId,
                   const QJsonObject& game, const QString& content) {
    FarkleState& s = service.state<FarkleState>();
    s.games[messageId] = game;
    // The loop goes by reference, so the message is changed in place.
    for (QJsonObject& m : service.state<MessagesState>().chats[chatId]) {
        if (m.value("message_id"_L1).toString() == messageId) {
            m.insert("game"_L1, game);
            m.insert("content"_L1, content);
        }
    }
    QJsonArray& history = service.state<ChatsState>().games[chatId];
    for (qsizetype i = 0; i < history.size(); ++i) {
        QJsonObject row = history[i].toObject();
        if (row.value("message_id"_L1).toString() == messageId) {
            row.insert("game"_L1, game);
            row.insert("content"_L1, content);
            // Unlike the messages above, the row is a copy taken out of the array and must be
            // written back.
            history[i] = row;
        }
    }
}

// Joins the two maps into one entry per game. The count test is needed because at throws when a
// game has no chat recorded.
QJsonObject farkleToJson(const FarkleState& s) {
    QJsonObject games;
    for (const auto& [id, game] : s.games) {
        games.insert(id, QJsonObject{{"chat"_L1, s.chatOf.count(id) ? s.chatOf.at(id) : QString()},
                                     {"game"_L1, game}});
    }
    QJsonArray throws;
    for (const QList<int>& t : s.throws) {
        throws.append(arrayOf(t));
    }
    return {{"games"_L1, games},
            {"throws"_L1, throws},
            {"next_seed"_L1, s.nextSeed},
            {"silent"_L1, s.silent},
            {"repeat_cursor"_L1, s.repeatCursor}};
}

// Games are merged into those already held, while the prepared throws are replaced as a whole.
void farkleFromJson(FarkleState& s, const QJsonObject& json) {
    const QJsonObject games = json.value("games"_L1).toObject();
    for (auto it = games.constBegin(); it != games.constEnd(); ++it) {
        s.chatOf[it.key()] = it.value().toObject().value("chat"_L1).toString();
        s.games[it.key()] = it.value().toObject().value("game"_L1).toObject();
    }
    s.throws.clear();
    for (const QJsonValue& t : json.value("throws"_L1).toArray()) {
        s.throws.append(facesOf(t));
    }
    // A missing seed keeps the current one; missing flags become false.
    s.nextSeed = json.value("next_seed"_L1).toInteger(s.nextSeed);
    s.silent = json.value("silent"_L1).toBool();
    s.repeatCursor = json.value("repeat_cursor"_L1).toBool();
}

}  // namespace zt::fake
