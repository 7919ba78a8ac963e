#pragma once
// The motion bookkeeping of one open chat: which new messages enter with which movement, who is typing at
// the foot of the list, and which sent messages are in flight. One per chat screen.
//
//     ChatMotion motion(clock);                              // its own monotonic clock starts now
//     motion.observe(state.messages, me);                    // every batch, before its rows are built
//     motion.setPeopleTyping(typing.typingUsers, typing.speakingAs, me);
//     motion.setAiTyping(characterId, true);
//     connect(&motion, &ChatMotion::frame, list, repaintWhatMoves);
//
// Every time is read from one monotonic clock (microseconds since the motion was made, `now()`), and every
// look is a pure function of that time, so a row laid out or painted at any moment shows the right frame.
// The motion ticks (`frame`, about every 16 ms on the injected clock) only while something moves: an
// entrance still to play, a typing row shown (its dots bounce), or a flight. Nothing else animates per row.
//
// Entrances: the first batch (the history shown on opening) and older pages never enter; a confirmed
// message enters only when it is at most 30 s older than the newest message seen; while the reader is
// scrolled up nothing enters. An own confirmed message takes over the row key and entrance of the temporary
// message it replaces (same content, or the single temporary message that vanished). An entrance starts
// when its row first shows it (`arm`); one whose row is never shown is forgotten 1.5 s after it was made.
//
// Typing: a person who stops keeps their row for a grace of 1.6 s (typing again within it changes nothing
// visible), then the row fades for 240 ms and goes. The current user's own typing is never shown. A message
// of the typist takes their row over at once (its entrance grows out of the row).
//
// `changed` is the listeners' notification (typing rows came, went or changed); the bool-returning typing
// steps never notify, their callers notify once. Timers are the injected clock's and die with the motion.
// UI thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/chat/domain/message.h"
#include "features/chat/presentation/motion/spring_curve.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class FlightRegistry;

// In this order.
enum class EntranceKind { sent, received, fromTyping, line };

struct Entrance {
    static constexpr MotionTime kUnbuiltLifetime{1'500'000};

    EntranceKind kind = EntranceKind::received;
    MotionTime startedAt{0};
    SpringCurve curve = ChatSprings::received();
    bool armed = false;
    bool flies = false;                // a sent bubble that flies in from the composer
    std::optional<double> fromHeight;  // fromTyping: the height of the typing row it replaces
    double icMix = 0;                  // fromTyping: the typing bubble's in-character colour mix
    double asCharacter = 0;            // fromTyping with a character: how far the typist stood behind it

    // 0 while unarmed, else the elapsed fraction of the settle duration, within 0..1.
    double progressAt(MotionTime now) const;
    double valueAt(MotionTime now) const { return curve.transform(progressAt(now)); }
    // Armed: the settle duration has passed; unarmed: 1.5 s have passed since it was made.
    bool isDoneAt(MotionTime now) const;
    Entrance armedAt(MotionTime now) const;

    bool operator==(const Entrance&) const = default;
};

struct TypingPresence {
    QString key;  // "user:" + user id or "ai:" + character id
    std::optional<QString> userId;
    std::optional<QString> characterId;
    QString displayName;  // empty for an AI character
    std::optional<QString> typingAs;
    std::optional<QString> shownCharacterId;  // kept after typingAs clears, while its avatar tucks away
    MotionTrack stepBackTrack = MotionTrack::still(0);
    MotionTrack popTrack = MotionTrack::still(0);
    double icMix = 0;
    double asCharacter = 0;
    MotionTime startedAt{0};
    bool armed = false;
    std::optional<MotionTime> stoppingSince;
    std::optional<MotionTime> leftAt;
    std::optional<double> height;

    bool isAi() const { return key.startsWith(QLatin1String("ai:")); }
    // The first call marks the presence shown and restarts its time there; later calls do nothing.
    void arm(MotionTime now);
    bool isTypingAsMovingAt(MotionTime now) const {
        return stepBackTrack.isMovingAt(now) || popTrack.isMovingAt(now);
    }

