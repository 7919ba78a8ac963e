// Who the mention picker offers and in which order: prefix matches first, then sort keys; the
// signed-in user, inactive people and unusable names left out; characters with their players; and
// how the picker reads keys.

#include "features/chat/presentation/mentions/mention_candidates.h"

#include <gtest/gtest.h>

#include "features/chat/presentation/widgets/composer_keys.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// The picture address ends in the user id, so a test can tell whose picture a candidate received.
ChatParticipant member(const QString& id, const QString& name, bool active = true) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    p.isActive = active;
    p.profilePicture = u"https://pics.example/"_s + id;
    return p;
}

ChatCharacter character(const QString& id, const QString& owner, bool ai = false) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    c.isAi = ai;
    return c;
}

// Keeps the list's order, so comparing the result checks the sorting as well as the content.
QStringList names(const QList<MentionCandidate>& list) {
    QStringList out;
    for (const MentionCandidate& c : list) {
        out.append(c.name());
    }
    return out;
}

// Shared chat in which most entries exercise one filter or clean-up rule; the signed-in user is
// "me".
class MentionCandidatesTest : public ::testing::Test {
protected:
    // Rosa is the signed-in user, u3 has stray spaces to tidy, u4 is inactive, u5 has a name
    // shaped like a user id and u6 a blank one. Only Aaron, Rowan and Robin Hood can be offered.
    const QList<ChatParticipant> people = {
        member(u"me"_s, u"Rosa"_s),
        member(u"u1"_s, u"Aaron"_s),
        member(u"u2"_s, u"Rowan"_s),
        member(u"u3"_s, u"  Robin   Hood "_s),
        member(u"u4"_s, u"Ronja"_s, /*active*/ false),
        member(u"u5"_s, u"0b9ad6a2-5c0e-4a49-9d51-1a2b3c4d5e6f"_s),
        member(u"u6"_s, u"   "_s),
    };
    // The owner "ai" of c3 matches no participant, while c4 belongs to the inactive u4.
    const QList<ChatCharacter> characters = {
        character(u"c1"_s, u"me"_s), character(u"c2"_s, u"u1"_s), character(u"c3"_s, u"ai"_s, true),
        character(u"c4"_s, u"u4"_s), character(u"c1"_s, u"me"_s),  // listed twice
        character(u"c9"_s, u"u1"_s),                               // not loaded yet
    };
    // Knows four characters and returns none for c9. The double space in c3's name shows that
    // character names are tidied too.
    CandidateCharacterLookup lookup = [](const QString& id) -> std::optional<CandidateCharacter> {
        static const QHash<QString, QString> known = {
            {u"c1"_s, u"Roderick"_s}, {u"c2"_s, u"Bram"_s}, {u"c3"_s, u"Oracle  Ro"_s}, {u"c4"_s, u"Ivy"_s}};
        if (!known.contains(id)) {
            return std::nullopt;
        }
        return CandidateCharacter{known.value(id), u"img-"_s + id};
    };
};

TEST_F(MentionCandidatesTest, PrefixMatchesComeFirst) {
    const MentionCandidates found = mentionCandidates(characters, lookup, u"me"_s, people, u"ro"_s);
    // Rowan and Robin begin with "ro"; Aaron only contains it and comes after them.
    EXPECT_EQ(names(found.people), (QStringList{u"Robin Hood"_s, u"Rowan"_s, u"Aaron"_s}));
    // Roderick begins with the query, Oracle Ro only contains it, and Bram and Ivy do not match.
    // Without the prefix rule, Oracle Ro would come first.
    EXPECT_EQ(names(found.characters), (QStringList{u"Roderick"_s, u"Oracle Ro"_s}));
}

TEST_F(MentionCandidatesTest, TheEmptyQueryListsEveryUsableNameButNeverMe) {
    // With nothing typed every name counts as a prefix match, so both lists fall back to sort key
    // order.
    const MentionCandidates found = mentionCandidates(characters, lookup, u"me"_s, people, QString());
    EXPECT_EQ(names(found.people), (QStringList{u"Aaron"_s, u"Robin Hood"_s, u"Rowan"_s}));
    // An inactive player's character is still a candidate; one not loaded is not.
    EXPECT_EQ(names(found.characters), (QStringList{u"Bram"_s, u"Ivy"_s, u"Oracle Ro"_s, u"Roderick"_s}));
}

