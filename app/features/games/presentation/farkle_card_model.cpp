/*
 * Turns one game, one viewer and the card's own pick into plain values that a widget can draw,
 * with texts already localized and numbers already formatted. The main function works from the
 * game's status downwards: a lobby, a cancelled game and a game that is not running each return
 * early, so the code for dice, hint and buttons runs only with a valid turn holder. The pick is
 * scored once, and that score then drives the hint, the bank button and the roll button. Nothing
 * is stored between calls, and the game passed in is never changed.
 */
#include "features/games/presentation/farkle_card_model.h"

#include <algorithm>

#include "core/utils/username_rules.h"
#include "features/games/domain/farkle_rules.h"
#include "l10n/localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Both sources go through sanitizeUsername with an empty fallback, so an empty result means there
// is no usable name and the next source is tried. A participant whose name sanitizes to nothing
// therefore still gets the name recorded in the game.
QString farklePlayerName(const QString& userId, const QString& nameInGame,
                         const QMap<QString, ChatParticipant>& participants, const AppLocalizations& l10n) {
    const auto it = participants.constFind(userId);
    if (it != participants.cend()) {
        const QString name = sanitizeUsername(it->username, QString());
        if (!name.isEmpty()) {
            return name;
        }
    }
    const QString own = sanitizeUsername(nameInGame, QString());
    return own.isEmpty() ? l10n.unknownUser() : own;
}

