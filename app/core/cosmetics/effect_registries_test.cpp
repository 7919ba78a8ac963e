// The avatar effect and profile effect registries and the scene contract: the tables' order, each
// joined id giving its class with the table's still time and head-room flag, exact matching (case,
// spaces), the fall-through to the picture hats and scenes of the art index (hat fit or not, the
// hat's head room per radius), the stacking questions; the scene base's card area, scale and
// darkness, and the particle tables.

#include <gtest/gtest.h>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/art_painters.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"

namespace zt::cosmetics {
namespace {

// Checks that an id is looked up first in the built-in tables and then in the art index, and what
// the scene base answers by default. The index is state shared by the whole process: a test
// installs items with ArtItems::use and reads them back through the lookup functions, and this
// fixture empties the index after each test so that no item leaks into the next one. The checks on
// the tables run before anything is installed and rely on that. The SceneArt tests use no index
// and need no fixture.
class ArtIndexTest : public ::testing::Test {
protected:
    void TearDown() override { ArtItems::use({}); }

    static ArtItem item(const QString& id, CosmeticKind kind, bool animated = false) {
        ArtItem item;
        item.id = id;
        item.kind = kind;
        item.picture = QStringLiteral("assets/cosmetics/art/x.webp");
        item.width = 340;
        item.height = 332;
        item.animated = animated;
        return item;
    }
    static ArtItem hatItem(const QString& id, bool animated, QList<QPointF> outline) {
        ArtItem hat = item(id, CosmeticKind::avatarEffect, animated);
        // The outline is the one part of the fit that varies between tests, because the head room
        // depends on it: an empty outline gives a hat without head room.
        hat.hat = HatFit{-0.5, -1.5, 1.0, true, std::move(outline)};
        return hat;
    }
};

TEST_F(ArtIndexTest, AvatarEffectsAreKnownInTableOrderAndJoinedIdsGiveTheirPainters) {
    const auto& entries = avatarEffectEntries();
    ASSERT_EQ(entries.size(), 29u);
    EXPECT_EQ(entries.front().id, QStringLiteral("avatar.sparkle"));
    EXPECT_EQ(entries[4].id, QStringLiteral("avatar.glitch"));
    EXPECT_EQ(entries.back().id, QStringLiteral("avatar.moonglow"));
    for (const AvatarEffectEntry& entry : entries) {
        SCOPED_TRACE(qPrintable(entry.id));
        const auto art = avatarEffectArtFor(entry.id);
        if (!entry.make) {
            EXPECT_EQ(art, nullptr);  // not joined yet: falls through to an index without it
            continue;
        }
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->stillTime(), entry.stillTime);
        EXPECT_EQ(art->hasHeadRoom(), entry.hasHeadRoom);
        // The first painter is still held here, so a different address proves a second object and
        // not reused memory.
        EXPECT_NE(avatarEffectArtFor(entry.id), art);  // a new painter per call
    }
    EXPECT_NE(dynamic_cast<GlitchEffect*>(avatarEffectArtFor(QStringLiteral("avatar.glitch")).get()),
              nullptr);
    // Each string differs from a joined id by case, a space or missing letters, so null shows that
    // the lookup neither folds case nor trims.
    for (const char* other :
         {"AVATAR.GLITCH", "Avatar.glitch", " avatar.glitch", "avatar.glitch ", "avatar.", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(avatarEffectArtFor(QString::fromLatin1(other)), nullptr);
    }
    EXPECT_EQ(avatarEffectArtFor(std::nullopt), nullptr);
}

TEST_F(ArtIndexTest, UnknownAvatarEffectsFallThroughToPictureHatsWithAHatFit) {
    // A triangle with its base at y -0.6 and its tip at y -1.6; y grows downwards, so the tip
    // points up.
    const QList<QPointF> outline = {{-0.5, -0.6}, {0, -1.6}, {0.5, -0.6}};
    ArtItems::use({hatItem(QStringLiteral("avatar.tophat"), false, outline),
                   hatItem(QStringLiteral("avatar.flaghat"), true, outline),  // an animated picture hat
                   hatItem(QStringLiteral("avatar.moonglow"), true, outline),  // joined: the item is never read
                   hatItem(QStringLiteral("avatar.flat"), true, {}),
                   item(QStringLiteral("avatar.nohat"), CosmeticKind::avatarEffect)});

    auto hat = avatarEffectArtFor(QStringLiteral("avatar.tophat"));
    auto* art = dynamic_cast<ArtHat*>(hat.get());
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->hasHeadRoom());
    EXPECT_EQ(art->stillTime(), 0);
    const auto room = art->headRoom(24);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->radius(), 24);
    EXPECT_FALSE(room->crossings.empty());
    // Radius 24 is asked for twice before another radius, which shows that the room is kept
    // between calls. `room` keeps the first one alive, so the addresses can be compared.
    EXPECT_EQ(art->headRoom(24), room);
    EXPECT_NE(art->headRoom(30), room);

