// The character JSON and the profile sections: the reader's table (required keys, strict types, the
// prose rule, lenient framing and banner flag), the writer's omissions, round trips, section and entry
// forms, kind names, and the reciprocal link at the entry and section limits.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/character/data/models/character_model.h"
#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The smallest object the reader accepts; the two times are whole seconds since 1970. Tests start
// from it and alter single keys, so a failure points at the altered key.
QJsonObject required() {
    return {{"character_id"_L1, u"c1"_s}, {"name"_L1, u"Wren"_s},        {"tag"_L1, u"wren"_s},
            {"created_by"_L1, u"u1"_s},   {"created_at"_L1, 1700000000}, {"updated_at"_L1, 1700000100}};
}

// The object is taken by value, so calls can be nested and the base stays as it was; a key already
// present is overwritten.
QJsonObject with(QJsonObject json, const QString& key, const QJsonValue& value) {
    json.insert(key, value);
    return json;
}

// Removing a key that is not there does nothing, so a misspelt key would leave a valid object and
// a test expecting a throw would fail.
QJsonObject without(QJsonObject json, const QString& key) {
    json.remove(key);
    return json;
}

// Text that does not parse gives an empty object, not an error; a slip in a literal therefore
// shows up as missing keys.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(CharacterModel, TheSixRequiredKeysAloneReadWithEveryDefaultAndWriteBackAsThemselves) {
    // Three blanks are a description without content: it is read as none, and the exact comparison
    // below also proves that neither it nor a default is written back.
    const CharacterModel m = CharacterModel::fromJson(with(required(), u"description"_s, u"   "_s));
    EXPECT_FALSE(m.description);
    EXPECT_TRUE(m.profileSections.isEmpty());
    EXPECT_EQ(m.prosePositions, (ProsePositions{0, 1}));
    EXPECT_FALSE(m.bannerHidden);
    EXPECT_FALSE(m.border || m.avatarEffect || m.profileEffect || m.cardFrame || m.bubble || m.nameplate);
    EXPECT_EQ(m.toJson(), required());
}

