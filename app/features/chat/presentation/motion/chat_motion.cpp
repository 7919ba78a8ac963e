/*
 * Decides which messages of a chat enter with motion and which typing rows show, and runs the
 * frame timer for both. `observe` compares each message list with what it has seen and records
 * entrances, and a message from someone who was typing takes over that typing row. Typing signals
 * create rows that end through a grace wait and then a leaving phase, each on a timer. Entrances
 * and typing rows count from creation until they are armed, which restarts their time. `frames_`
 * repeats only while something moves, so whatever adds motion must call `ensureTicking`.
 */
#include "features/chat/presentation/motion/chat_motion.h"

#include <algorithm>

#include "features/chat/presentation/motion/flight_registry.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

const QLatin1String kTempPrefix("temp_");
const QLatin1String kAiPrefix("ai:");
const QLatin1String kUserPrefix("user:");

bool isTemp(const QString& id) {
    return id.startsWith(kTempPrefix);
}

bool isSystem(const Message& m) {
    return m.messageType == MessageType::system;
}

// `MotionTime` counts a thousand units per millisecond, so 16 ms becomes 16000.
MotionTime ms(qint64 value) {
    return MotionTime{value * 1000};
}

}  // namespace

// Stays at 0 until armed, however long ago the entrance was made, so a row built late still starts
// from its first frame.
double Entrance::progressAt(MotionTime now) const {
    if (!armed) {
        return 0;
    }
    const double p =
        static_cast<double>((now - startedAt).count()) / static_cast<double>(curve.settle().count());
    return std::clamp(p, 0.0, 1.0);
}

// An entrance that is never armed ends after `kUnbuiltLifetime`; otherwise a message whose row is
// never built would keep the frame timer running.
bool Entrance::isDoneAt(MotionTime now) const {
    return now - startedAt >= (armed ? curve.settle() : kUnbuiltLifetime);
}

Entrance Entrance::armedAt(MotionTime now) const {
    Entrance e = *this;
    e.startedAt = now;
    e.armed = true;
    return e;
}

// Only the first call restarts the time, so it can be repeated. `typing()` sorts by `startedAt`,
// so arming can also move the row in that order.
void TypingPresence::arm(MotionTime now) {
    if (armed) {
        return;
    }
    armed = true;
    startedAt = now;
}

ChatMotion::ChatMotion(async::Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      startMs_(clock.monotonicMs()),
      flights_(std::make_unique<FlightRegistry>()),
      frames_(clock.createTimer([this] { tick(); })) {
    // Flights count as motion in `isMoving`, but they change outside this class, so their signal
    // has to wake the frame timer.
    connect(flights_.get(), &FlightRegistry::changed, this, [this] { ensureTicking(); });
}

ChatMotion::~ChatMotion() {
    dispose();
}

MotionTime ChatMotion::now() const {
    return ms(clock_.monotonicMs() - startMs_);
}

// `disposed_` is set first because `ensureTicking`, `stopTyping` and the typing setters test it;
// nothing can restart the frame timer during the rest of the teardown. The destructor calls this
// again after an explicit call, which then does nothing.
void ChatMotion::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    timers_.clear();
    // Nobody types in a chat that is gone: no typing row is left for a last paint during teardown.
    presences_.clear();
    frames_->cancel();
    flights_->dispose();
}

// ---- entrances ----

