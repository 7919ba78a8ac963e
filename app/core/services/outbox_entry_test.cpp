// The outbox entry: its stored form, reading it back, copies and the refusal it stands for.

#include "core/services/outbox_entry.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Sets every stored field to something other than its default, so a field lost on the way through
// the store shows up as a difference. unanswered and retryAfter keep their defaults, because they
// are not stored and would break the equality check of the round trip.
OutboxEntry fullEntry() {
    OutboxEntry e;
    e.tempId = u"temp_1"_s;
    e.chatId = u"c1"_s;
    e.content = u"Hello @Ann"_s;
    e.messageType = u"ic"_s;
    e.characterId = u"ch1"_s;
    Attachment a;
    a.id = u"a1"_s;
    a.url = u"https://cdn/x.png"_s;
    a.type = AttachmentType::image;
    a.fileName = u"x.png"_s;
    a.fileSize = 12;
    e.attachments = {a};
    e.replyToMessageId = u"m0"_s;
    e.mentions = {Mention{MentionKind::user, u"u2"_s, u"Ann"_s, std::nullopt}};
    // The 123 ms at the end would be lost if the time were stored in whole seconds.
    e.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    e.state = OutboxState::failed;
    e.failure = u"content_not_allowed"_s;
    e.failureCategory = u"hate"_s;
    e.failureField = u"text"_s;
    e.attempts = 3;
    return e;
}

TEST(OutboxEntry, StoredFormKeepsItsKeyOrderAndReadsBack) {
    const OutboxEntry e = fullEntry();
    const QStringList keys = e.toJson().keys();
    // Comparing lists checks the order of the keys as well as their presence.
    EXPECT_EQ(keys, (QStringList{u"temp_id"_s, u"chat_id"_s, u"content"_s, u"message_type"_s,
                                 u"character_id"_s, u"attachments"_s, u"reply_to_message_id"_s, u"mentions"_s,
                                 u"created_at"_s, u"state"_s, u"failure"_s, u"failure_category"_s,
                                 u"failure_field"_s, u"attempts"_s}));
    // Read as a 64-bit integer, since this number of milliseconds does not fit in 32 bits.
    EXPECT_EQ(e.toJson().value(u"created_at"_s).toInteger(), 1'700'000'000'123);
    // Goes through the stored text and a real parse, so it also covers what serialization does to
    // the values.
    const OutboxEntry back = OutboxEntry::fromJson(QJsonDocument::fromJson(e.toStoredText()).object());
    EXPECT_EQ(back, e);
}

TEST(OutboxEntry, LeavesOutWhatIsNotThereButAlwaysWritesFailure) {
    OutboxEntry e;
    e.tempId = u"temp_2"_s;
    e.chatId = u"c1"_s;
    e.messageType = u"ooc"_s;
    e.createdAt = QDateTime::fromMSecsSinceEpoch(5);
    const OrderedJsonObject json = e.toJson();
    EXPECT_FALSE(json.contains(u"mentions"_s));
    EXPECT_FALSE(json.contains(u"failure_category"_s));
    EXPECT_FALSE(json.contains(u"failure_field"_s));
    // The key must be present and hold null; a key left out would not do.
    ASSERT_TRUE(json.contains(u"failure"_s));
    EXPECT_TRUE(json.value(u"failure"_s).isNull());
    EXPECT_TRUE(json.value(u"character_id"_s).isNull());
    EXPECT_EQ(json.value(u"attachments"_s).toArray().size(), 0);
}

// Starts from a failed entry with 3 attempts, so the test separates what is dropped (the sending
// state, unanswered, retryAfter) from what is kept (the attempts).
TEST(OutboxEntry, UnstoredFieldsAndSendingStateDoNotSurviveTheStore) {
    OutboxEntry e = fullEntry();
    e.state = OutboxState::sending;
    e.unanswered = 2;
    e.retryAfter = QDateTime::currentDateTime();
    const OutboxEntry back = OutboxEntry::fromJson(QJsonDocument::fromJson(e.toStoredText()).object());
    EXPECT_EQ(back.state, OutboxState::waiting);
    EXPECT_EQ(back.attempts, 3);
    EXPECT_EQ(back.unanswered, 0);
    EXPECT_FALSE(back.retryAfter);
}