    bool operator==(const TypingPresence&) const = default;
};

class ChatMotion : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kFrameMs = 16;
    static constexpr qint64 kStopGraceMs = 1600;
    static constexpr qint64 kLeaveMs = 240;
    static constexpr qint64 kRecentMs = 30'000;
    static constexpr MotionTime kTypeAsDelay{40'000};

    explicit ChatMotion(async::Clock& clock, QObject* parent = nullptr);
    ~ChatMotion() override;

    MotionTime now() const;
    // The motion time of a reading of the same clock's monotonicMs() (a painted list's nowMs).
    MotionTime timeAt(qint64 monotonicMs) const { return MotionTime{(monotonicMs - startMs_) * 1000}; }

    bool atBottom() const { return atBottom_; }
    void setAtBottom(bool atBottom) { atBottom_ = atBottom; }
    bool still() const { return still_; }
    void setStill(bool still) { still_ = still; }

    // The visible messages, oldest first, whenever the list's state shows them.
    void observe(const QList<Message>& messages, const QString& me);
    // The alias of the message's id when it replaced a temporary message, else its id.
    QString keyFor(const Message& message) const;

    // The entrance still to play for `key` (none once it is done).
    std::optional<Entrance> entranceFor(const QString& key) const;
    // The row of `key` shows its entrance from now on (nothing for an armed or missing entrance).
    void arm(const QString& key);
    void settle(const QString& key);

    void setAiTyping(const QString& characterId, bool typing);
    void setPeopleTyping(const QMap<QString, QString>& typingUsers, const QMap<QString, QString>& speakingAs,
                         const QString& me);
    // Every presence, earliest start first.
    QList<TypingPresence> typing() const;
    std::optional<TypingPresence> presence(const QString& key) const;
    // Written by the typing row after laying out the presence's row; none of them notifies.
    void reportTypingHeight(const QString& key, double height);
    void armTyping(const QString& key);
    void noteTypingLook(const QString& key, double icMix, double asCharacter);

    FlightRegistry& flights() { return *flights_; }
    const FlightRegistry& flights() const { return *flights_; }

    // Something still moves: frames keep coming.
    bool isMoving() const;

    // Cancels every timer, forgets who was typing and stops the frames; the motion stays readable but
    // no longer changes by itself.
    void dispose();

Q_SIGNALS:
    void changed();
    void frame();

private:
    using PresencePtr = std::shared_ptr<TypingPresence>;

    std::optional<Entrance> entranceRule(const Message& m, bool mine);
    PresencePtr takePresenceFor(const Message& m);
    bool startTyping(const QString& key, const QString& name, const std::optional<QString>& characterId,
                     const std::optional<QString>& userId, const std::optional<QString>& asCharacterId);
    bool stopTyping(const PresencePtr& presence);
    void leave(const PresencePtr& presence);
    bool typeAs(TypingPresence& presence, const std::optional<QString>& characterId);
    PresencePtr find(const QString& key) const;
    void removePresence(const QString& key);
    void dropTimer(const QString& key);
    bool isRecent(const Message& m) const;
    void ensureTicking();
    void tick();

    async::Clock& clock_;
    qint64 startMs_;
    bool atBottom_ = true;
    bool still_ = false;
    bool disposed_ = false;
    std::optional<QDateTime> baseline_;
    std::optional<QDateTime> newest_;
    QSet<QString> seen_;
    QHash<QString, Entrance> entrances_;
    QHash<QString, QString> aliases_;
    std::vector<std::pair<QString, Message>> temps_;  // in list order
    std::vector<PresencePtr> presences_;              // in insertion order
    std::map<QString, std::unique_ptr<async::Timer>> timers_;
    std::unique_ptr<FlightRegistry> flights_;
    std::unique_ptr<async::Timer> frames_;
};

}  // namespace zt
