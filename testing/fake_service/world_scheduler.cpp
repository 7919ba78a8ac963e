/*
 * Gives the seeded world some life: people type, post lines and answer, and AI characters stream
 * replies, following the plan in activity.json. Work starts from three places: a new message from
 * a user who is not seeded, the socket actions "aiRespond" and "aiEvaluateTurn", and two repeating
 * timers for ambient lines and typing. Delayed steps go through after() on the given clock, and
 * finished lines end in post(), which stores the message and sends it to the sockets connectionsOf
 * finds. setActive switches the timers and the answers to messages, while the two socket actions
 * work regardless of it.
 */
#include "testing/fake_service/world_scheduler.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <set>

#include "libs/async/clock.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// A value that is not an array gives an empty list, so a key missing from the plan means "none".
QStringList texts(const QJsonValue& list) {
    QStringList out;
    for (const QJsonValue& v : list.toArray()) {
        out.append(v.toString());
    }
    return out;
}

}  // namespace

// The timers are created here but stay idle until setActive(true). The demo account should be
// seeded before this runs, because its user id is read below.
WorldScheduler::WorldScheduler(FakeService& service, async::Clock& clock, const QString& seedFolder)
    : QObject(&service),
      service_(service),
      clock_(clock),
      ambientTimer_(clock.createTimer([this] { ambient(); })),
      typingTimer_(clock.createTimer([this] { typeAround(); })) {
    QFile file(QDir(seedFolder).filePath(u"activity.json"_s));
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a warning: reading then yields nothing, the plan is empty, and the scheduler exists
        // without answers, ambient lines or typing.
        qCWarning(lcFakeService).noquote() << "no activity plan:" << file.fileName() << file.errorString();
    }
    const QJsonObject plan = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject answers = plan.value("answers"_L1).toObject();
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        // The last value is the chat's turn counter, which decides who answers next and with which
        // line.
        answers_.insert(it.key(), {texts(entry.value("people"_L1)), texts(entry.value("lines"_L1)),
                                   entry.value("ai_character"_L1).toString(), 0});
    }
    aiLines_ = texts(plan.value("ai_lines"_L1));
    ambientLines_ = plan.value("ambient"_L1).toArray();
    const QJsonObject typing = plan.value("typing"_L1).toObject();
    for (auto it = typing.constBegin(); it != typing.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        TypingPlan chatPlan{it.key(), texts(entry.value("people"_L1)), 5000, 0};
        chatPlan.forMs = qint64(entry.value("for_ms"_L1).toDouble(5000));
        // A plan without people is dropped, because typeAround takes a remainder by their number
        // and would divide by zero.
        if (!chatPlan.people.isEmpty()) {
            typingPlans_.append(chatPlan);
        }
    }

    // Only the people's ids are used from this reading, so the time passed in can be 0.
    const SeedFixtures seed = readSeed(seedFolder, service.state<DemoAccount>().userId, 0);
    for (const QJsonValue& person : seed.people) {
        seededPeople_.append(person.toObject().value("user_id"_L1).toString());
    }
    // Messages of seeded people get no answer. The demo account is used by a real person, so it
    // must not count as one of them.
    seededPeople_.removeAll(service.state<DemoAccount>().userId);

    // The listener and the two actions are held by the service and are not taken back here. The
    // guarded pointer turns null once the scheduler is destroyed, which makes later calls do
    // nothing.
    const QPointer<WorldScheduler> self(this);
    service.state<MessagesState>().newMessageListeners.push_back([self](const QJsonObject& message) {
        if (self) {
            self->onNewMessage(message);
        }
    });
    service.sockets().onAction(u"aiRespond"_s, [self](int clientId, const QJsonObject& frame) {
        if (self) {
            self->streamAi(frame.value("chat_id"_L1).toString(), frame.value("character_id"_L1).toString(),
                           clientId);
        }
    });
    service.sockets().onAction(u"aiEvaluateTurn"_s, [self](int clientId, const QJsonObject& frame) {
        if (!self) {
            return;
        }
        const QString chatId = frame.value("chat_id"_L1).toString();
        // The frame names no character, so the chat's plan supplies it. A chat without a plan
        // yields an empty name and ends in the "aiError" below, sent to the asking socket alone.
        const QString character = self->answers_.value(chatId).aiCharacter;
        if (character.isEmpty()) {
            self->service_.sockets().sendJson(
                clientId, {{"action"_L1, u"aiError"_s}, {"error"_L1, u"No AI character in this chat"_s}});
            return;
        }
        self->streamAi(chatId, character, clientId);
    });
}