TEST(OutboxEntry, ReadsDefaultsOfAnOlderOrSparseElement) {
    // Only the two required ids are given; everything checked below comes from the defaults in
    // fromJson.
    const OutboxEntry e = OutboxEntry::fromJson(QJsonObject{{"temp_id"_L1, u"t"_s}, {"chat_id"_L1, u"c"_s}});
    EXPECT_EQ(e.content, QString());
    EXPECT_EQ(e.messageType, u"ooc"_s);
    EXPECT_EQ(e.createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(e.state, OutboxState::waiting);
    EXPECT_EQ(e.attempts, 0);
    EXPECT_TRUE(e.attachments.isEmpty());
}

TEST(OutboxEntry, RefusesElementsOfTheWrongKind) {
    // Valid by itself, so a throw below can only come from the one value that a case puts in.
    const QJsonObject base{{"temp_id"_L1, u"t"_s}, {"chat_id"_L1, u"c"_s}};
    const std::vector<std::pair<const char*, QJsonValue>> cases = {
        {"temp_id", 7},
        {"chat_id", QJsonValue()},
        {"content", 1},
        {"attachments", u"x"_s},
        {"attachments", QJsonArray{1}},
        {"attachments", QJsonArray{QJsonObject{{"id"_L1, u"a"_s}}}},  // an attachment without url
        {"created_at", u"yesterday"_s},
        {"created_at", 1.5},
        {"state", true},
        {"attempts", u"3"_s},
        {"failure", 4},
    };
    for (const auto& [key, value] : cases) {
        // A fresh copy for each case, so a bad value from an earlier case cannot cause the throw
        // of a later one.
        QJsonObject json = base;
        // Replaces the value when the key is in the base already, which is how the two id cases
        // turn a good id into a bad one.
        json.insert(QLatin1String(key), value);
        EXPECT_THROW(OutboxEntry::fromJson(json), JsonTypeError) << key;
    }
}

TEST(OutboxEntry, CopyWithKeepsWhatIsNotGivenAndClearFailureWins) {
    const OutboxEntry e = fullEntry();
    OutboxEntry::Changes c;
    c.clearFailure = true;
    // Given together with clearFailure to show that clearing wins: the copy has no failure at all,
    // not "ignored".
    c.failure = u"ignored"_s;
    c.attempts = 4;
    const OutboxEntry copy = e.copyWith(OutboxState::waiting, c);
    EXPECT_EQ(copy.state, OutboxState::waiting);
    EXPECT_EQ(copy.attempts, 4);
    EXPECT_FALSE(copy.failure);
    EXPECT_FALSE(copy.failureCategory);
    EXPECT_FALSE(copy.failureField);
    EXPECT_EQ(copy.content, e.content);
    EXPECT_EQ(copy.mentions, e.mentions);
}

TEST(OutboxEntry, OnlyContentRefusalCodesGiveARefusal) {
    OutboxEntry e = fullEntry();
    // An assertion that stops the test, because the next lines dereference the optional.
    ASSERT_TRUE(e.refusal());
    EXPECT_EQ(e.refusal()->reason, RefusalReason::notAllowedAnywhere);
    EXPECT_EQ(e.refusal()->category, RefusalCategory::hate);
    // Category and field stay set from the full entry, so these cases show that the code alone
    // decides whether there is a refusal.
    for (const QString& other : {u"no_answer"_s, u"refused"_s, u"http_404"_s, u"rate_limited"_s}) {
        e.failure = other;
        EXPECT_FALSE(e.refusal()) << other.toStdString();
    }
    // With no code at all, refusal returns early, although a category is still there.
    e.failure.reset();
    EXPECT_FALSE(e.refusal());
}

TEST(OutboxEntry, TemporaryIdsAreVersionFourUuids) {
    // The fixed 4 is the UUID version, and the class 89ab holds the four digits that the standard
    // variant allows. The anchors also rule out braces around the id.
    static const QRegularExpression form(
        u"^temp_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    const QString a = OutboxEntry::newTempId();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, OutboxEntry::newTempId());
}

}  // namespace
}  // namespace zt
