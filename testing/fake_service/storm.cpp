// A storm of socket events (storm.h).

#include "testing/fake_service/storm.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <set>
#include <type_traits>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// This sets only how often tick() looks at the clock, since the number of events comes from the
// elapsed time. At 10,000 events over 10,000 ms, a tick that arrives on time sends about five.
constexpr int kTickMs = 5;
// react() draws an index from 0 to 4 into this table, so its bounds must change together with the
// number of entries.
const char* const kReactions[] = {"👍", "❤️", "😂", "🎲", "🔥"};

// Gives epoch seconds: the later of the last kept message and the row's own "updated_at". It reads
// only the end of the list, so it counts on messages being kept oldest first. A chat without
// messages falls back to its row, and a row without the field gives 0 and sorts last.
qint64 activityOf(const MessagesState& messages, const QString& chatId, const QJsonObject& row) {
    const auto it = messages.chats.find(chatId);
    if (it != messages.chats.end() && !it->second.isEmpty()) {
        return std::max(it->second.last().value("created_at"_L1).toInteger(),
                        row.value("updated_at"_L1).toInteger());
    }
    return row.value("updated_at"_L1).toInteger();
}

}  // namespace

// Writes only the fields the body names, so whatever the caller put into `plan` serves as the
// default. Checking stops at the first bad number, when earlier fields may already be written, so
// a plan that came back with false is not to be used. `error` is written without a null check and
// must point to a string.
bool StormPlan::fromJson(const QJsonObject& json, StormPlan& plan, QString* error) {
    // `into` is generic so that one lambda can fill int, double and quint32 fields alike.
    const auto number = [&](const char* key, auto& into, double low, double high) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined()) {
            return true;
        }
        // The range is checked on the double, before the cast, because casting a value the target
        // type cannot hold is undefined. Both bounds are allowed.
        if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high) {
            *error = u"%1 wants a number from %2 to %3"_s.arg(QLatin1String(key)).arg(low).arg(high);
            return false;
        }
        // For the integer fields the cast drops the fraction, so "events": 2.9 becomes 2.
        into = static_cast<std::remove_reference_t<decltype(into)>>(value.toDouble());
        return true;
    };
    // A value that is not a string reads as empty. The POST route then answers 400 for the missing
    // reader, while an empty open chat simply means that none is open.
    if (json.contains("reader"_L1)) {
        plan.reader = json.value("reader"_L1).toString();
    }
    if (json.contains("open_chat_id"_L1)) {
        plan.openChatId = json.value("open_chat_id"_L1).toString();
    }
    // A duration of 0 is allowed and makes every event due at the first tick. The seed's upper
    // bound is the largest quint32.
    return number("events", plan.events, 1, 1'000'000) &&
           number("duration_ms", plan.durationMs, 0, 600'000) && number("chats", plan.chatCount, 1, 20'000) &&
           number("open_share", plan.openShare, 0, 1) && number("seed", plan.seed, 0, 4'294'967'295.0);
}

// The generator is seeded from plan_, not from the moved parameter, so plan_ has to stay declared
// before random_ in the class.
Storm::Storm(FakeService& service, StormPlan plan, QObject* parent)
    : QObject(parent), service_(service), plan_(std::move(plan)), random_(plan_.seed) {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &Storm::tick);
}

// Each id starts with the six characters "storm_", which postMessage() and typing() cut off with
// mid(6) to get the user name: "storm_ada" becomes "ada". An id without that prefix would lose
// part of its name.
QStringList Storm::people() {
    return {u"storm_ada"_s, u"storm_bo"_s, u"storm_cy"_s, u"storm_di"_s, u"storm_ed"_s, u"storm_fay"_s};
}

void Storm::start() {
    if (started_) {
        return;
    }
    started_ = true;
    const MessagesState& messages = service_.state<MessagesState>();
    std::vector<std::pair<qint64, QString>> mine;
    // The open chat is left out here because it is put in front of the list below; otherwise it
    // could be listed twice.
    for (const auto& [id, row] : service_.state<ChatsState>().chats) {
        // Group chats only: direct chats keep their unread marks in the direct-chat list.
        if (id != plan_.openChatId && row.value("kind"_L1).toString() != "direct"_L1 &&
            (chats::isOwner(row, plan_.reader) || chats::isActiveMember(row, plan_.reader))) {
            mine.emplace_back(activityOf(messages, id, row), id);
        }
    }
    // Newest first. Chats with equal times keep the order in which they were walked.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The open chat must be at index 0, as sendOne() skips that index when it picks among the
    // others. It is taken as named, without a look at whether the reader belongs to it.
    if (!plan_.openChatId.isEmpty()) {
        chats_.append(plan_.openChatId);
    }
    // The limit counts the open chat too: with chatCount 200 and an open chat, at most 199 others
    // are added.
    for (const auto& [at, id] : mine) {
        if (chats_.size() >= plan_.chatCount) {
            break;
        }
        chats_.append(id);
    }
    // The first tick runs inside start() and can already finish the storm, for example with a
    // duration of 0. finished() is then emitted before start() returns, so listeners must connect
    // beforehand. The timer starts only afterwards and only if work is left, or it would go on
    // firing after tick() had stopped it.
    elapsed_.start();
    tick();
    if (!done_) {
        ticker_.start();
    }
}