// Every row departs from a valid object in one key, so the throw can only come from that key. The
// nested row shows that an error deep in a section's entry fails the whole character.
TEST(CharacterModel, MalformedObjectsFail) {
    const struct {
        const char* what;
        QJsonObject json;
    } cases[] = {
        {"no id", without(required(), u"character_id"_s)},
        {"null name", with(required(), u"name"_s, QJsonValue())},
        {"no tag", without(required(), u"tag"_s)},
        {"numeric owner", with(required(), u"created_by"_s, 7)},
        {"fractional creation time", with(required(), u"created_at"_s, 1700000000.5)},
        {"creation time as text", with(required(), u"created_at"_s, u"1700000000"_s)},
        {"no update time", without(required(), u"updated_at"_s)},
        {"numeric avatar id", with(required(), u"avatar_image_id"_s, 12)},
        {"numeric description", with(required(), u"description"_s, 3)},
        {"position as text", with(required(), u"personality_position"_s, u"2"_s)},
        {"sections not a list", with(required(), u"profile_sections"_s, QJsonObject())},
        {"a section that is no object", with(required(), u"profile_sections"_s, QJsonArray{u"x"_s})},
        {"a numeric entry label",
         with(required(), u"profile_sections"_s, QJsonArray{parse(R"({"entries":[{"label":1}]})")})},
        {"a numeric border", with(required(), u"border"_s, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(CharacterModel::fromJson(c.json), JsonTypeError) << c.what;
    }
}

TEST(CharacterModel, LenientKeysAndTheProseRule) {
    const CharacterModel m = CharacterModel::fromJson(
        with(with(with(with(required(), u"description"_s, u"  quiet  "_s), u"personality_position"_s, 2),
                  u"banner_hidden"_s, u"true"_s),
             u"banner_framing"_s, parse(R"({"x":0.2,"y":0.3})")));
    // Only an all-blank description becomes none; one with content keeps its outer blanks.
    EXPECT_EQ(m.description, u"  quiet  "_s);
    EXPECT_EQ(m.prosePositions, (ProsePositions{2, 1}));
    // The flag is read leniently: the text "true" is not the boolean and counts as false without a
    // throw. Framing without its zoom is likewise dropped whole, not filled in.
    EXPECT_FALSE(m.bannerHidden);
    EXPECT_FALSE(m.bannerFraming);
    EXPECT_FALSE(CharacterModel::fromJson(with(required(), u"banner_framing"_s, u"wide"_s)).bannerFraming);
    EXPECT_TRUE(CharacterModel::fromJson(with(required(), u"banner_hidden"_s, true)).bannerHidden);
    // Unlike a blank description, an empty avatar id stays an empty text.
    EXPECT_EQ(CharacterModel::fromJson(with(required(), u"avatar_image_id"_s, u""_s)).avatarImageId, u""_s);
    // The reader checks the type, not the range: -1 is kept here and clamped to 0 only when
    // profileSlots builds the order.
    EXPECT_EQ(CharacterModel::fromJson(with(required(), u"personality_position"_s, -1)).prosePositions,
              (ProsePositions{-1, 1}));
    // A position that is not a whole 32-bit number fails the read as a wrong type does.
    for (const QJsonValue& position :
         {QJsonValue(2.9), QJsonValue(-1.7), QJsonValue(4294967298.0), QJsonValue(1e300)}) {
        // 4294967298 is 2^32 + 2, so a plain cut to 32 bits would pass it off as position 2.
        EXPECT_THROW(CharacterModel::fromJson(with(required(), u"personality_position"_s, position)),
                     JsonTypeError);
    }
}

TEST(CharacterModel, PositionsAndEmptySectionsAreWrittenOnlyWhenTheyDiffer) {
    // A list read as empty and no list at all end up as the same value, so the sections key is not
    // written in either case.
    CharacterModel m = CharacterModel::fromJson(with(required(), u"profile_sections"_s, QJsonArray()));
    EXPECT_FALSE(m.toJson().contains("profile_sections"_L1));
    EXPECT_FALSE(m.toJson().contains("personality_position"_L1));
    m.prosePositions = {1, 0};
    // With {1, 0} both keys are written; the 0 must not be mistaken for an absent value.
    EXPECT_EQ(m.toJson().value("personality_position"_L1), 1);
    EXPECT_EQ(m.toJson().value("background_position"_L1), 0);
    m.bannerHidden = false;
    EXPECT_FALSE(m.toJson().contains("banner_hidden"_L1));
}

TEST(CharacterModel, AFullObjectRoundTripsThroughModelAndEntity) {
    const QJsonObject full = parse(R"({
        "character_id":"c9","name":"Ives","description":"Captain","avatar_image_id":"img1",
        "personality":"loud","background":"sea","tag":"ives","created_by":"u2",
        "created_at":1600000000,"updated_at":1600000500,"personality_position":3,"background_position":0,
        "profile_sections":[{"title":"Kin","kind":"people","spoiler":true,
            "entries":[{"label":"Sister","value":"Mara","notes":"older","character_id":"c3"}]},
            {"title":"","kind":"text","entries":[]}],
        "banner_url":"https://cdn/b.png","banner_framing":{"x":0.25,"y":0.75,"zoom":2.5},"banner_hidden":true,
        "border":"b1","avatar_effect":"e1","profile_effect":"p1","card_frame":"f1","bubble":"u1","nameplate":"n1"})");
    const CharacterModel first = CharacterModel::fromJson(full);
    // The second section has an empty title and no entries, yet both keys come back, while its
    // spoiler flag, false, stays out; exact equality needs both rules.
    EXPECT_EQ(first.toJson(), full);
    const Character entity = first.toEntity();
    // The model keeps seconds and the entity a date: 1600000000 s becomes 1600000000000 ms.
    EXPECT_EQ(entity.createdAt.toMSecsSinceEpoch(), 1600000000000LL);
    EXPECT_EQ(entity.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(CharacterModel::fromEntity(entity), first);
    EXPECT_EQ(characterFromJson(characterToJson(entity)), entity);
}

TEST(CharacterModel, ATimeBeyondTheDateRangeFailsTheEntityWithoutOverflow) {
    CharacterModel m = CharacterModel::fromJson(required());
    // Both 64-bit extremes would overflow if multiplied by 1000 before the check; the third value
    // is the first whole second past the limit.
    for (const qint64 seconds : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                                 wire::kMaxEpochMs / 1000 + 1}) {
        // Set on the model directly, so it is the conversion in toEntity that must refuse it, not
        // the JSON reader.
        m.updatedAt = seconds;
        EXPECT_THROW(m.toEntity(), JsonTypeError) << seconds;
    }
}

TEST(ProfileSection, ReadingAndWritingSectionsAndEntries) {
    const ProfileSection empty = ProfileSection::fromJson({});
    // A missing kind reads as timeline, not as text or an error. The comparison leaves the
    // section's identity out.
    EXPECT_EQ(empty, (ProfileSection{QString(), ProfileSectionKind::timeline, false, {}}));
    EXPECT_EQ(empty.toJson(), parse(R"({"title":"","kind":"timeline","entries":[]})"));
    // Kind names are case-sensitive, and an unknown one falls back to timeline instead of
    // throwing.
    EXPECT_EQ(ProfileSection::fromJson(parse(R"({"kind":"Facts"})")).kind, ProfileSectionKind::timeline);
    EXPECT_EQ(ProfileSection::fromJson(parse(R"({"kind":"facts"})")).kind, ProfileSectionKind::facts);
    EXPECT_EQ(profileSectionKindFromName(std::nullopt), ProfileSectionKind::timeline);

    const ProfileEntry blanks =
        ProfileEntry::fromJson(parse(R"({"label":"","character_id":"","value":"x"})"));
    // Empty texts are kept on reading but left out on writing, so such an entry does not come back
    // equal: its label is empty now and none after a round trip.
    EXPECT_EQ(blanks.label, u""_s);
    EXPECT_EQ(blanks.toJson(), parse(R"({"value":"x"})"));
    const ProfileEntry nullValue = ProfileEntry::fromJson(parse(R"({"value":null})"));
    // The value is the exception: null becomes an empty text, and it is written even when empty.
    EXPECT_EQ(nullValue.value, QString());
    EXPECT_EQ(nullValue.toJson(), parse(R"({"value":""})"));
    EXPECT_TRUE(ProfileSection::listFromJson(QJsonValue()).isEmpty());
    // A section's spoiler flag is strict, whereas the character's banner flag reads a text as
    // false.
    EXPECT_THROW(ProfileSection::fromJson(parse(R"({"spoiler":"yes"})")), JsonTypeError);
    EXPECT_THROW(ProfileSection::fromJson(parse(R"({"entries":[3]})")), JsonTypeError);
}

// The entries carry no character id, so none of them counts as an existing link; their values
// differ as p0, p1 and so on.
ProfileSection people(int entries) {
    ProfileSection section{u"Family"_s, ProfileSectionKind::people, false, {}};
    for (int i = 0; i < entries; ++i) {
        section.entries.append(
            ProfileEntry{std::nullopt, u"p%1"_s.arg(i), std::nullopt, std::nullopt, std::nullopt});
    }
    return section;
}

TEST(ReciprocalLink, AddsTheEntryWithinTheLimits) {
    // 49 entries take a 50th; 50 do not, even with room for another section.
    const auto fortyNine = withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, {people(49)});
    ASSERT_TRUE(fortyNine);
    EXPECT_EQ(fortyNine->at(0).entries.size(), 50);
    EXPECT_EQ(fortyNine->at(0).entries.last(),
              (ProfileEntry{std::nullopt, u"Anna"_s, std::nullopt, std::nullopt, u"a"_s}));
    EXPECT_FALSE(withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, {people(50)}));

    // Without a people section: the 20th section is appended, a 21st is not.
    QList<ProfileSection> facts;
    for (int i = 0; i < 19; ++i) {
        facts.append(ProfileSection{u"F"_s, ProfileSectionKind::facts, false, {}});
    }
    const auto nineteen = withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, facts);
    ASSERT_TRUE(nineteen);
    EXPECT_EQ(nineteen->size(), 20);
    EXPECT_EQ(nineteen->last().kind, ProfileSectionKind::people);
    EXPECT_EQ(nineteen->last().title, u"Family"_s);
    EXPECT_EQ(facts.size(), 19);  // the input is never changed
    facts.append(ProfileSection{u"F"_s, ProfileSectionKind::facts, false, {}});
    EXPECT_FALSE(withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, facts));
}