void ChatMotion::observe(const QList<Message>& messages, const QString& me) {
    // Temporary messages are left out, so `newest_` and the baseline rest on confirmed messages
    // alone.
    std::optional<QDateTime> newestHere;
    for (const Message& m : messages) {
        if (!isTemp(m.messageId) && (!newestHere || m.createdAt > *newestHere)) {
            newestHere = m.createdAt;
        }
    }
    auto tempsOf = [&messages] {
        std::vector<std::pair<QString, Message>> out;
        for (const Message& m : messages) {
            if (isTemp(m.messageId)) {
                out.emplace_back(m.messageId, m);
            }
        }
        return out;
    };

    // The first list is history: all of it is marked seen and nothing enters. With no confirmed
    // message the baseline is the epoch, so any later message dated after 1970 passes the baseline
    // test.
    if (!baseline_) {
        baseline_ = newestHere ? *newestHere : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        newest_ = newestHere;
        for (const Message& m : messages) {
            seen_.insert(m.messageId);
        }
        temps_ = tempsOf();
        return;
    }

    if (newestHere && (!newest_ || *newestHere > *newest_)) {
        newest_ = newestHere;
    }
    QSet<QString> here;
    for (const Message& m : messages) {
        here.insert(m.messageId);
    }
    // Temporary messages of the previous list that are gone from this one; each may have been
    // replaced by its confirmed message below.
    std::vector<std::pair<QString, Message>> vanished;
    for (const auto& temp : temps_) {
        if (!here.contains(temp.first)) {
            vanished.push_back(temp);
        }
    }

    // Within the loop the list can only shrink, through `takePresenceFor`, so comparing sizes is
    // enough to tell that a typing row was taken.
    const std::size_t presencesBefore = presences_.size();
    bool made = false;
    for (const Message& m : messages) {
        if (seen_.contains(m.messageId) || aliases_.contains(m.messageId)) {
            continue;
        }
        const bool mine = m.userId == me;
        // A confirmed message of mine is paired with the temporary one it replaces, by equal
        // content first. Erasing the match lets two identical texts pair with two different
        // temporaries. With the alias, `keyFor` goes on returning the old id, so an entrance
        // already running under `temp_1` continues instead of starting again.
        if (!isTemp(m.messageId) && !isSystem(m) && mine) {
            auto match = std::find_if(vanished.begin(), vanished.end(),
                                      [&](const auto& t) { return t.second.content == m.content; });
            // If the content differs but only one temporary vanished, that one is taken. With two
            // or more and no equal content the pairing would be ambiguous, so the message is
            // treated as new.
            if (match == vanished.end() && vanished.size() == 1) {
                match = vanished.begin();
            }
            if (match != vanished.end()) {
                aliases_.insert(m.messageId, match->first);
                vanished.erase(match);
                seen_.insert(m.messageId);
                continue;
            }
        }
        // Marked before the rule is asked, so a message is judged once: one that arrived while the
        // list was scrolled up does not enter later.
        seen_.insert(m.messageId);
        if (auto entrance = entranceRule(m, mine)) {
            entrances_.insert(m.messageId, *entrance);
            made = true;
        }
    }
    // Replaced only now, since `vanished` had to be worked out from the previous list.
    temps_ = tempsOf();

    if (made) {
        ensureTicking();
    }
    if (presences_.size() != presencesBefore) {
        Q_EMIT changed();
    }
}

// Needs `baseline_`, so it may run only after the first `observe`. The baseline test keeps older
// history, loaded later, from entering; the second test drops messages more than `kRecentMs`
// behind the newest.
bool ChatMotion::isRecent(const Message& m) const {
    if (!(m.createdAt > *baseline_)) {
        return false;
    }
    // Without any confirmed message seen yet nothing is older than the newest.
    return !newest_ || m.createdAt.msecsTo(*newest_) <= kRecentMs;
}

// Returns the entrance for a message seen for the first time, or nothing if it should just appear.
// It also has a side effect: a message from someone else can remove that sender's typing row, even
// when no entrance results.
std::optional<Entrance> ChatMotion::entranceRule(const Message& m, bool mine) {
    const MotionTime t = now();
    auto make = [t](EntranceKind kind, const SpringCurve& curve) {
        Entrance e;
        e.kind = kind;
        e.curve = curve;
        e.startedAt = t;
        return e;
    };
    if (isSystem(m)) {
        if (!still_ && isRecent(m) && atBottom_) {
            return make(EntranceKind::line, ChatSprings::line());
        }
        return std::nullopt;
    }
    // Without motion the typing row must still give way, or it would stand beside the message that
    // replaces it.
    if (still_) {
        if (!mine) {
            takePresenceFor(m);
        }
        return std::nullopt;
    }
    if (!isTemp(m.messageId) && !isRecent(m)) {
        return std::nullopt;
    }
    if (!mine) {
        // Taken before the `atBottom_` test, so the row goes even when the list is scrolled away
        // and the message does not animate.
        const PresencePtr presence = takePresenceFor(m);
        if (!atBottom_) {
            return std::nullopt;
        }
        if (!presence) {
            return make(EntranceKind::received, ChatSprings::received());
        }
        // The entrance begins from the row's last reported height and look, so the bubble
        // continues from what was on screen. The character look is dropped when the message
        // carries no character.
        Entrance e = make(EntranceKind::fromTyping, ChatSprings::fromTyping());
        e.fromHeight = presence->height;
        e.icMix = presence->icMix;
        e.asCharacter = m.characterId ? presence->asCharacter : 0;
        return e;
    }
    if (!atBottom_) {
        return std::nullopt;
    }
    Entrance e = make(EntranceKind::sent, ChatSprings::sent());
    e.flies = !m.diceRoll && !m.coinFlip;
    return e;
}