WorldScheduler::~WorldScheduler() = default;

// Switching off stops the repeating timers only. One-shot steps already waiting in pending_ still
// run, so a person shown as typing is still cleared and an answer already begun is still posted.
void WorldScheduler::setActive(bool active) {
    active_ = active;
    if (active && !ambientLines_.isEmpty()) {
        ambientTimer_->startRepeating(ambientEveryMs);
    } else {
        ambientTimer_->cancel();
    }
    if (active && !typingPlans_.isEmpty()) {
        typingTimer_->startRepeating(typingEveryMs);
    } else {
        typingTimer_->cancel();
    }
}

// Sockets are looked up at each call, so the "off" frame goes to whoever is connected by then,
// which may differ from those that got the "on".
void WorldScheduler::sendTyping(const QString& chatId, const QString& userId, bool on) {
    const QJsonObject frame{{"action"_L1, u"typingIndicator"_s},
                            {"chatId"_L1, chatId},
                            {"userId"_L1, userId},
                            {"username"_L1, usernameOf(userId)},
                            {"isTyping"_L1, on}};
    for (int id : connectionsOf(chatId)) {
        service_.sockets().sendJson(id, frame);
    }
}

void WorldScheduler::typeAround() {
    for (TypingPlan& plan : typingPlans_) {
        // Takes the people in turn: with two of them, successive rounds pick 0, 1, 0, 1.
        const QString person = plan.people.at(plan.next++ % plan.people.size());
        const QString chatId = plan.chatId;
        sendTyping(chatId, person, true);
        // The ids are captured by value, as this runs long after the loop's variables are gone.
        after(plan.forMs, [this, chatId, person] { sendTyping(chatId, person, false); });
    }
}

// Runs the work once after the delay. The timer is owned by pending_, and finished ones are swept
// out at the next call, so the list does not grow with each delay.
void WorldScheduler::after(qint64 ms, std::function<void()> work) {
    // Sweeping has to come before the new timer is added: one that is not started yet would count
    // as inactive and be removed with the rest.
    std::erase_if(pending_, [](const std::unique_ptr<async::Timer>& t) { return !t->isActive(); });
    pending_.push_back(clock_.createTimer(std::move(work)));
    pending_.back()->startSingleShot(ms);
}

void WorldScheduler::onNewMessage(const QJsonObject& message) {
    const QString userId = message.value("user_id"_L1).toString();
    const QString chatId = message.value("chat_id"_L1).toString();
    // The test for a plan also guards the lookup below, since operator[] would add an empty entry
    // for an unknown chat.
    if (!active_ || userId == "ai"_L1 || seededPeople_.contains(userId) || !answers_.contains(chatId)) {
        return;
    }
    Answers& plan = answers_[chatId];
    // Where the chat has an AI character and there are AI lines, turns alternate: 0 is a person's,
    // 1 the AI's, 2 a person's again. Otherwise each turn is a person's.
    const bool byAi = !plan.aiCharacter.isEmpty() && !aiLines_.isEmpty() && plan.next % 2 == 1;
    answer(chatId, byAi);
}