TEST(ReciprocalLink, AnExistingLinkOfAnyKindStopsItAndTheFirstPeopleSectionTakesIt) {
    // The link sits in a timeline section, yet it stops the one that people(1) would have had room
    // for.
    ProfileSection timeline{u"Life"_s, ProfileSectionKind::timeline, false, {}};
    timeline.entries.append(ProfileEntry{std::nullopt, u"met"_s, std::nullopt, std::nullopt, u"a"_s});
    EXPECT_FALSE(withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, {timeline, people(1)}));

    const auto two = withReciprocalLink(u"a"_s, u"Family"_s, u"Anna"_s, {people(1), people(2)});
    ASSERT_TRUE(two);
    // The first people section grows from 1 entry to 2; the second keeps its own 2.
    EXPECT_EQ(two->at(0).entries.size(), 2);
    EXPECT_EQ(two->at(1).entries.size(), 2);
}

TEST(FamilyLink, TextsAndStatuses) {
    EXPECT_EQ(FamilyLinkException(FamilyLinkFailure::notFriends).toString(),
              u"FamilyLinkException(FamilyLinkFailure.notFriends)"_s);
    EXPECT_EQ(FamilyLinkException::forStatus(403).failure(), FamilyLinkFailure::notFriends);
    EXPECT_EQ(FamilyLinkException::forStatus(404).failure(), FamilyLinkFailure::gone);
    EXPECT_EQ(FamilyLinkException::forStatus(409).failure(), FamilyLinkFailure::full);
    // 500 stands for every status without a meaning of its own.
    EXPECT_EQ(FamilyLinkException::forStatus(500).failure(), FamilyLinkFailure::failed);
    EXPECT_EQ(CharacterGoneException(u"c1"_s).message(), u"Character c1 no longer exists"_s);
    EXPECT_STREQ(CharacterBatchUnsupported::instance().what(),
                 "POST /characters/batch is not on this server");
}

}  // namespace
}  // namespace zt