QJsonObject Storm::summary() const {
    auto& service = const_cast<FakeService&>(service_);
    const auto& kept = service.state<MessagesState>().chats;
    const auto& receipts = service.state<ChatsState>().readReceipts;
    const auto& rows = service.state<ChatsState>().chats;
    QJsonObject out;
    for (const QString& chat : chats_) {
        qint64 count = 0;
        qint64 last = 0;
        qint64 lastOfOthers = 0;
        // The whole list is walked because the newest message of somebody else may lie well before
        // the end. A chat with nothing kept stays at 0 for all three values.
        if (const auto it = kept.find(chat); it != kept.end()) {
            count = it->second.size();
            for (const QJsonObject& m : it->second) {
                const qint64 at = m.value("created_at"_L1).toInteger();
                last = std::max(last, at);
                if (m.value("user_id"_L1).toString() != plan_.reader) {
                    lastOfOthers = std::max(lastOfOthers, at);
                }
            }
        }
        qint64 readMs = 0;
        if (const auto it = receipts.find(chat); it != receipts.end()) {
            readMs = it->second.value(plan_.reader).toInteger();
        }
        // Messages are timed in seconds and receipts in milliseconds, hence the factor. With the
        // newest foreign message at 1,700 s, a receipt of 1,700,000 means read and 1,699,999 means
        // unread. Without a receipt readMs is 0, so such a message counts as unread.
        const bool unread = chat != plan_.openChatId && lastOfOthers > 0 && lastOfOthers * 1000 > readMs;
        const auto row = rows.find(chat);
        out.insert(chat,
                   QJsonObject{{"message_count"_L1, count},
                               {"last_message_at"_L1, last},
                               {"updated_at"_L1, row == rows.end() ? 0 : row->second.value("updated_at"_L1)},
                               {"unread"_L1, unread}});
    }
    return out;
}

QJsonObject Storm::status() const {
    return QJsonObject{{"reader"_L1, plan_.reader},       {"done"_L1, done_},
                       {"ended_at_ms"_L1, endedAtMs_},    {"sent"_L1, sent_},
                       {"messages"_L1, counts_.messages}, {"edits"_L1, counts_.edits},
                       {"typing"_L1, counts_.typing},     {"reactions"_L1, counts_.reactions},
                       {"reads"_L1, counts_.reads},       {"chats"_L1, QJsonArray::fromStringList(chats_)},
                       {"summary"_L1, summary()}};
}

// Works out how many events are due in all and sends the difference. For 2,000 events over 10,000
// ms, 37 ms in gives 2,000 * 37 / 10,000 = 7 due; if 5 were sent, 2 follow now. The product is
// 64-bit because elapsed() is, so large plans do not overflow.
void Storm::tick() {
    // Where the storm should be by now; a late tick catches up, so the rate holds on a busy machine.
    const qint64 due =
        plan_.durationMs <= 0
            ? plan_.events
            : std::min<qint64>(plan_.events, plan_.events * elapsed_.elapsed() / plan_.durationMs);
    // The log also holds refused and closed connections, so each entry is checked for both before
    // its token is matched to the reader. Doing this once per tick spares sendOne() the walk
    // through the log, and a reader who reconnects gets frames again from the next sending tick.
    if (due > sent_) {
        readerConnections_.clear();
        for (const SocketConnect& c : service_.log().socketConnects()) {
            if (c.refusedStatus == 0 && service_.sockets().isConnected(c.clientId) &&
                userOfToken(c.queryValue(u"token"_s)) == plan_.reader) {
                readerConnections_.append(c.clientId);
            }
        }
    }
    // Each round counts, even when sendOne() had no chat to send to, so a storm without chats
    // still comes to its end.
    while (sent_ < due) {
        sendOne();
        ++sent_;
    }
    // done_ is set before anyone is told, so listeners that ask isDone() or status() see the
    // finished state. It also keeps finished() from being emitted twice.
    if (sent_ >= plan_.events && !done_) {
        done_ = true;
        endedAtMs_ = QDateTime::currentMSecsSinceEpoch();
        ticker_.stop();
        service_.stateChanged();
        Q_EMIT finished();
    }
}