void WorldScheduler::answer(const QString& chatId, bool byAi) {
    Answers& plan = answers_[chatId];
    // Counted before it is known whether anyone can speak, so a chat without people still moves on
    // to its AI's turn at the next message.
    const int turn = plan.next++;
    if (byAi) {
        const QString character = plan.aiCharacter;
        // No asker is given, so the words stream to the whole chat.
        after(typingAfterMs, [this, chatId, character] { streamAi(chatId, character, std::nullopt); });
        return;
    }
    if (plan.people.isEmpty() || plan.lines.isEmpty()) {
        return;
    }
    const QString person = plan.people.at(turn % plan.people.size());
    const QString line = plan.lines.at(turn % plan.lines.size());
    const auto typing = [this, chatId, person](bool on) { sendTyping(chatId, person, on); };
    // Both delays count from now, so typingAfterMs has to be the shorter one for the typing to
    // show before the answer arrives.
    after(typingAfterMs, [typing] { typing(true); });
    after(answerAfterMs, [this, typing, chatId, person, line] {
        typing(false);
        // The voice is looked up when the line is posted, so a character the person gained during
        // the delay is used.
        post(chatId, person, line, voiceOf(chatId, person));
    });
}

void WorldScheduler::streamAi(const QString& chatId, const QString& characterId, std::optional<int> asker) {
    if (aiLines_.isEmpty()) {
        return;
    }
    // One counter serves all chats, so consecutive replies differ even when they go to different
    // chats, as long as there is more than one line.
    const QString line = aiLines_.at(nextAiLine_++ % aiLines_.size());
    const QStringList words = line.split(u' ');
    // The sockets are looked up again for each frame, so one that connects in the middle of a
    // reply gets the rest of it.
    const auto toChat = [this, chatId](const QJsonObject& frame) {
        for (int id : connectionsOf(chatId)) {
            service_.sockets().sendJson(id, frame);
        }
    };
    // The stream goes to whoever asked; an answer nobody asked for streams to the whole chat.
    const auto toAsker = [this, asker, toChat](const QJsonObject& frame) {
        if (asker) {
            service_.sockets().sendJson(*asker, frame);
        } else {
            toChat(frame);
        }
    };
    const auto aiTyping = [chatId, characterId](bool on) {
        return QJsonObject{{"action"_L1, u"aiTyping"_s},
                           {"chatId"_L1, chatId},
                           {"characterId"_L1, characterId},
                           {"isTyping"_L1, on}};
    };
    toChat(aiTyping(true));
    for (int i = 0; i < words.size(); ++i) {
        // Each word but the first brings its leading space, so the chunks joined in order give the
        // exact line: "How are you" is sent as "How", " are", " you".
        const QString piece = (i == 0 ? QString() : u" "_s) + words.at(i);
        // The whole reply is scheduled at once: three words go out after 1, 2 and 3 times
        // aiWordMs, and the closing step after 4 times.
        after(aiWordMs * (i + 1), [toAsker, piece] {
            toAsker({{"action"_L1, u"aiChunk"_s}, {"text"_L1, piece}, {"provider"_L1, u"local"_s}});
        });
    }
    // The extra step keeps the end behind the last word. The asker first learns that the stream is
    // done, then the chat gets the stored message, and only then does the typing stop and the
    // completion follow.
    after(aiWordMs * (words.size() + 1), [this, toAsker, toChat, aiTyping, chatId, characterId, line] {
        toAsker({{"action"_L1, u"aiDone"_s}});
        post(chatId, u"ai"_s, line, {{"character_id"_L1, characterId}});
        toChat(aiTyping(false));
        toChat({{"action"_L1, u"aiResponseComplete"_s}, {"chatId"_L1, chatId}, {"creditsUsed"_L1, 1}});
    });
}

void WorldScheduler::ambient() {
    // The timer runs only while active; the test on the lines also keeps the remainder below from
    // dividing by zero.
    if (!active_ || ambientLines_.isEmpty()) {
        return;
    }
    const QJsonObject line = ambientLines_.at(nextAmbient_++ % ambientLines_.size()).toObject();
    const QString chatId = line.value("chat_id"_L1).toString();
    const QString userId = line.value("user_id"_L1).toString();
    // What else the line carries (a roll, a flip, a safety warning, its type) arrives with it.
    QJsonObject extra = voiceOf(chatId, userId);
    // The line's own values replace those of the voice, so a "message_type" in the plan wins over
    // "narrator". The three keys left out are handed to post as arguments.
    for (auto it = line.constBegin(); it != line.constEnd(); ++it) {
        if (it.key() != "chat_id"_L1 && it.key() != "user_id"_L1 && it.key() != "content"_L1) {
            extra.insert(it.key(), it.value());
        }
    }
    post(chatId, userId, line.value("content"_L1).toString(), extra);
}