// Removes and returns the typing row that a message replaces. An AI message looks for its own
// character's row first, then falls back to the first AI row. A row in its grace wait still
// qualifies, which covers a stop signal arriving just before the message; a row already leaving
// does not, and finishes on its own.
ChatMotion::PresencePtr ChatMotion::takePresenceFor(const Message& m) {
    PresencePtr presence;
    if (m.userId == QLatin1String("ai")) {
        if (m.characterId) {
            presence = find(kAiPrefix + *m.characterId);
        }
        if (!presence) {
            const auto it = std::find_if(presences_.begin(), presences_.end(),
                                         [](const PresencePtr& p) { return p->isAi(); });
            if (it != presences_.end()) {
                presence = *it;
            }
        }
    } else {
        presence = find(kUserPrefix + m.userId);
    }
    if (!presence || presence->leftAt) {
        return nullptr;
    }
    removePresence(presence->key);
    dropTimer(presence->key);
    return presence;
}

// Rows should be keyed by this, not by the message id: a message confirmed from `temp_1` keeps the
// key `temp_1`.
QString ChatMotion::keyFor(const Message& message) const {
    return aliases_.value(message.messageId, message.messageId);
}

// Hides an entrance that is over but not yet erased by `tick`.
std::optional<Entrance> ChatMotion::entranceFor(const QString& key) const {
    const auto it = entrances_.constFind(key);
    if (it == entrances_.cend() || it->isDoneAt(now())) {
        return std::nullopt;
    }
    return *it;
}

// Starts the entrance's time. Further calls for an armed entrance change nothing, and one that
// expired before it was armed is erased instead of played late.
void ChatMotion::arm(const QString& key) {
    const auto it = entrances_.find(key);
    if (it == entrances_.end()) {
        return;
    }
    const MotionTime t = now();
    if (it->isDoneAt(t)) {
        entrances_.erase(it);
        return;
    }
    if (!it->armed) {
        *it = it->armedAt(t);
        ensureTicking();
    }
}

void ChatMotion::settle(const QString& key) {
    entrances_.remove(key);
}

// ---- typing ----

ChatMotion::PresencePtr ChatMotion::find(const QString& key) const {
    const auto it = std::find_if(presences_.begin(), presences_.end(),
                                 [&](const PresencePtr& p) { return p->key == key; });
    return it == presences_.end() ? nullptr : *it;
}

void ChatMotion::removePresence(const QString& key) {
    presences_.erase(std::remove_if(presences_.begin(), presences_.end(),
                                    [&](const PresencePtr& p) { return p->key == key; }),
                     presences_.end());
}

// A key has at most one timer, for either the grace wait or the leaving phase, so this cancels
// whichever is pending.
void ChatMotion::dropTimer(const QString& key) {
    timers_.erase(key);
}

void ChatMotion::setAiTyping(const QString& characterId, bool typing) {
    if (disposed_) {
        return;
    }
    const QString key = kAiPrefix + characterId;
    bool changedNow = false;
    if (typing) {
        changedNow = startTyping(key, QString(), characterId, std::nullopt, std::nullopt);
    } else if (const PresencePtr presence = find(key)) {
        changedNow = stopTyping(presence);
    }
    if (changedNow) {
        ensureTicking();
        Q_EMIT changed();
    }
}