void Storm::sendOne() {
    if (chats_.isEmpty()) {
        return;
    }
    std::uniform_real_distribution<double> unit(0, 1);
    QString chat;
    // unit() stays below 1, so a share of 0 never takes this branch and a share of 1 takes it
    // every time. Without an open chat no number is drawn here.
    if (!plan_.openChatId.isEmpty() && unit(random_) < plan_.openShare) {
        chat = plan_.openChatId;
    } else {
        // Leaving out index 0 holds the open chat to its share. When it is the only chat, index 0
        // has to stay allowed, since the range 1 to 0 would be invalid; that chat then takes all
        // events.
        const qsizetype first = plan_.openChatId.isEmpty() || chats_.size() == 1 ? 0 : 1;
        std::uniform_int_distribution<qsizetype> pick(first, chats_.size() - 1);
        chat = chats_.at(pick(random_));
    }
    // Of every ten events: four new messages, three typing, one edit, one reaction, one read mark.
    const int kind = std::uniform_int_distribution<int>(0, 9)(random_);
    // 0 to 3 is a message, 4 to 6 typing, then 7, 8 and 9 one kind each. The final counts can lean
    // further towards messages, because the last three turn into postMessage() in a chat that has
    // none yet.
    if (kind < 4) {
        postMessage(chat);
    } else if (kind < 7) {
        typing(chat);
    } else if (kind == 7) {
        edit(chat);
    } else if (kind == 8) {
        react(chat);
    } else {
        readMark(chat);
    }
}

// The list is static because callers hold the returned reference after this call ends.
const QString& Storm::somebody() {
    static const QStringList everyone = people();
    return everyone.at(std::uniform_int_distribution<qsizetype>(0, everyone.size() - 1)(random_));
}

// The set merges the reader's connections with those that joined the chat, so a connection in both
// groups gets the frame once.
void Storm::toChat(const QString& chatId, const QJsonObject& frame) {
    std::set<int> ids(readerConnections_.cbegin(), readerConnections_.cend());
    const auto& joined = service_.state<RealtimeState>().members;
    if (const auto it = joined.find(chatId); it != joined.end()) {
        ids.insert(it->second.begin(), it->second.end());
    }
    for (int id : ids) {
        service_.sockets().sendJson(id, frame);
    }
}

// The pointer leads into the kept list itself, so changes made through it are kept. It must not be
// used after anything is added to that chat's list, which may move the messages.
QJsonObject* Storm::randomMessageOf(const QString& chatId) {
    auto& kept = service_.state<MessagesState>().chats;
    const auto it = kept.find(chatId);
    if (it == kept.end() || it->second.isEmpty()) {
        return nullptr;
    }
    // Mostly the latest ones, as people edit and react to what was just said.
    const qsizetype size = it->second.size();
    // Draws 0 to 19 steps back from the end, cut off at the oldest message. With 100 messages that
    // gives indexes 99 down to 80; with 5, every draw from 4 up lands on index 0.
    const qsizetype back =
        std::min<qsizetype>(size - 1, std::uniform_int_distribution<qsizetype>(0, 19)(random_));
    return &it->second[size - 1 - back];
}

// Two counters are at work: MessagesState's nextId makes the message id, while nextMessage_ only
// numbers this storm's lines of text.
void Storm::postMessage(const QString& chatId) {
    MessagesState& messages = service_.state<MessagesState>();
    const QString& user = somebody();
    const QJsonObject message{{"message_id"_L1, u"msg_%1"_s.arg(messages.nextId++)},
                              {"chat_id"_L1, chatId},
                              {"user_id"_L1, user},
                              {"content"_L1, u"Storm line %1 in the thick of it."_s.arg(nextMessage_++)},
                              {"message_type"_L1, u"narrator"_s},
                              {"created_at"_L1, service_.state<ServiceClock>().nowSeconds()},
                              {"username"_L1, user.mid(6)},
                              {"attachments"_L1, QJsonArray()}};
    // The index operator creates the list for a chat's first message. The chat row's "updated_at"
    // is left alone, so only the last message shows the new activity to activityOf().
    messages.chats[chatId].append(message);
    service_.state<RealtimeState>().messages.insert(message.value("message_id"_L1).toString());
    toChat(chatId, QJsonObject{{"action"_L1, u"newMessage"_s}, {"message"_L1, message}});
    ++counts_.messages;
}

// Changes the kept message in place. The message holds the time in seconds and the frame carries
// it in milliseconds, both from one clock reading. Each edit adds its suffix again, so a message
// edited twice ends in " (edited) (edited)".
void Storm::edit(const QString& chatId) {
    QJsonObject* message = randomMessageOf(chatId);
    if (!message) {
        postMessage(chatId);
        return;
    }
    const qint64 now = service_.state<ServiceClock>().nowMs();
    const QString content = message->value("content"_L1).toString() + u" (edited)"_s;
    message->insert("content"_L1, content);
    message->insert("edited"_L1, true);
    message->insert("updated_at"_L1, now / 1000);
    toChat(chatId, QJsonObject{{"action"_L1, u"messageEdited"_s},
                               {"chatId"_L1, chatId},
                               {"messageId"_L1, message->value("message_id"_L1)},
                               {"content"_L1, content},
                               {"updatedAt"_L1, now}});
    ++counts_.edits;
}

