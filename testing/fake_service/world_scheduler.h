#pragma once
// The seeded world's people, moving while a client is open. zt_fake_service runs one unless --quiet;
// tests make one only when they want the world to move, on a FakeClock.
//
// - Answers: when someone who is not one of the seeded people writes in a chat that seed/activity.json
//   lists under "answers", one of that chat's people shows typing after `typingAfterMs` and answers
//   with one of its lines after `answerAfterMs` (a "typingIndicator" with is_typing true, later one
//   with false, then "newMessage"). A chat that names an "ai_character" is answered by that character
//   every other time, through the AI stream.
// - The AI stream: "aiRespond" and "aiEvaluateTurn" of the socket (answered also while the scheduler is
//   off), and the AI answers above: "aiTyping" on, the line as "aiChunk" frames word by word every
//   `aiWordMs` to the asking connection, "aiDone", then the line as the character's "newMessage" (user
//   "ai"), "aiTyping" off and "aiResponseComplete".
// - Now and then: every `ambientEveryMs` one of the "ambient" lines arrives in its chat (unread
//   counts, notifications and the tray badge change), with whatever else the line carries (a
//   "dice_roll", "coin_flip", "safety_warning" or "message_type"), so open chats see live rolls,
//   flips and warnings arrive.
// - Typing without answering: every `typingEveryMs`, in each chat listed under "typing", the next of
//   its people types for its "for_ms" and stops ("typingIndicator" on, later off), so an open chat
//   shows typing rows come and go.
//
// Frames go to the connections that joined the chat and to every connection of the chat's active
// members (ChatsState).
// Timers come from the clock given; messages take the ServiceClock's time and are kept in
// MessagesState like any other.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt::fake {

class FakeService;

class WorldScheduler : public QObject {
    Q_OBJECT
public:
    // Reads seed/activity.json (and the seeded people) from `seedFolder`; starts switched off.
    WorldScheduler(FakeService& service, async::Clock& clock, const QString& seedFolder);
    ~WorldScheduler() override;

    // Answers and the ambient lines run only while active.
    void setActive(bool active);
    bool isActive() const { return active_; }

    qint64 typingAfterMs = 1500;
    qint64 answerAfterMs = 4000;
    qint64 aiWordMs = 120;
    qint64 ambientEveryMs = 75'000;
    qint64 typingEveryMs = 20'000;

private:
    struct Answers {
        QStringList people;
        QStringList lines;
        QString aiCharacter;
        int next = 0;
    };

    void onNewMessage(const QJsonObject& message);
    void answer(const QString& chatId, bool byAi);
    void streamAi(const QString& chatId, const QString& characterId, std::optional<int> asker);
    void ambient();
    void typeAround();
    void sendTyping(const QString& chatId, const QString& userId, bool on);
    // Stores a message of `userId` in the chat and sends it to the chat's connections.
    QJsonObject post(const QString& chatId, const QString& userId, const QString& content,
                     const QJsonObject& extra = {});
    QList<int> connectionsOf(const QString& chatId) const;
    QString usernameOf(const QString& userId) const;
    // The extra fields of a person's line: their character of the chat, else a narration.
    QJsonObject voiceOf(const QString& chatId, const QString& userId) const;
    void after(qint64 ms, std::function<void()> work);

    FakeService& service_;
    async::Clock& clock_;
    bool active_ = false;
    QHash<QString, Answers> answers_;
    QStringList seededPeople_;
    QStringList aiLines_;
    int nextAiLine_ = 0;
    QJsonArray ambientLines_;
    int nextAmbient_ = 0;
    std::unique_ptr<async::Timer> ambientTimer_;
    struct TypingPlan {
        QString chatId;
        QStringList people;
        qint64 forMs = 5000;
        int next = 0;
    };
    QList<TypingPlan> typingPlans_;
    std::unique_ptr<async::Timer> typingTimer_;
    std::vector<std::unique_ptr<async::Timer>> pending_;
    int answersGiven_ = 0;
};

}  // namespace zt::fake