    auto animated = avatarEffectArtFor(QStringLiteral("avatar.flaghat"));
    ASSERT_NE(dynamic_cast<ArtHat*>(animated.get()), nullptr);
    EXPECT_EQ(animated->stillTime(), -1);
    // The installed item is animated and would answer -1 like the flag hat, so 3 shows that the
    // table wins over the index.
    EXPECT_EQ(avatarEffectArtFor(QStringLiteral("avatar.moonglow"))->stillTime(), 3);
    // An empty outline still gives a painter, only without head room, while an item with no hat
    // fit gives no painter at all.
    EXPECT_EQ(avatarEffectArtFor(QStringLiteral("avatar.flat"))->headRoom(24), nullptr);
    EXPECT_EQ(avatarEffectArtFor(QStringLiteral("avatar.nohat")), nullptr);
    EXPECT_EQ(avatarEffectArtFor(QStringLiteral("avatar.missing")), nullptr);
}

TEST_F(ArtIndexTest, ProfileEffectsFallThroughToPictureScenesAndStackBySceneFlags) {
    const auto& entries = profileEffectEntries();
    ASSERT_EQ(entries.size(), 22u);
    EXPECT_EQ(entries.front().id, QStringLiteral("profile.snow"));
    EXPECT_EQ(entries.back().id, QStringLiteral("profile.moonbeams"));
    for (const ProfileEffectEntry& entry : entries) {
        SCOPED_TRACE(qPrintable(entry.id));
        const auto scene = profileEffectArtFor(entry.id);
        if (!entry.make) {
            EXPECT_EQ(scene, nullptr);
            continue;
        }
        ASSERT_NE(scene, nullptr);
        // A table entry may leave its still time out; the scene's own value is then not compared.
        if (entry.stillTime) {
            EXPECT_EQ(scene->stillTime(), *entry.stillTime);
        }
        EXPECT_EQ(scene->needsLayer(), entry.needsLayer);
        EXPECT_EQ(scene->behindContent(), entry.behindContent);
        EXPECT_EQ(scene->behindAvatar(), entry.behindAvatar);
        // The answers by id must agree with the flags of the scene itself, or stacking would
        // depend on which of the two was asked.
        EXPECT_EQ(profileEffectBehindAvatar(entry.id), entry.behindAvatar);
        EXPECT_EQ(profileEffectBehindContent(entry.id), entry.behindContent);
    }

    ArtItems::use({item(QStringLiteral("profile.picture"), CosmeticKind::profileEffect, true),
                   item(QStringLiteral("profile.still"), CosmeticKind::profileEffect),
                   hatItem(QStringLiteral("avatar.tophat"), false, {})});
    auto scene = profileEffectArtFor(QStringLiteral("profile.picture"));
    ASSERT_NE(dynamic_cast<ArtScene*>(scene.get()), nullptr);
    EXPECT_EQ(scene->stillTime(), -1);
    EXPECT_EQ(profileEffectArtFor(QStringLiteral("profile.still"))->stillTime(), 0);
    // A picture scene has no table row to take flags from: it needs no layer and stacks behind
    // both content and avatar.
    EXPECT_FALSE(scene->needsLayer());
    EXPECT_TRUE(profileEffectBehindContent(QStringLiteral("profile.picture")));
    EXPECT_TRUE(profileEffectBehindAvatar(QStringLiteral("profile.picture")));
    // The hat is installed in the index, so its null here shows that an avatar item is not handed
    // out as a scene.
    for (const char* none : {"avatar.tophat", "PROFILE.PICTURE", "profile.unknown"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(profileEffectArtFor(QString::fromLatin1(none)), nullptr);
        EXPECT_FALSE(profileEffectBehindAvatar(QString::fromLatin1(none)));
        EXPECT_FALSE(profileEffectBehindContent(QString::fromLatin1(none)));
    }
    EXPECT_EQ(profileEffectArtFor(std::nullopt), nullptr);
}

// Overrides nothing but paint, so the values read from it are those of the base class.
class PlainScene final : public SceneArt {
public:
    void paint(canvas::Canvas&, QSizeF, double) override {}
};

TEST(SceneArt, CardAreaScaleAndDarkness) {
    PlainScene scene;
    EXPECT_EQ(scene.stillTime(), 3);
    EXPECT_FALSE(scene.needsLayer());
    EXPECT_FALSE(scene.behindContent());
    EXPECT_FALSE(scene.behindAvatar());
    EXPECT_EQ(scene.cardArea(QSizeF(340, 480)), QRectF(0, 0, 340, 480));
    struct Case {
        QSizeF size;
        double scale;
    };
    // The cases fit the shorter side divided by 340, held within 0.4 to 1.6: 170 gives 0.5, 100
    // would give 0.29 and is raised to 0.4, 1000 would give 2.94 and is lowered to 1.6.
    for (const Case& c : {Case{{340, 480}, 1.0}, Case{{480, 340}, 1.0}, Case{{100, 500}, 0.4},
                          Case{{1000, 1200}, 1.6}, Case{{170, 400}, 0.5}}) {
        EXPECT_DOUBLE_EQ(scene.scaleFor(c.size), c.scale) << c.size.width() << " × " << c.size.height();
    }
    scene.cardRect = QRectF(24, 24, 1000, 1000);
    // By its size alone 44 by 44 would scale to 0.4. With cardRect set, the size passed in no
    // longer counts and the card's 1000 gives 1.6.
    EXPECT_EQ(scene.cardArea(QSizeF(44, 44)), QRectF(24, 24, 1000, 1000));
    EXPECT_DOUBLE_EQ(scene.scaleFor(QSizeF(44, 44)), 1.6);

    EXPECT_TRUE(scene.onDark());  // no surface
    EXPECT_DOUBLE_EQ(relativeLuminance(0xFF000000), 0);
    EXPECT_DOUBLE_EQ(relativeLuminance(0xFFFFFFFF), 1);
    // Grey 148 lies just below a luminance of 0.3, grey 149 just above.
    EXPECT_LT(relativeLuminance(0xFF949494), 0.3);
    EXPECT_GT(relativeLuminance(0xFF959595), 0.3);
    // One grey step flips the answer, which pins the limit between dark and light close to a
    // luminance of 0.3.
    scene.surface = canvas::Color(0xFF949494);
    EXPECT_TRUE(scene.onDark());
    scene.surface = canvas::Color(0xFF959595);
    EXPECT_FALSE(scene.onDark());
}

TEST(SceneArt, SeedsAdvanceSixteenHashesPerParticle) {
    // Two particles with three values each: the second starts at hash 16, not 3, so a particle's
    // first values stay the same when more values are asked for per particle.
    const std::vector<double> seeds = SceneArt::seeds(2, 3, 101);
    const std::vector<double> expected = {hash01(0, 101),  hash01(1, 101),  hash01(2, 101),
                                          hash01(16, 101), hash01(17, 101), hash01(18, 101)};
    EXPECT_EQ(seeds, expected);
    EXPECT_EQ(SceneArt::seeds(56, 6, 101).size(), 336u);
    EXPECT_TRUE(SceneArt::seeds(0, 6, 1).empty());
}

}  // namespace
}  // namespace zt::cosmetics
