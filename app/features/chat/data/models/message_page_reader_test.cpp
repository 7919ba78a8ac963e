// The page reader against the document reader it stands in for: for every text, either the rows it
// gives are exactly what parsing the text and reading each object gives, or it declines and the caller
// uses the document reader. The common shape must never be declined.

#include "features/chat/data/models/message_page_reader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "features/chat/data/models/json_number_cases.h"

namespace zt {
namespace {

// What the document reader makes of a bare array of messages (none when the text is not an array).
std::optional<QList<MessagePageRow>> documentRows(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    QList<MessagePageRow> rows;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) {
            continue;
        }
        rows.append(readDocumentRow(v.toObject()));
    }
    return rows;
}

void expectSameRows(const QList<MessagePageRow>& ours, const QList<MessagePageRow>& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    for (qsizetype i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i].error, theirs[i].error);
        ASSERT_EQ(ours[i].message.has_value(), theirs[i].message.has_value());
        if (ours[i].message) {
            EXPECT_EQ(Message(*ours[i].message), Message(*theirs[i].message));
            // Equal maps may differ in order, which the reaction bar shows.
            EXPECT_EQ(ours[i].message->reactions.entries(), theirs[i].message->reactions.entries());
        }
    }
}

// The reader must agree with the document whenever it answers; `mustRead` when it must also answer.
void check(const QByteArray& json, bool mustRead) {
    SCOPED_TRACE(json.left(300).toStdString());
    int handedOn = 0;
    const std::optional<QList<MessagePageRow>> ours = readMessageArray(json, &handedOn);
    const std::optional<QList<MessagePageRow>> theirs = documentRows(json);
    if (mustRead) {
        ASSERT_TRUE(ours.has_value()) << "the common shape was declined";
        EXPECT_EQ(handedOn, 0) << "the common shape went to the document reader";
    }
    if (!ours) {
        return;
    }
    ASSERT_TRUE(theirs.has_value()) << "read a text the document reader refuses";
    expectSameRows(*ours, *theirs);
}

const char* const kFull =
    R"({"message_id":"m1","chat_id":"c1","user_id":"u1","content":"Hi \"there\"\n\u00e9\ud83d\ude00 ✨",
 "message_type":"OOC","created_at":1700000000,"updated_at":1700000123456,"edited":true,"deleted":false,
 "is_read_by_me":null,"character_id":"ch1","username":"Ann","reply_to_message_id":null,"triggered_by":"u2",
 "attachments":[{"id":"a1","url":"https://x/a.png","file_type":"IMAGE","file_name":"a.png","file_size":12,
   "width":10,"height":20,"thumbnail_url":"https://x/t.png","is_animated":true,"extra":{"deep":[1,2.5,"x"]}},
   {"id":"v1","url":"https://x/v.m4a","file_type":"audio","file_name":"v.m4a","duration_ms":4200,
   "waveform":[3,200,-4,55],"generated":true,"source_id":null},7,"no"],
 "all_reactions":{"u9":["\u2764\ufe0f","\u2764\ufe0f",""],"u1":"🔥","u3":[],"u2":5},
 "reactions":{"u9":"x","u4":"👍","u5":3,"u6":""},
 "mentions":[{"kind":"user","id":"u9","name":"Ann","user_id":""},{"kind":"user","id":"u9","name":"Ann again"},
   {"kind":"character","id":"ch2","name":"  ","user_id":"u3"},{"kind":"character","id":"ch3","name":"Bo","user_id":"u3"},
   {"kind":"place","id":"p","name":"X"},{"kind":"user","id":5,"name":"Y"},"nobody"],
 "dice_roll":null,"unknown":[true,false,null,{"a":-0.5e-3}]})";

TEST(MessagePageReader, TheCommonShapeIsReadAsTheDocumentReadsIt) {
    check(QByteArray("[") + kFull + "]", true);
    check(R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"","created_at":0}])", true);
    check(R"([])", true);
    check(
        R"(  [ 1 , "x" , null , {"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":-5} ] )",
        true);
    // Times: seconds up to 10^10, milliseconds above, the representable edge.
    for (const char* t :
         {"10000000000", "10000000001", "8640000000000", "-8640000000000", "8640000000000000"}) {
        check(QByteArray(R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":)") +
                  t + "}]",
              true);
    }
    // Mentions stop at twenty.
    QByteArray many =
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"mentions":[)";
    for (int i = 0; i < 25; ++i) {
        many += (i ? "," : "") + QByteArray(R"({"kind":"user","id":"u)") + QByteArray::number(i) +
                R"(","name":"n"})";
    }
    check(many + "]}]", true);
}

