/*
 * Checks how a speaker is read from and written to its stored text, which message type and log
 * text it gives, and whom the composer starts with. Decoding runs through a table of texts and
 * expected speakers. A small fake repository supplies the remembered choice for the opening
 * speaker.
 */
#include "features/chat/domain/speaker.h"

#include <gtest/gtest.h>

#include "features/chat/domain/repositories/character_selection_repository.h"

namespace zt {
namespace {

TEST(Speaker, StoredForms) {
    struct Case {
        std::optional<QString> stored;
        Speaker speaker;
    };
    // The near misses fix the rules: case counts, so "Narrator" is the user themself; nothing is
    // trimmed, so the space in "character: abc" belongs to the id.
    const Case cases[] = {
        {QStringLiteral("narrator"), Speaker::narratorSpeaker()},
        {QStringLiteral("Narrator"), Speaker::yourself()},
        {std::nullopt, Speaker::yourself()},
        {QStringLiteral("character:abc"), Speaker::character(QStringLiteral("abc"))},
        {QStringLiteral("character: abc"), Speaker::character(QStringLiteral(" abc"))},
        {QStringLiteral("character:"), Speaker::yourself()},
        {QString(), Speaker::yourself()},
    };
    for (const Case& c : cases) {
        // The stored text is added to the failure message because all rows share this one line.
        EXPECT_EQ(Speaker::decode(c.stored), c.speaker)
            << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_EQ(Speaker::yourself().encode(), std::nullopt);
    EXPECT_EQ(Speaker::narratorSpeaker().encode(), QStringLiteral("narrator"));
    EXPECT_EQ(Speaker::character(QStringLiteral("c9")).encode(), QStringLiteral("character:c9"));

    EXPECT_EQ(Speaker::narratorSpeaker().wireType(), QStringLiteral("narrator"));
    EXPECT_EQ(Speaker::character(QStringLiteral("c9")).wireType(), QStringLiteral("ic"));
    EXPECT_EQ(Speaker::yourself().wireType(), QStringLiteral("ooc"));
    EXPECT_EQ(Speaker::character(QStringLiteral("c9")).toString(), QStringLiteral("Speaker.character(c9)"));
}

class FakeSelection : public CharacterSelectionRepository {
public:
    bool remembers = true;
    bool remembersSpeaker() const override { return remembers; }
    // The id is built from the chat id, so the test also sees that the right chat was asked for.
    Speaker loadSpeaker(const QString& chatId) const override { return Speaker::character(chatId + "-hero"); }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

TEST(Speaker, OpeningSpeakerFollowsTheRememberSwitch) {
    FakeSelection repo;
    EXPECT_EQ(openingSpeaker(repo, QStringLiteral("c1")), Speaker::character(QStringLiteral("c1-hero")));
    repo.remembers = false;
    // The fake would still answer "c1-hero" here, so this result shows that the switch decides,
    // not the lack of a stored speaker.
    EXPECT_EQ(openingSpeaker(repo, QStringLiteral("c1")), Speaker::yourself());
}

}  // namespace
}  // namespace zt
