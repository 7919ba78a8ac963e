// Every reader of a time that has a writer beside it (a model written for the cache or the screens'
// stores and read again by the same reader) fed the extreme values a reader may meet: both edges of
// what a date-time holds, the seconds-or-milliseconds boundary, times before 1970, fractions, texts
// and numbers beyond 64 bits. Whatever a reader accepts, its writer writes in a form the reader reads
// back as the same instant (to the writer's precision): a message the service sent must come back
// from the cache.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

#include "core/services/outbox_entry.h"
#include "features/chat/data/models/cached_chat.h"
#include "features/chat/data/models/cached_message.h"
#include "features/chat/data/models/chat_character_model.h"
#include "features/chat/data/models/chat_model.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/data/models/message_page_reader.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/direct_info.h"
#include "features/chat/domain/json_values.h"
#include "features/emojis/domain/custom_emoji.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One reader with its writer: `read` takes the value under the time's key and gives the instant it
// read (none when it refuses the value); `back` writes that instant and reads it again.
struct TimePair {
    // Shown through SCOPED_TRACE when a check fails. It is a plain pointer that owns nothing, so
    // give it a string literal.
    const char* name;
    std::function<std::optional<QDateTime>(const QJsonValue&)> read;
    std::function<std::optional<QDateTime>(const QDateTime&)> back;
    // The difference must stay below this. With 1 the instant must come back to the millisecond;
    // with 1000 a writer of whole seconds may lose up to 999 ms.
    qint64 precisionMs;  // the writer's unit
};