// Whether typing starts or stops is drawn afresh each time, so a stop may arrive without a start
// before it.
void Storm::typing(const QString& chatId) {
    const QString& user = somebody();
    toChat(chatId, QJsonObject{{"action"_L1, u"typingIndicator"_s},
                               {"chatId"_L1, chatId},
                               {"userId"_L1, user},
                               {"username"_L1, user.mid(6)},
                               {"isTyping"_L1, std::uniform_int_distribution<int>(0, 1)(random_) == 1}});
    ++counts_.typing;
}

void Storm::react(const QString& chatId) {
    QJsonObject* message = randomMessageOf(chatId);
    if (!message) {
        postMessage(chatId);
        return;
    }
    QJsonObject all = message->value("all_reactions"_L1).toObject();
    const QString& user = somebody();
    const QString reaction = QString::fromUtf8(kReactions[std::uniform_int_distribution<int>(0, 4)(random_)]);
    // A person holds one reaction at most after this. If storm_bo has 👍, drawing 👍 again removes
    // the entry, while drawing 🔥 replaces it.
    if (all.value(user).toArray().contains(reaction)) {
        all.remove(user);
    } else {
        all.insert(user, QJsonArray{reaction});
    }
    // `all` is a copy, so without this insert the kept message would not change.
    message->insert("all_reactions"_L1, all);
    const QJsonValue messageId = message->value("message_id"_L1);
    // The entry records the message's full set of reactions after the change, not just the
    // difference.
    service_.state<ChatsState>().reactionChanges[chatId].append(
        QJsonObject{{"at"_L1, service_.state<ServiceClock>().nowMs()},
                    {"message_id"_L1, messageId},
                    {"all_reactions"_L1, all}});
    toChat(chatId, QJsonObject{{"action"_L1, u"messageReactions"_s},
                               {"chatId"_L1, chatId},
                               {"messageId"_L1, messageId},
                               {"allReactions"_L1, all}});
    ++counts_.reactions;
}

void Storm::readMark(const QString& chatId) {
    const QJsonObject* message = randomMessageOf(chatId);
    if (!message) {
        postMessage(chatId);
        return;
    }
    const QString& user = somebody();
    const qint64 upTo = message->value("created_at"_L1).toInteger() * 1000;
    const qint64 now = service_.state<ServiceClock>().nowMs();
    QJsonObject& receipts = service_.state<ChatsState>().readReceipts[chatId];
    // The larger value wins, so marking an older message never moves a receipt back: with
    // 1,700,000 kept, a message from 1,600 s leaves it as it is. The frame still carries the older
    // time that was drawn.
    receipts.insert(user, std::max(upTo, receipts.value(user).toInteger()));
    toChat(chatId, QJsonObject{{"action"_L1, u"readUpTo"_s},
                               {"chatId"_L1, chatId},
                               {"userId"_L1, user},
                               {"timestamp"_L1, upTo},
                               {"readAt"_L1, now}});
    ++counts_.reads;
}

void addStormRoutes(FakeService& service) {
    // One storm at a time; the last one stays to be asked about.
    auto storm = std::make_shared<QPointer<Storm>>();
    const QString path = base::chat + "/_world/storm"_L1;
    service.route(u"POST"_s, path, [&service, storm](const Request& request) {
        if (*storm && !(*storm)->isDone()) {
            return Reply::error(409, u"A storm is already blowing"_s);
        }
        StormPlan plan;
        // Set before the body is read, so a "reader" in the body overrides the demo account.
        plan.reader = service.state<DemoAccount>().userId;
        QString error;
        // A body that holds no JSON object counts as an empty one and gives a storm with the
        // default plan.
        if (!StormPlan::fromJson(request.jsonObject().value_or(QJsonObject()), plan, &error)) {
            return Reply::error(400, error);
        }
        if (plan.reader.isEmpty()) {
            return Reply::error(400, u"A storm needs a reader"_s);
        }
        // Only a finished storm or null gets here, and deleting null does nothing. As start() runs
        // the first tick, the 202 answer already shows the events sent by it.
        delete storm->data();
        *storm = new Storm(service, plan, &service);
        (*storm)->start();
        return Reply::json((*storm)->status(), 202);
    });
    service.route(u"GET"_s, path, [&service, storm](const Request&) {
        if (!*storm) {
            return Reply::json(QJsonObject{{"reader"_L1, service.state<DemoAccount>().userId}});
        }
        return Reply::json((*storm)->status());
    });
}

}  // namespace zt::fake
