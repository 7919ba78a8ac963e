#pragma once
// A storm of socket events in a busy world: many people writing, editing, typing, reacting and marking
// read across many chats of one account at once, spread evenly over a stretch of time. Tests and the
// storm benchmark drive it in-process; zt_fake_service drives it through its control route
// POST base::chat + "/_world/storm" (body: the plan's fields by their wire names below).
//
//     Storm storm(service, StormPlan{.reader = userId, .openChatId = open, .events = 2000});
//     storm.start();
//     spinUntil([&] { return storm.isDone(); });
//
// Every event is kept as the service keeps it before it is sent, in the forms the service sends:
// - "newMessage" {message} of one of the storm's people, kept in MessagesState (and known to the edit
//   and react actions);
// - "messageEdited" {chatId, messageId, content, updatedAt (ms)} of one of its messages, whose kept
//   content, "edited" and "updated_at" change;
// - "typingIndicator" {chatId, userId, username, isTyping} (nothing kept);
// - "messageReactions" {chatId, messageId, allReactions} of one of its messages, kept on the message
//   ("all_reactions") and among the chat's reaction changes;
// - "readUpTo" {chatId, userId, timestamp (ms), readAt (ms)} of one of its people, kept among the
//   chat's read receipts.
// An edit, reaction or read mark in a chat that has no message yet is a new message instead. Frames go
// to the connections that joined the chat and to every connection of the chat's active members.
//
// The chats: `chatCount` of the reader's group chats, the most recently updated first (channels and
// threads included as the list holds them), the open chat among them; the open chat takes `openShare` of the
// events, the others share the rest at random (`seed`).

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <random>

namespace zt::fake {

class FakeService;

struct StormPlan {
    QString reader;           // "reader": the account whose chats storm
    QString openChatId;       // "open_chat_id": the chat the reader has open (empty: none)
    int events = 10'000;      // "events"
    int durationMs = 10'000;  // "duration_ms"
    int chatCount = 200;      // "chats"
    double openShare = 0.05;  // "open_share": of the events, in the open chat
    quint32 seed = 1;         // "seed"

    // The plan of a control request's body over `defaults`; false with `error` for a field that is
    // out of range.
    static bool fromJson(const QJsonObject& json, StormPlan& plan, QString* error);
};

class Storm : public QObject {
    Q_OBJECT
public:
    // How many events of each kind were sent.
    struct Counts {
        int messages = 0;
        int edits = 0;
        int typing = 0;
        int reactions = 0;
        int reads = 0;
        int total() const { return messages + edits + typing + reactions + reads; }
    };

    Storm(FakeService& service, StormPlan plan, QObject* parent = nullptr);

    // Picks the chats and begins; a second call does nothing.
    void start();
    bool isDone() const { return done_; }
    const Counts& counts() const { return counts_; }
    const QStringList& chatIds() const { return chats_; }
    // The people who write in the storm (user ids).
    static QStringList people();

    // What the service holds of each storm chat for the reader's list, by chat id: "message_count",
    // "last_message_at" (epoch seconds of its newest message, 0: none), "updated_at" (the chat row's)
    // and "unread" (a message of somebody else newer than the reader's read receipt; never for the
    // open chat, which is read).
    QJsonObject summary() const;
    // The control route's answer: "reader", "done", "ended_at_ms" (epoch ms of the last event, 0
    // before), "sent", the counts by kind, "chats" (ids, the open chat first) and "summary". Before
    // any storm GET answers only "reader" (the demo account).
    QJsonObject status() const;

Q_SIGNALS:
    void finished();

private:
    void tick();
    void sendOne();
    void postMessage(const QString& chatId);
    void edit(const QString& chatId);
    void typing(const QString& chatId);
    void react(const QString& chatId);
    void readMark(const QString& chatId);
    QJsonObject* randomMessageOf(const QString& chatId);
    const QString& somebody();
    void toChat(const QString& chatId, const QJsonObject& frame);

    FakeService& service_;
    StormPlan plan_;
    QStringList chats_;
    QList<int> readerConnections_;  // taken again at every tick
    std::mt19937 random_;
    QTimer ticker_;
    QElapsedTimer elapsed_;
    Counts counts_;
    int sent_ = 0;
    qint64 endedAtMs_ = 0;
    int nextMessage_ = 1;
    bool started_ = false;
    bool done_ = false;
};

}  // namespace zt::fake