// Turns a reader's exception into none, so both ways of refusing look alike to the test. In `read`
// a none means the value is skipped, in `back` it fails the test. Something thrown that is not a
// std::exception passes through.
template <typename F>
std::optional<QDateTime> refusedAsNone(F&& f) {
    try {
        return f();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The smallest message used here, with one field under test. insert() replaces the default when
// the key is created_at; for another key the valid created_at stays, so a refusal comes from the
// value under test.
QJsonObject messageWith(const char* key, const QJsonValue& value) {
    QJsonObject o{{"message_id"_L1, u"m"_s},
                  {"chat_id"_L1, u"c"_s},
                  {"user_id"_L1, u"u"_s},
                  {"content"_L1, u"hi"_s},
                  {"created_at"_L1, 1'700'000'000}};
    o.insert(QLatin1StringView(key), value);
    return o;
}

// Works like messageWith(): both required-looking times start out valid and `key` is then
// overwritten or added, so that one time varies at once.
QJsonObject chatWith(const char* key, const QJsonValue& value) {
    QJsonObject o{{"chat_id"_L1, u"c"_s},
                  {"title"_L1, u"Tavern"_s},
                  {"created_at"_L1, 1'700'000'000},
                  {"updated_at"_L1, 1'700'000'000}};
    o.insert(QLatin1StringView(key), value);
    return o;
}

// The message at `at` in every field the pair reads.
MessageModel messageAt(const QDateTime& at, bool updated) {
    // Starts from a model read from valid JSON and sets the time on the field itself, so the
    // instant reaches the writer without passing the reader's checks first.
    MessageModel m = MessageModel::fromJson(messageWith("created_at", 1'700'000'000));
    if (updated) {
        m.updatedAt = at;
    } else {
        m.createdAt = at;
    }
    return m;
}

std::optional<QDateTime> messageTime(const MessageModel& m, bool updated) {
    // createdAt is wrapped so that both branches have one type. An updatedAt that the reader left
    // empty comes out as none and counts as refused.
    return updated ? m.updatedAt : std::optional<QDateTime>(m.createdAt);
}

TimePair messagePair(const char* name, bool updated) {
    // The lambdas below copy this pointer and outlive the function, which works because it points
    // at a string literal.
    const char* key = updated ? "updated_at" : "created_at";
    return {name,
            [=](const QJsonValue& v) {
                return refusedAsNone(
                    [&] { return messageTime(MessageModel::fromJson(messageWith(key, v)), updated); });
            },
            [=](const QDateTime& t) {
                // The whole model is written and read again, not just the time, so this also fails
                // if toJson() gives a message that fromJson() refuses.
                return refusedAsNone([&] {
                    return messageTime(MessageModel::fromJson(messageAt(t, updated).toJson()), updated);
                });
            },
            1};
}

// The byte reader of a page reads what the writer wrote the same way the document reader does.
TimePair messagePagePair() {
    return {"message written, read by the page reader",
            [](const QJsonValue& v) {
                // The document reader decides which values count as accepted; the page reader
                // comes in only on the way back.
                return refusedAsNone(
                    [&] { return messageTime(MessageModel::fromJson(messageWith("created_at", v)), false); });
            },
            [](const QDateTime& t) -> std::optional<QDateTime> {
                // Real JSON text in the shape of a page, {"messages":[...]}, because the page
                // reader works on bytes and not on parsed objects.
                const QByteArray page =
                    QJsonDocument(QJsonObject{{"messages"_L1, QJsonArray{messageAt(t, false).toJson()}}})
                        .toJson();
                const std::optional<QList<MessagePageRow>> rows = readMessagePage(page);
                // One message went in, so anything but one row with a message in it counts as a
                // refusal. Checking this first also keeps first() off an empty list.
                if (!rows || rows->size() != 1 || !rows->first().message) {
                    return std::nullopt;
                }
                return rows->first().message->createdAt;
            },
            1};
}

// Written for the cache's rows and read from them.
TimePair cachedMessagePair() {
    return {"message cached as a row",
            [](const QJsonValue& v) {
                return refusedAsNone(
                    [&] { return messageTime(MessageModel::fromJson(messageWith("created_at", v)), false); });
            },
            [](const QDateTime& t) -> std::optional<QDateTime> {
                // No JSON on this path: the instant goes from the model to the row and back, which
                // tests the row's own time columns.
                return CachedMessage::fromMessageModel(messageAt(t, false)).toMessageModel().createdAt;
            },
            1};
}

// Picks the field that belongs to a JSON key. An unknown key falls through to messagesUpdatedAt,
// so a new time needs its own branch here and in the writer of chatPair().
std::optional<QDateTime> chatTime(const ChatModel& c, const char* key) {
    const QLatin1StringView k(key);
    if (k == "created_at"_L1) {
        return c.createdAt;
    }
    if (k == "updated_at"_L1) {
        return c.updatedAt;
    }
    if (k == "last_message_at"_L1) {
        return c.lastMessageAt;
    }
    return c.messagesUpdatedAt;
}

// Serves all four chat times and both ways of storing them. `cachedRow` changes only the way back:
// the value is read from JSON in either case.
TimePair chatPair(const char* name, const char* key, bool cachedRow = false) {
    return {name,
            [=](const QJsonValue& v) {
                return refusedAsNone([&] { return chatTime(ChatModel::fromJson(chatWith(key, v)), key); });
            },
            [=](const QDateTime& t) {
                return refusedAsNone([&] {
                    // The key is filled with a valid time first, so the model is accepted and the
                    // field present before the instant under test replaces it.
                    ChatModel c = ChatModel::fromJson(chatWith(key, 1'700'000'000));
                    // These branches must name the same fields as chatTime(); otherwise one field
                    // would be written and another compared.
                    const QLatin1StringView k(key);
                    if (k == "created_at"_L1) {
                        c.createdAt = t;
                    } else if (k == "updated_at"_L1) {
                        c.updatedAt = t;
                    } else if (k == "last_message_at"_L1) {
                        c.lastMessageAt = t;
                    } else {
                        c.messagesUpdatedAt = t;
                    }
                    if (cachedRow) {
                        // Through the cache row and back to a model, without toJson().
                        return chatTime(CachedChat::fromChat(c, 0).toChatModel(), key);
                    }
                    return chatTime(ChatModel::fromJson(c.toJson()), key);
                });
            },
            1000};
}

TimePair chatCharacterPair() {
    // Shared by both lambdas, which copy it, so reading and writing use the same otherwise valid
    // object.
    const auto withAdded = [](const QJsonValue& v) {
        return QJsonObject{{"character_id"_L1, u"ch"_s}, {"owner_id"_L1, u"o"_s}, {"added_at"_L1, v}};
    };
    return {"chat character added_at",
            [=](const QJsonValue& v) {
                return refusedAsNone(
                    [&] { return std::optional(ChatCharacterModel::fromJson(withAdded(v)).addedAt); });
            },
            [=](const QDateTime& t) {
                return refusedAsNone([&] {
                    // The 0 is a placeholder for a valid time and is overwritten on the next line.
                    ChatCharacterModel c = ChatCharacterModel::fromJson(withAdded(0));
                    c.addedAt = t;
                    return std::optional(ChatCharacterModel::fromJson(c.toJson()).addedAt);
                });
            },
            1000};
}

TimePair directLastMessagePair() {
    const auto read = [](const QJsonValue& v) -> std::optional<QDateTime> {
        const std::optional<DirectLastMessage> m =
            DirectLastMessage::fromJson(QJsonObject{{"message_id"_L1, u"m"_s}, {"created_at"_L1, v}});
        // This reader refuses by returning none, so a missing message is passed on as a refused
        // value.
        return m ? std::optional(m->createdAt) : std::nullopt;
    };
    return {"direct conversation's last message created_at", read,
            [=](const QDateTime& t) -> std::optional<QDateTime> {
                // Reads an object without created_at and dereferences the result at once, so the
                // reader must go on accepting a message_id alone.
                DirectLastMessage m = *DirectLastMessage::fromJson(QJsonObject{{"message_id"_L1, u"m"_s}});
                m.createdAt = t;
                // Takes just the written created_at and hands it to `read`, which puts it into a
                // fresh object. The other fields toJson() writes play no part.
                return read(m.toJson().value("created_at"_L1));
            },
            1000};
}

TimePair chatEventPair() {
    const auto read = [](const QJsonValue& v) -> std::optional<QDateTime> {
        const std::optional<ChatEvent> e =
            ChatEvent::tryFromJson(QJsonObject{{"kind"_L1, u"chat_created"_s}, {"at"_L1, v}});
        // None has two sources here: the event was refused, or it was kept without a time. Both
        // mean that there is no instant to write back.
        return e ? e->at : std::nullopt;
    };
    return {"chat event at", read,
            [=](const QDateTime& t) -> std::optional<QDateTime> {
                // Like the last message above, this relies on an event without its time being
                // accepted.
                ChatEvent e = *ChatEvent::tryFromJson(QJsonObject{{"kind"_L1, u"chat_created"_s}});
                e.at = t;
                const std::optional<ChatEvent> back = ChatEvent::tryFromJson(e.toJson());
                return back ? back->at : std::nullopt;
            },
            1000};
}

TimePair customEmojiPair() {
    const auto withCreated = [](const QJsonValue& v) {
        return QJsonObject{
            {"id"_L1, u"e"_s}, {"url"_L1, u"https://x/e.png"_s}, {"name"_L1, u"e"_s}, {"created_at"_L1, v}};
    };
    return {"custom emoji created_at",
            [=](const QJsonValue& v) {
                return refusedAsNone([&]() -> std::optional<QDateTime> {
                    // The emoji's createdAt is a plain QDateTime that can be invalid without an
                    // exception, so validity is checked here and again after the way back.
                    const QDateTime t = CustomEmoji::fromJson(withCreated(v)).createdAt;
                    return t.isValid() ? std::optional(t) : std::nullopt;
                });
            },
            [=](const QDateTime& t) {
                return refusedAsNone([&]() -> std::optional<QDateTime> {
                    CustomEmoji e = CustomEmoji::fromJson(withCreated(0));
                    e.createdAt = t;
                    const QDateTime back = CustomEmoji::fromJson(e.toJson().toObject()).createdAt;
                    return back.isValid() ? std::optional(back) : std::nullopt;
                });
            },
            1};
}

TimePair outboxEntryPair() {
    const auto withCreated = [](const QJsonValue& v) {
        return QJsonObject{{"temp_id"_L1, u"temp_1"_s}, {"chat_id"_L1, u"c"_s}, {"created_at"_L1, v}};
    };
    return {"unsent message created_at",
            [=](const QJsonValue& v) {
                return refusedAsNone(
                    [&] { return std::optional(OutboxEntry::fromJson(withCreated(v)).createdAt); });
            },
            [=](const QDateTime& t) {
                return refusedAsNone([&] {
                    OutboxEntry e = OutboxEntry::fromJson(withCreated(0));
                    e.createdAt = t;
                    // Writes and reads the whole entry, so the ids must survive along with the
                    // time for the reader to accept it.
                    return std::optional(OutboxEntry::fromJson(e.toJson().toObject()).createdAt);
                });
            },
            1};
}

// Crosses each pair with each value. A refusal by `read` is allowed and skipped; once a value is
// accepted, its written form must be accepted too and give the same instant.
TEST(TimeRoundTrip, EveryTimeAReaderAcceptsIsWrittenInAFormItReadsBack) {
    constexpr qint64 kMaxMs = wire::kMaxEpochMs;
    constexpr qint64 kMaxSeconds = kMaxMs / 1000;
    // Limits come with their neighbours (kMaxMs and kMaxMs + 1, on both signs), so a range check
    // that is off by one shows up. Some entries are the written form of others: -17'000'000'000
    // seconds are -17'000'000'000'000 ms, which is listed as well. The qint64 casts are needed
    // where a large literal has type long, which QJsonValue's constructors would find ambiguous.
    const QJsonValue values[] = {
        0,
        1,
        -1,
        999,
        -999,
        qint64(10'000'000'000),
        qint64(10'000'000'001),
        qint64(-10'000'000'000),
        qint64(-17'000'000'000),  // the fuzzer's find: read as seconds, written as milliseconds
        qint64(-17'000'000'000'000),
        qint64(1'700'000'000),
        qint64(1'700'000'000'123),
        kMaxSeconds,
        -kMaxSeconds,
        kMaxSeconds + 1,
        -kMaxSeconds - 1,
        kMaxMs,
        -kMaxMs,
        kMaxMs + 1,
        -kMaxMs - 1,
        qint64(1) << 53,
        -(qint64(1) << 53),
        std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min(),
        1.5,
        -1.5,
        0.001,
        -0.001,
        double(kMaxSeconds) + 0.5,
        1e300,
        -1e300,
        u"1700000000"_s,
        u"-17000000000"_s,
        u"-8640000000000"_s,
        u"99999999999999999999"_s,
    };
    // A new time that is both written and read belongs in this list; nothing finds it by itself.
    const TimePair pairs[] = {
        messagePair("message created_at", false),
        messagePair("message updated_at", true),
        messagePagePair(),
        cachedMessagePair(),
        chatPair("chat created_at", "created_at"),
        chatPair("chat updated_at", "updated_at"),
        chatPair("chat last_message_at", "last_message_at"),
        chatPair("chat messages_updated_at", "messages_updated_at"),
        chatPair("chat cached as a row", "last_message_at", true),
        chatCharacterPair(),
        directLastMessagePair(),
        chatEventPair(),
        customEmojiPair(),
        outboxEntryPair(),
    };
    for (const TimePair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        // Counted afresh for each pair, so one generous reader cannot hide another that refuses
        // everything.
        int accepted = 0;
        for (const QJsonValue& value : values) {
            const std::optional<QDateTime> read = pair.read(value);
            if (!read) {
                continue;
            }
            ++accepted;
            // Wrapped in an array because a QJsonDocument holds an array or an object, not a bare
            // value.
            const QString shown =
                QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
            const std::optional<QDateTime> back = pair.back(*read);
            // An ASSERT, since `back` is dereferenced below. It ends the whole test, so later
            // pairs are not run, whereas the EXPECT that follows lets the loop go on.
            ASSERT_TRUE(back) << shown.toStdString() << " was read but its written form is refused";
            // Compared as milliseconds since the epoch, so a different time zone on the way back
            // does not matter.
            const qint64 apart = back->toMSecsSinceEpoch() - read->toMSecsSinceEpoch();
            // For example, 1'700'000'000'123 ms written as 1'700'000'000 seconds comes back 123 ms
            // lower: fine with a precision of 1000, a failure with 1. abs() is needed because
            // dropping the fraction of a time before 1970 can move it forward.
            EXPECT_LT(std::abs(apart), pair.precisionMs)
                << shown.toStdString() << " read as " << read->toMSecsSinceEpoch() << " ms, back as "
                << back->toMSecsSinceEpoch() << " ms";
        }
        // Without this, a pair whose reader refused every value would pass the loop with nothing
        // compared. At least six values must get through.
        EXPECT_GT(accepted, 5) << "the table reaches the reader";
    }
}

}  // namespace
}  // namespace zt