TEST_F(MentionCandidatesTest, CharactersCarryTheirPlayers) {
    const MentionCandidates found = mentionCandidates(characters, lookup, u"me"_s, people, QString());
    // Looking up by name keeps these checks independent of the list order; the four offered names
    // are distinct.
    QHash<QString, MentionCandidate> byName;
    for (const MentionCandidate& c : found.characters) {
        byName.insert(c.name(), c);
    }
    const MentionCandidate mine = byName.value(u"Roderick"_s);
    EXPECT_TRUE(mine.mine);
    // Rosa is left out of the people but still named as the player of her own character.
    EXPECT_EQ(mine.ownerName, u"Rosa"_s);
    EXPECT_EQ(mine.mention, (Mention{MentionKind::character, u"c1"_s, u"Roderick"_s, std::nullopt}));
    EXPECT_EQ(mine.avatarImageId, u"img-c1"_s);

    const MentionCandidate ai = byName.value(u"Oracle Ro"_s);
    EXPECT_TRUE(ai.isAi);
    EXPECT_FALSE(ai.mine);
    // The player lookup is skipped for AI characters, so both owner fields stay unset.
    EXPECT_EQ(ai.ownerName, std::nullopt);
    EXPECT_EQ(ai.ownerPicture, std::nullopt);

    const MentionCandidate bram = byName.value(u"Bram"_s);
    EXPECT_FALSE(bram.mine);
    EXPECT_EQ(bram.ownerName, u"Aaron"_s);
    EXPECT_EQ(bram.ownerPicture, u"https://pics.example/u1"_s);
}

TEST_F(MentionCandidatesTest, ARepeatedMemberKeepsTheFirstPlaceWithTheLaterEntry) {
    // Zara replaces Zoe under u1. Both names match "z", so keeping the earlier entry or both
    // entries would change the result. Amy does not match, and without a signed-in user nobody is
    // skipped as oneself.
    QList<ChatParticipant> twice = {member(u"u1"_s, u"Zoe"_s), member(u"u2"_s, u"Amy"_s),
                                    member(u"u1"_s, u"Zara"_s)};
    const MentionCandidates found = mentionCandidates({}, lookup, std::nullopt, twice, u"z"_s);
    EXPECT_EQ(names(found.people), (QStringList{u"Zara"_s}));
}

TEST(MentionKeyOf, Table) {
    struct Case {
        int key;
        KeyPhase phase;
        MentionKey expected;
    };
    // Key_Return is the main Enter key and Key_Enter the numpad one. Arrows give the same result
    // on press and repeat, Return and Tab turn from pick to pass on repeat, and a release passes
    // even for keys the picker otherwise handles.
    const QList<Case> cases = {
        {Qt::Key_Down, KeyPhase::down, MentionKey::down},
        {Qt::Key_Down, KeyPhase::repeat, MentionKey::down},
        {Qt::Key_Up, KeyPhase::down, MentionKey::up},
        {Qt::Key_Up, KeyPhase::repeat, MentionKey::up},
        {Qt::Key_Escape, KeyPhase::down, MentionKey::close},
        {Qt::Key_Return, KeyPhase::down, MentionKey::pick},
        {Qt::Key_Enter, KeyPhase::down, MentionKey::pick},
        {Qt::Key_Tab, KeyPhase::down, MentionKey::pick},
        {Qt::Key_Return, KeyPhase::repeat, MentionKey::pass},
        {Qt::Key_Tab, KeyPhase::repeat, MentionKey::pass},
        {Qt::Key_Down, KeyPhase::up, MentionKey::pass},
        {Qt::Key_Return, KeyPhase::up, MentionKey::pass},
        {Qt::Key_A, KeyPhase::down, MentionKey::pass},
    };
    for (const Case& c : cases) {
        // Adds the key and phase to a failure message, since all rows share one assertion.
        SCOPED_TRACE(::testing::Message() << c.key << " phase " << int(c.phase));
        EXPECT_EQ(mentionKeyOf({c.key, c.phase}), c.expected);
    }
}

}  // namespace
}  // namespace zt