// Every number text in every place a number goes (a time, an attachment's size, a skipped value, deep
// in one) reads as the document reads it; a number no double holds fails the whole text, as there.
TEST(MessagePageReader, NumbersAgreeWithTheDocument) {
    for (const char* n : testing::kJsonNumberCases) {
        const QByteArray number(n);
        const QByteArray row = R"({"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":)";
        check("[" + row + number + "}]", false);
        check("[" + row + "1,\"extra\":" + number + "}]", false);
        check("[" + row + "1,\"extra\":{\"deep\":[[" + number + "]]}}]", false);
        check("[" + row +
                  R"(1,"attachments":[{"id":"a","url":"u","file_type":"image","file_name":"f","file_size":)" +
                  number + "}]}]",
              false);
        // The document refuses numbers no double holds: so must this reader, for the whole text.
        if (QJsonDocument::fromJson("[" + number + "]").isNull()) {
            const QByteArray array = "[" + row + "1,\"extra\":" + number + "}]";
            const QByteArray page = R"({"messages":[)" + row + "1}],\"next\":" + number + "}";
            EXPECT_FALSE(readMessageArray(array)) << n;
            EXPECT_FALSE(readMessagePage(page)) << n;
        }
    }
}

TEST(MessagePageReader, RowsTheServiceMayStillSendAgreeWithTheDocument) {
    const char* const cases[] = {
        // Faults of a row: the document reader names them.
        R"([{"chat_id":"c","user_id":"u","content":"x","created_at":1}])",
        R"([{"message_id":7,"chat_id":"c","user_id":"u","content":"x","created_at":1}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":"1700000000"}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1.5}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1e3}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":99999999999999999999}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":8640000000000001}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"edited":"yes"}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"attachments":{}}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"dice_roll":3}])",
        // Rich parts read through the document.
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"dice_roll":{"notation":"1d6"}}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"coin_flip":{"result":"heads"}}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"safety_warning":{"kind":"selling"}}])",
        // Keys twice: the document keeps the last.
        R"([{"message_id":"m","message_id":"n","chat_id":"c","user_id":"u","content":"x","created_at":1}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"attachments":[{"id":"a","url":"u",
            "file_type":"image","file_name":"f","width":3,"width":null}]}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"all_reactions":{"u1":"a","u1":["b"]}}])",
        // Attachments the document drops, or keeps with fractions.
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"attachments":[{"id":"a","url":"u",
            "file_type":"image","file_name":"f","width":3000000000},{"id":"b","url":"u","file_name":"f"},
            {"id":"c","url":"u","file_type":"image","file_name":"f","duration_ms":12.7,"waveform":[1.5,"x",101]}]}])",
        // Escaped or non-ASCII keys.
        R"([{"\u006dessage_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1}])",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1,"reactions":{"ü":"a"}}])",
        // Texts the reader leaves to the document (a raw tab, a lone surrogate), and broken ones.
        "[{\"message_id\":\"m\",\"chat_id\":\"c\",\"user_id\":\"u\",\"content\":\"a\tb\",\"created_at\":1}]",
        R"([{"message_id":"m","chat_id":"c","user_id":"u","content":"\ud800","created_at":1}])",
        R"([{"message_id":"m",}])",
        R"([{"message_id":"m"])",
        R"([01])",
        R"({"messages":[]})",
        "",
        "[1] x",
    };
    for (const char* json : cases) {
        check(QByteArray(json), false);
    }
}

TEST(MessagePageReader, DamagedTextsNeverDisagree) {
    // Every byte of a full message replaced in turn by characters that break or bend JSON.
    const QByteArray base = QByteArray("[") + kFull + "]";
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',',   ':',
                                 '0', '-',  'e', '.', 'n', ' ', '\x7f'};
    QRandomGenerator random(42);
    for (qsizetype i = 0; i < base.size(); ++i) {
        QByteArray damaged = base;
        damaged[i] = replacements[random.bounded(int(sizeof replacements))];
        check(damaged, false);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    // Cut short anywhere.
    for (qsizetype i = 0; i < base.size(); i += 7) {
        check(base.left(i), false);
    }
}

TEST(MessagePageReader, APageIsTheListUnderMessages) {
    const QByteArray row = R"({"message_id":"m","chat_id":"c","user_id":"u","content":"x","created_at":1})";
    const QByteArray text = "{\"more\":true,\"messages\":[" + row + ",3]}";
    const auto page = readMessagePage(text);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->size(), 1);
    EXPECT_EQ(page->first().message->messageId, QStringLiteral("m"));
    EXPECT_TRUE(readMessagePage(R"({"more":true})")->isEmpty());
    EXPECT_TRUE(readMessagePage(R"({"messages":{"a":1}})")->isEmpty());
    EXPECT_FALSE(readMessagePage(R"({"messages":[],"messages":[]})").has_value());
    EXPECT_FALSE(readMessagePage(R"([])").has_value());
    EXPECT_FALSE(readMessagePage(R"({"messages":[]} [])").has_value());
}

}  // namespace
}  // namespace zt