// Does not call the new-message listeners itself, so a line posted here does not set off another
// answer through onNewMessage.
QJsonObject WorldScheduler::post(const QString& chatId, const QString& userId, const QString& content,
                                 const QJsonObject& extra) {
    MessagesState& messages = service_.state<MessagesState>();
    // The number comes from the counter in MessagesState, which moves on with each message, so ids
    // made here do not repeat.
    QJsonObject message{{"message_id"_L1, u"msg_%1"_s.arg(messages.nextId++)},
                        {"chat_id"_L1, chatId},
                        {"user_id"_L1, userId},
                        {"content"_L1, content},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, service_.state<ServiceClock>().nowSeconds()},
                        {"username"_L1, usernameOf(userId)},
                        {"attachments"_L1, QJsonArray()}};
    // Applied after the defaults, which lets the extra values replace them, such as "ic" by
    // "narrator".
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        message.insert(it.key(), it.value());
    }
    // Stored before the frames go out, so a client that fetches the chat on receiving one finds
    // the message there.
    messages.chats[chatId].append(message);
    service_.state<RealtimeState>().messages.insert(message.value("message_id"_L1).toString());
    const QJsonObject frame{{"action"_L1, u"newMessage"_s}, {"message"_L1, message}};
    for (int id : connectionsOf(chatId)) {
        service_.sockets().sendJson(id, frame);
    }
    service_.stateChanged();
    return message;
}

// Joins two groups: sockets that joined the chat, and connected sockets whose user is an active
// participant. The set keeps a socket in both groups from getting each frame twice.
QList<int> WorldScheduler::connectionsOf(const QString& chatId) const {
    std::set<int> ids;
    const auto& joined = service_.state<RealtimeState>().members;
    if (const auto it = joined.find(chatId); it != joined.end()) {
        ids.insert(it->second.begin(), it->second.end());
    }
    QStringList members;
    const auto& chats = service_.state<ChatsState>().chats;
    if (const auto it = chats.find(chatId); it != chats.end()) {
        for (const QJsonValue& p : it->second.value("participants"_L1).toArray()) {
            // A participant without the field counts as active; only an explicit false leaves one
            // out.
            if (p.toObject().value("is_active"_L1).toBool(true)) {
                members.append(p.toObject().value("user_id"_L1).toString());
            }
        }
    }
    // The log also holds refused and closed connections, hence the first two tests. The user is
    // known from the token in the address the socket connected with.
    for (const SocketConnect& c : service_.log().socketConnects()) {
        if (c.refusedStatus == 0 && service_.sockets().isConnected(c.clientId) &&
            members.contains(userOfToken(c.queryValue(u"token"_s)))) {
            ids.insert(c.clientId);
        }
    }
    return QList<int>(ids.begin(), ids.end());
}

QJsonObject WorldScheduler::voiceOf(const QString& chatId, const QString& userId) const {
    // A person speaks as their own character of the chat; one without a character narrates, so the
    // line is theirs by name (an in-character line without a character names nobody).
    const auto& characters = service_.state<ChatsState>().characters;
    if (const auto it = characters.find(chatId); it != characters.end()) {
        for (const QJsonValue& c : it->second) {
            const QJsonObject row = c.toObject();
            // An AI character is passed over even if this user owns it, as its lines belong to the
            // AI and not to the person.
            if (row.value("owner_id"_L1).toString() == userId && !row.value("is_ai"_L1).toBool()) {
                return {{"character_id"_L1, row.value("character_id"_L1).toString()}};
            }
        }
    }
    return {{"message_type"_L1, u"narrator"_s}};
}

// The AI has no user name and gets an empty one; a user without a profile is shown by id, so the
// frame still names someone.
QString WorldScheduler::usernameOf(const QString& userId) const {
    if (userId == "ai"_L1) {
        return {};
    }
    const QJsonObject* profile = service_.state<ProfilesState>().find(userId);
    return profile ? profile->value("username"_L1).toString() : userId;
}

}  // namespace zt::fake