// The map is the full set of people typing now: anyone with a row who is missing from it is
// stopped.
void ChatMotion::setPeopleTyping(const QMap<QString, QString>& typingUsers,
                                 const QMap<QString, QString>& speakingAs, const QString& me) {
    if (disposed_) {
        return;
    }
    bool changedNow = false;
    for (auto it = typingUsers.cbegin(); it != typingUsers.cend(); ++it) {
        if (it.key() == me) {
            continue;
        }
        const auto as = speakingAs.constFind(it.key());
        const std::optional<QString> asCharacter =
            as == speakingAs.cend() ? std::nullopt : std::optional<QString>(*as);
        // `|=` makes the call even when `changedNow` is already true; `||` would skip the
        // remaining people.
        changedNow |= startTyping(kUserPrefix + it.key(), it.value(), std::nullopt, it.key(), asCharacter);
    }
    const std::vector<PresencePtr> snapshot = presences_;
    for (const PresencePtr& presence : snapshot) {
        // AI rows have no `userId`, so this map never stops them.
        if (presence->userId && !typingUsers.contains(*presence->userId)) {
            changedNow |= stopTyping(presence);
        }
    }
    if (changedNow) {
        ensureTicking();
        Q_EMIT changed();
    }
}

// Returns true when listeners must be told. A missing or leaving row gets a new presence, a row in
// its grace wait is revived, and a row that simply goes on typing reports only a change of
// character.
bool ChatMotion::startTyping(const QString& key, const QString& name,
                             const std::optional<QString>& characterId, const std::optional<QString>& userId,
                             const std::optional<QString>& asCharacterId) {
    const PresencePtr existing = find(key);
    if (!existing || existing->leftAt) {
        dropTimer(key);
        auto presence = std::make_shared<TypingPresence>();
        presence->key = key;
        presence->displayName = name;
        presence->userId = userId;
        presence->characterId = characterId;
        presence->startedAt = now();
        presence->icMix = presence->isAi() ? 1.0 : 0.0;
        if (asCharacterId) {
            // Already typing as a character at the first signal: the character shows at once.
            presence->typingAs = asCharacterId;
            presence->shownCharacterId = asCharacterId;
            presence->stepBackTrack = MotionTrack::still(1);
            presence->popTrack = MotionTrack::still(1);
        }
        // A new object replaces the leaving one, so callbacks that still refer to the old one no
        // longer match it in `find`.
        if (existing) {
            *std::find(presences_.begin(), presences_.end(), existing) = presence;
        } else {
            presences_.push_back(presence);
        }
        return true;
    }
    if (!name.isEmpty()) {
        existing->displayName = name;
    }
    const bool changedAs = userId ? typeAs(*existing, asCharacterId) : false;
    if (!existing->stoppingSince) {
        return changedAs;
    }
    // Both steps are needed: `leave` does not look at `stoppingSince`, so a timer left running
    // would still end the row.
    existing->stoppingSince.reset();
    dropTimer(key);
    return true;
}

// Only starts the grace wait; the row stays as it is for `kStopGraceMs`, so a short gap between
// typing signals does not make it flicker. A repeated stop returns false and does not extend the
// wait.
bool ChatMotion::stopTyping(const PresencePtr& presence) {
    if (presence->stoppingSince || presence->leftAt || disposed_) {
        return false;
    }
    presence->stoppingSince = now();
    dropTimer(presence->key);
    // The weak pointer keeps the timer from holding a row that has been taken or replaced in the
    // meantime.
    auto timer = clock_.createTimer([this, weak = std::weak_ptr<TypingPresence>(presence)] {
        if (const PresencePtr p = weak.lock()) {
            leave(p);
        }
    });
    timer->startSingleShot(kStopGraceMs);
    timers_[presence->key] = std::move(timer);
    return true;
}

// Second stage of the ending: the row stays in the list with `leftAt` set for `kLeaveMs`, then it
// is removed. The check compares the object, not just the key, so a newer row under the same key
// is left alone.
void ChatMotion::leave(const PresencePtr& presence) {
    if (find(presence->key) != presence) {
        return;
    }
    presence->leftAt = now();
    const QString key = presence->key;
    // Replacing the map entry destroys the timer that is calling us, which the clock allows.
    auto timer = clock_.createTimer([this, key, weak = std::weak_ptr<TypingPresence>(presence)] {
        const PresencePtr p = weak.lock();
        if (!p || find(key) != p) {
            return;
        }
        removePresence(key);
        timers_.erase(key);
        Q_EMIT changed();
    });
    timer->startSingleShot(kLeaveMs);
    timers_[key] = std::move(timer);
    ensureTicking();
    Q_EMIT changed();
}