QString farkleTimeLeft(qint64 serverNowMs, const QDateTime& endsAt) {
    // Integer division drops the part second: 65,400 ms left gives 65 s and "1:05", and 900 ms
    // left already shows "0:00". The clamp keeps a passed deadline from producing negative minutes
    // or seconds.
    const qint64 s = std::max<qint64>(0, (endsAt.toMSecsSinceEpoch() - serverNowMs) / 1000);
    return QString::number(s / 60) + u':' + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

DiceThemeSpec farkleRollerTheme(const FarkleGame& game) {
    std::optional<DiceThemeSpec> snapshot;
    if (game.theme) {
        try {
            // The snapshot is set only when parsing succeeds, so after an exception it is still
            // empty and the lookup below works from the id alone. Letting the exception out would
            // stop the whole card from being built.
            snapshot = DiceThemeSpec::fromJson(*game.theme);
        } catch (...) {
            // An unreadable snapshot: the theme by its id.
        }
    }
    return resolveDiceTheme(game.themeId, snapshot);
}

namespace {

// Holds references only, so it must not outlive the arguments of the call that creates it. Pairs
// the name of a player with the "you" or "other" selector that the localized sentences take beside
// it.
struct Names {
    const FarkleGame& game;
    const std::optional<QString>& me;
    const QMap<QString, ChatParticipant>& participants;
    const AppLocalizations& l10n;

    QString nameOf(const QString& userId) const {
        // An id that is no longer among the players gives null here; the name then comes from the
        // participants or ends as the unknown user text.
        const FarklePlayer* p = game.playerOf(userId);
        return farklePlayerName(userId, p ? p->name : QString(), participants, l10n);
    }
    QString who(const QString& userId) const { return me && userId == *me ? u"you"_s : u"other"_s; }
};

std::optional<QString> pictureOf(const QMap<QString, ChatParticipant>& participants, const QString& id) {
    const auto it = participants.constFind(id);
    return it == participants.cend() ? std::nullopt : it->profilePicture;
}

}  // namespace

std::optional<QString> farkleLeaveBody(const FarkleGame& game, const std::optional<QString>& me,
                                       const QMap<QString, ChatParticipant>& participants,
                                       const AppLocalizations& l10n, const QLocale& locale) {
    const FarklePlayer* mine = game.playerOf(me);
    // Both checks are needed before the code below: the score is read through mine, and the loop
    // dereferences me.
    if (!me || !mine) {
        return std::nullopt;
    }
    const QString points = locale.toString(mine->score);
    QList<FarklePlayer> others;
    for (const FarklePlayer& p : game.players) {
        if (p.userId != *me) {
            others.append(p);
        }
    }
    // With exactly one opponent the text names that player; with none, or with two or more, the
    // general text is used.
    if (others.size() == 1) {
        return l10n.farkleLeaveGameBodyLast(
            points, farklePlayerName(others[0].userId, others[0].name, participants, l10n));
    }
    return l10n.farkleLeaveGameBody(points);
}

FarkleCardModel farkleCardModel(const FarkleCardInputs& in, const AppLocalizations& l10n,
                                const QLocale& locale) {
    using M = FarkleCardModel;
    M m;
    // The message must hold a game; callers check this first, because an empty optional is
    // dereferenced here without a test.
    const FarkleGame& g = *in.message.game;
    const Names names{g, in.me, in.participants, l10n};
    auto points = [&locale](qint64 n) { return locale.toString(n); };
    const bool myTurn = g.isTurnOf(in.me);
    const bool seated = g.isPlaying(in.me);
    const bool host = in.me && *in.me == g.startedBy;
    const bool full = g.players.size() >= g.seats;
    m.target = l10n.farkleFirstToScore(points(g.target));
    switch (g.status) {
        case FarkleStatus::lobby:
            m.body = M::Body::lobby;
            break;
        case FarkleStatus::cancelled:
            m.body = M::Body::cancelled;
            break;
        case FarkleStatus::turn:
            m.body = M::Body::turn;
            break;
        // Won and every status not listed above share this body; the result line further down
        // tells them apart.
        default:
            m.body = M::Body::finished;
    }

    if (m.body == M::Body::lobby) {
        m.lobbyLine = l10n.farkleStartedBy(names.who(g.startedBy), names.nameOf(g.startedBy)) + u' ' +
                      l10n.farkleSeatsTaken(g.players.size(), g.seats);
        for (const FarklePlayer& p : g.players) {
            m.seats.append({p.userId, farklePlayerName(p.userId, p.name, in.participants, l10n),
                            pictureOf(in.participants, p.userId)});
        }
        const bool two = g.players.size() >= 2;
        // The order of the branches matters: the starter is normally seated too and must get start
        // and cancel rather than leave. A viewer without an id is neither starter nor seated, so
        // the watching, full and open cases decide what is shown.
        if (host) {
            m.lobbyStatus = two ? l10n.farkleReadyToStart() : l10n.farkleWaitingForPlayers();
            m.lobbyButtons = {
                {u"farkle-start"_s, l10n.farkleStart(), M::Style::filled, two && !in.pending,
                 M::Action::begin},
                {u"farkle-cancel"_s, l10n.cancel(), M::Style::quiet, !in.pending, M::Action::cancel}};
        } else if (seated) {
            m.lobbyStatus = l10n.farkleWaitingForStarter(names.nameOf(g.startedBy));
            m.lobbyButtons = {
                {u"farkle-leave"_s, l10n.farkleLeave(), M::Style::text, !in.pending, M::Action::leave}};
        } else if (in.watching) {
            m.lobbyStatus = l10n.farkleWatching();
            if (!full) {
                m.lobbyButtons = {
                    {u"farkle-join"_s, l10n.farkleJoin(), M::Style::text, !in.pending, M::Action::join}};
            }
        } else if (full) {
            m.lobbyStatus = l10n.farkleRefusedFull();
        } else {
            // Watch stays enabled while a move is pending, unlike join, which waits for the
            // answer.
            m.lobbyButtons = {
                {u"farkle-join"_s, l10n.farkleJoin(), M::Style::filled, !in.pending, M::Action::join},
                {u"farkle-watch"_s, l10n.farkleWatch(), M::Style::quiet, true, M::Action::watch}};
        }
        return m;
    }

    // The result line of games that are over.
    if (g.status == FarkleStatus::cancelled) {
        m.result = M::Line{l10n.farkleCancelled(names.who(g.startedBy), names.nameOf(g.startedBy)),
                           M::Tone::muted, 800};
        return m;
    }
    if (g.status == FarkleStatus::won) {
        const QString winner = g.winner.value_or(QString());
        qint64 score = 0;
        // The winner may be missing from the player list; the total of the last event then stands
        // in, and 0 if that is absent too.
        if (const FarklePlayer* p = g.playerOf(winner)) {
            score = p->score;
        } else if (g.last && g.last->total) {
            score = *g.last->total;
        }
        m.result = M::Line{l10n.farkleWon(names.who(winner), names.nameOf(winner), points(score)),
                           M::Tone::warning, 800};
    } else if (g.status != FarkleStatus::turn) {
        m.result = M::Line{l10n.farkleEnded(), M::Tone::muted, 800};
    }

    // Scoreboard: seat order while the game runs, by score once it is over.
    const bool running = g.status == FarkleStatus::turn && g.turn >= 0 && g.turn < g.players.size();
    const QString holderId = running ? g.players[g.turn].userId : QString();
    QList<FarklePlayer> rows = g.players;
    if (!running) {
        // Sorts a copy, and stably, so equal scores keep their seat order: 500, 2000, 500 becomes
        // 2000, then the first 500, then the second.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const FarklePlayer& a, const FarklePlayer& b) { return a.score > b.score; });
    }
    for (const FarklePlayer& p : rows) {
        M::ScoreRow row;
        row.userId = p.userId;
        row.name = farklePlayerName(p.userId, p.name, in.participants, l10n);
        row.picture = pictureOf(in.participants, p.userId);
        row.holder = running && p.userId == holderId;
        row.winner = g.status == FarkleStatus::won && g.winner && *g.winner == p.userId;
        if (row.holder && g.turnEndsAt) {
            row.countdown = farkleTimeLeft(in.serverNowMs, *g.turnEndsAt);
        }
        row.score = points(p.score);
        // A score of 500 towards 2000 gives 0.25, and 2300 is capped at 1.0. A target of zero
        // gives 0 instead of a division by zero.
        row.progress = g.target > 0 ? std::min(1.0, double(p.score) / g.target) : 0.0;
        m.scoreboard.append(row);
    }
    if (!running) {
        return m;
    }

    // Kept row.
    m.nothingKept = g.kept.isEmpty() && g.turnPoints == 0;
    m.keptFaces = g.kept;
    m.keptPoints = points(g.turnPoints);
    m.turnLabel = g.kept.isEmpty() ? l10n.farkleThisTurn() : u"· "_s + l10n.farkleThisTurn();

    // Rolled dice.
    m.live = !g.dice.isEmpty();
    const bool lastFarkle = g.last && g.last->event == FarkleEvent::farkled;
    if (m.live) {
        m.rolled = g.dice;
    } else if (lastFarkle && !g.last->dice.isEmpty()) {
        m.rolled = g.last->dice;
    } else {
        // With no real dice to show, the six faces serve as a placeholder, and the loop below dims
        // them all.
        m.rolled = {1, 2, 3, 4, 5, 6};
    }
    m.rollerTheme = m.live || lastFarkle;
    m.tumble = in.throwClaimed && (m.live || lastFarkle);
    const QSet<int> keepable = myTurn && m.live ? farkleKeepable(m.rolled) : QSet<int>();
    for (int i = 0; i < int(m.rolled.size()); ++i) {
        // Dice that are not live are all dimmed. On my turn the live dice that cannot be kept are
        // dimmed as well, while a viewer who is not on turn sees every live die plain.
        if (!m.live || (myTurn && !keepable.contains(i))) {
            m.dimmed.insert(i);
        }
    }
    m.tappable = myTurn && m.live && !in.pending;
    if (m.live) {
        for (int i : in.selected) {
            // An index outside the current roll is dropped, since it would read past the faces
            // below. The set has no order, hence the sort afterwards.
            if (i >= 0 && i < m.rolled.size()) {
                m.keep.append(i);
            }
        }
        std::sort(m.keep.begin(), m.keep.end());
    }
    // Empty both when nothing is picked and when the picked faces do not score; the code below
    // tells the two apart by whether the keep list is empty.
    std::optional<qint64> pick;
    if (m.live && !m.keep.isEmpty()) {
        QList<int> faces;
        for (int i : m.keep) {
            faces.append(m.rolled[i]);
        }
        pick = farkleScore(faces);
    }

    // Hint: the first case that applies.
    const std::optional<FarkleLast>& last = g.last;
    const FarkleEvent event = last ? last->event : FarkleEvent::unknown;
    const QString actor = last ? last->userId : QString();
    std::optional<M::Line> eventLine;
    // The last event is told only while no dice are live; once the next roll is on the table, the
    // hint is about that roll.
    if (!m.live && last) {
        switch (event) {
            case FarkleEvent::banked:
                eventLine = M::Line{l10n.farkleHintBanked(names.who(actor), names.nameOf(actor),
                                                          points(last->points.value_or(0))),
                                    M::Tone::muted, 500};
                break;
            case FarkleEvent::farkled:
                eventLine =
                    last->points.value_or(0) >= 1
                        ? M::Line{l10n.farkleHintFarkled(names.who(actor), names.nameOf(actor),
                                                         points(*last->points)),
                                  M::Tone::error, 700}
                        : M::Line{l10n.farkleHintFarkledNothing(names.who(actor), names.nameOf(actor)),
                                  M::Tone::error, 700};
                break;
            case FarkleEvent::timedOut:
                eventLine = M::Line{l10n.farkleHintTimedOut(names.who(actor), names.nameOf(actor)),
                                    M::Tone::muted, 500};
                break;
            case FarkleEvent::left:
                eventLine =
                    M::Line{l10n.farkleHintLeft(names.who(actor), names.nameOf(actor)), M::Tone::muted, 500};
                break;
            default:
                break;
        }
    }
    if (myTurn && m.live && !m.keep.isEmpty() && !pick) {
        m.hint = {{l10n.farkleHintDontScore(), M::Tone::error, 500}};
    } else if (eventLine) {
        m.hint = {*eventLine};
        if (myTurn) {
            m.hint.append({l10n.farkleHintYourRoll(), M::Tone::ink, 600});
        }
    } else if (myTurn && !m.live) {
        m.hint = {{l10n.farkleHintYourRoll(), M::Tone::muted, 500}};
    } else if (myTurn) {
        m.hint = {{event == FarkleEvent::hotDice ? l10n.farkleHintHotDice() : l10n.farkleHintPick(),
                   M::Tone::muted, 500}};
    } else if (holderId.isEmpty()) {
        m.hint = {{QString(), M::Tone::muted, 500}};
    } else if (m.live && event == FarkleEvent::hotDice) {
        m.hint = {{l10n.farkleHintHotDice(), M::Tone::muted, 500}};
    } else {
        m.hint = {{l10n.farkleHintRolling(names.nameOf(holderId)), M::Tone::muted, 500}};
    }

    // Roll and bank, on my turn.
    m.controls = myTurn;
    if (myTurn) {
        // The bank button shows what would be banked now: 300 turn points with a pick worth 100
        // gives 400. With no pick the turn points alone can be banked, but a pick that does not
        // score disables the button even when turn points exist.
        const qint64 sum = g.turnPoints + pick.value_or(0);
        m.bank = {u"farkle-bank"_s, l10n.farkleBank(points(sum)), M::Style::quiet,
                  m.live && (m.keep.isEmpty() || pick) && sum > 0 && !in.pending, M::Action::bank};
        if (!m.live) {
            m.roll = {u"farkle-roll"_s, l10n.farkleRollSix(), M::Style::filled, !in.pending, M::Action::roll};
        } else if (!pick) {
            m.roll = {u"farkle-roll"_s, l10n.farklePickScoring(), M::Style::filled, false, M::Action::roll};
        } else {
            // Keeping two of six dice leaves four to roll; keeping all of them leaves zero, which
            // the next step turns into six.
            qint64 left = m.rolled.size() - m.keep.size();
            if (left == 0) {
                left = 6;  // hot dice: six fresh dice
            }
            m.roll = {u"farkle-roll"_s, l10n.farkleKeepAndRoll(points(*pick), left), M::Style::filled,
                      !in.pending, M::Action::roll};
        }
    }
    // Any seated player gets the leave link, on turn or not, and it is disabled while a move is
    // pending.
    if (seated) {
        m.leaveGame = M::Button{u"farkle-leave-game"_s, l10n.farkleLeaveGame(), M::Style::text, !in.pending,
                                M::Action::leaveGame};
    }
    return m;
}

}  // namespace zt
