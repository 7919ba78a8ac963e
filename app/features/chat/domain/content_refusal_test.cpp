/*
 * Checks both directions of the refusal code: reading answers into a ContentRefusal, and choosing
 * the place key and text for one. The second test loads the English catalogue, so a change to that
 * wording breaks its expectations.
 */
#include "features/chat/domain/content_refusal.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "l10n/localizations.h"

namespace zt {
namespace {

TEST(ContentRefusal, ReadsTheAnswer) {
    const auto hate = ContentRefusal::fromResponse(
        422, R"({"code":"content_not_allowed","category":"hate","field":"title"})");
    ASSERT_TRUE(hate);
    EXPECT_EQ(hate->reason, RefusalReason::notAllowedAnywhere);
    EXPECT_EQ(hate->category, RefusalCategory::hate);
    EXPECT_EQ(hate->field, RefusalField::title);

    // Both keys hold different known codes, so the result shows which one is read: notAllowed
    // comes from "reason", while "code" would have given notAllowedAnywhere.
    const auto reasonWins = ContentRefusal::fromResponse(
        422,
        R"({"reason":"listing_not_allowed","code":"content_not_allowed","category":"graphic_violence"})");
    EXPECT_EQ(reasonWins->reason, RefusalReason::notAllowed);
    EXPECT_EQ(reasonWins->category, RefusalCategory::graphicViolence);

    // These four fail at different steps: an unknown code, a status other than 422, text that is
    // not JSON, and JSON that is not an object.
    EXPECT_FALSE(ContentRefusal::fromResponse(422, R"({"code":"too_spicy"})"));
    EXPECT_FALSE(ContentRefusal::fromResponse(409, R"({"code":"content_not_allowed"})"));
    EXPECT_FALSE(ContentRefusal::fromResponse(422, "<html>nope</html>"));
    EXPECT_FALSE(ContentRefusal::fromResponse(422, "[1,2]"));

    // Unknown category and field codes fall back to none without losing the refusal, since the
    // reason is known. The id is trimmed to "c1", and the name of only spaces counts as missing.
    const auto blank = ContentRefusal::fromJson(QJsonObject{{"code", "listing_needs_18_plus"},
                                                            {"category", "violence"},
                                                            {"field", "wings"},
                                                            {"character_id", " c1 "},
                                                            {"character_name", "   "}});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->category, RefusalCategory::none);
    EXPECT_EQ(blank->field, RefusalField::none);
    EXPECT_EQ(blank->characterId, QStringLiteral("c1"));
    EXPECT_FALSE(blank->characterName);
    EXPECT_EQ(blank->toString(), QStringLiteral("ContentRefusal(needs18Plus, none, none, c1)"));
}

TEST(ContentRefusal, PlacesAndBodies) {
    ContentRefusal character{
        RefusalReason::notAllowedAnywhere, RefusalCategory::sexual, RefusalField::character, {}, {}};
    EXPECT_EQ(refusalWhere(character, RefusalSubject::chat), QStringLiteral("chatCharacter"));
    // Setting the name alone turns the key from "chatCharacter" into "namedCard". The last body
    // check relies on this name still being set.
    character.characterName = QStringLiteral("Elara");
    EXPECT_EQ(refusalWhere(character, RefusalSubject::chat), QStringLiteral("namedCard"));
    ContentRefusal picture{
        RefusalReason::notAllowedAnywhere, RefusalCategory::nudity, RefusalField::picture, {}, {}};
    EXPECT_EQ(refusalWhere(picture, RefusalSubject::message), QStringLiteral("messagePicture"));
    EXPECT_EQ(refusalWhere(picture, RefusalSubject::character), QStringLiteral("characterPicture"));
    // refusalWhere has no bio case for a character, so the general key is expected.
    ContentRefusal bio{RefusalReason::notAllowed, RefusalCategory::none, RefusalField::bio, {}, {}};
    EXPECT_EQ(refusalWhere(bio, RefusalSubject::character), QStringLiteral("character"));

    // owned must outlive en, which is only a reference to what it holds.
    const auto owned = lookupAppLocalizations(u"en");
    const AppLocalizations& en = *owned;
    ContentRefusal title{
        RefusalReason::notAllowedAnywhere, RefusalCategory::sexual, RefusalField::title, {}, {}};
    EXPECT_EQ(contentRefusalBody(en, title, RefusalSubject::chat),
              QStringLiteral("This chat's title has sexual content. This isn't allowed in Zantux."));
    // With category none the text names no kind of content.
    ContentRefusal unknown{
        RefusalReason::notAllowedAnywhere, RefusalCategory::none, RefusalField::text, {}, {}};
    EXPECT_EQ(contentRefusalBody(en, unknown, RefusalSubject::message),
              QStringLiteral("This message has something that isn't allowed."));
    EXPECT_EQ(contentRefusalBody(en, character, RefusalSubject::chat),
              QStringLiteral("Elara's card has sexual content. This isn't allowed in Zantux."));
}

}  // namespace
}  // namespace zt