// Moves two tracks, `stepBackTrack` for the person and `popTrack` for the character, both towards
// 1 when typing as a character and towards 0 when not. Returns false if nothing changed.
bool ChatMotion::typeAs(TypingPresence& presence, const std::optional<QString>& characterId) {
    if (characterId == presence.typingAs) {
        return false;
    }
    const MotionTime t = now();
    const std::optional<QString> previous = presence.typingAs;
    presence.typingAs = characterId;
    if (still_) {
        if (characterId) {
            presence.shownCharacterId = characterId;
        }
        presence.stepBackTrack = MotionTrack::still(characterId ? 1 : 0);
        presence.popTrack = MotionTrack::still(characterId ? 1 : 0);
        return true;
    }
    // `shownCharacterId` is kept, so there is still a character to draw while it tucks away.
    if (!characterId) {
        // The character tucks away at once; the person comes back 40 ms later.
        presence.popTrack = presence.popTrack.toward(t, ChatSprings::tuck(), 0);
        presence.stepBackTrack = presence.stepBackTrack.toward(t, ChatSprings::stepBack(), 0, kTypeAsDelay);
        return true;
    }
    presence.shownCharacterId = characterId;
    presence.stepBackTrack = presence.stepBackTrack.toward(t, ChatSprings::stepBack(), 1);
    if (!previous) {
        // The person steps back first; the character pops up 40 ms later.
        presence.popTrack = presence.popTrack.toward(t, ChatSprings::characterPop(), 1, kTypeAsDelay);
    } else {
        // Another character: the new one pops from 40 % rather than continuing the old one's pop.
        presence.popTrack = MotionTrack{0.4, 1, t, ChatSprings::characterPop()};
    }
    return true;
}

// Returns copies, oldest first, with rows that are leaving included. The stable sort keeps rows
// with the same start time in list order, so they do not swap between calls.
QList<TypingPresence> ChatMotion::typing() const {
    QList<TypingPresence> out;
    out.reserve(static_cast<qsizetype>(presences_.size()));
    for (const PresencePtr& p : presences_) {
        out.append(*p);
    }
    std::stable_sort(out.begin(), out.end(), [](const TypingPresence& a, const TypingPresence& b) {
        return a.startedAt < b.startedAt;
    });
    return out;
}

std::optional<TypingPresence> ChatMotion::presence(const QString& key) const {
    if (const PresencePtr p = find(key)) {
        return *p;
    }
    return std::nullopt;
}

// Kept for `entranceRule`, which uses it as the height a replacing message grows from. It emits
// nothing.
void ChatMotion::reportTypingHeight(const QString& key, double height) {
    if (const PresencePtr p = find(key)) {
        p->height = height;
    }
}

void ChatMotion::armTyping(const QString& key) {
    if (const PresencePtr p = find(key)) {
        p->arm(now());
    }
}

// Records the look last drawn, which is handed to the entrance if a message takes this row.
void ChatMotion::noteTypingLook(const QString& key, double icMix, double asCharacter) {
    if (const PresencePtr p = find(key)) {
        p->icMix = icMix;
        p->asCharacter = asCharacter;
    }
}

// ---- frames ----

bool ChatMotion::isMoving() const {
    // A typing row counts as moving for as long as it exists, leaving phase included.
    if (!presences_.empty() || !flights_->isEmpty()) {
        return true;
    }
    const MotionTime t = now();
    return std::any_of(entrances_.cbegin(), entrances_.cend(),
                       [t](const Entrance& e) { return !e.isDoneAt(t); });
}

// Can be called after any change: it does nothing if the timer already runs, nothing moves or the
// chat is disposed.
void ChatMotion::ensureTicking() {
    if (!disposed_ && !frames_->isActive() && isMoving()) {
        frames_->startRepeating(kFrameMs);
    }
}

// Finished entrances are erased before `frame` is emitted, and the timer stops only after it, so
// listeners get one last frame in which the ended entrance is gone.
void ChatMotion::tick() {
    const MotionTime t = now();
    for (auto it = entrances_.begin(); it != entrances_.end();) {
        it = it->isDoneAt(t) ? entrances_.erase(it) : std::next(it);
    }
    Q_EMIT frame();
    if (!isMoving()) {
        frames_->cancel();
    }
}

}  // namespace zt
