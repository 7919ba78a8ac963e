// The sprite registry and the effect pictures: nothing on the first ask, the image after the loop
// turns, one raster per key, 1-pixel sizes, eviction of the least recently returned sprite, failed
// keys never retried; loadCosmeticImage clearing its key and firing `ready` on failure too; one load
// per effect picture, a missing one logged once, and the card/chat choice of `page`.

#include "core/cosmetics/shader_images.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QImageWriter>
#include <QSignalSpy>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/async/detach.h"

namespace zt::cosmetics {
namespace {

// The circle of radius 2 at (2, 2) exactly fills a 4 × 4 sprite. Tests that check only the
// bookkeeping reuse it at other sizes.
void drawDot(canvas::Canvas& c) {
    c.drawCircle(QPointF(2, 2), 2, fillPaint());
}

TEST(ShaderImages, NoneThenTheImageAfterTheLoopTurns) {
    ShaderImages& images = ShaderImages::instance();
    testing::freshImages();
    QSignalSpy ready(&images, &ShaderImages::ready);
    int draws = 0;
    auto draw = [&](canvas::Canvas& c) {
        ++draws;
        drawDot(c);
    };
    EXPECT_EQ(images.get(QStringLiteral("dot"), 4, 4, draw), nullptr);
    EXPECT_EQ(images.get(QStringLiteral("dot"), 4, 4, draw), nullptr);
    EXPECT_TRUE(images.isPending(QStringLiteral("dot")));
    // The count is already one before the loop has turned: the first call records the picture at
    // once, and the second finds the key pending and does not call `draw`.
    EXPECT_EQ(draws, 1);
    testing::drainSprites();
    const auto sprite = images.get(QStringLiteral("dot"), 4, 4, draw);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->image().size(), QSize(4, 4));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(draws, 1);

    // A 0 × 0 request is raised to 1 × 1, so it ends as a stored sprite and not as a failed key.
    images.get(QStringLiteral("zero"), 0, 0, drawDot);
    testing::drainSprites();
    EXPECT_EQ(images.get(QStringLiteral("zero"), 0, 0, drawDot)->image().size(), QSize(1, 1));
}

TEST(ShaderImages, TheFortyNinthEvictsTheLeastRecentlyReturned) {
    ShaderImages& images = ShaderImages::instance();
    testing::freshImages();
    for (int i = 0; i < 48; ++i) {
        images.get(QString::number(i), 2, 2, drawDot);
    }
    // Nothing is stored until the loop turns, so the 48 sprites are counted only after this.
    testing::drainSprites();
    ASSERT_EQ(images.size(), 48);
    ASSERT_NE(images.get(QStringLiteral("0"), 2, 2, drawDot), nullptr);  // the oldest made, now recent
    // Storing a 49th sprite has to drop one. The `get` above moved "0" to the recent end, which
    // leaves "1" as the oldest.
    images.get(QStringLiteral("48"), 2, 2, drawDot);
    testing::drainSprites();
    EXPECT_EQ(images.size(), 48);
    EXPECT_TRUE(images.contains(QStringLiteral("0")));
    EXPECT_FALSE(images.contains(QStringLiteral("1")));
    EXPECT_TRUE(images.contains(QStringLiteral("48")));
}

TEST(ShaderImages, AFailedKeyIsNeverTriedAgain) {
    ShaderImages& images = ShaderImages::instance();
    testing::freshImages();
    QSignalSpy ready(&images, &ShaderImages::ready);
    int draws = 0;
    auto draw = [&](canvas::Canvas&) { ++draws; };
    images.get(QStringLiteral("huge"), 20000, 20000, draw);  // too large to allocate
    testing::drainSprites();
    EXPECT_TRUE(images.hasFailed(QStringLiteral("huge")));
    EXPECT_EQ(images.get(QStringLiteral("huge"), 20000, 20000, draw), nullptr);
    // The picture was recorded once, before its raster failed. The second ask returns null from
    // the failed set without calling `draw`, and no `ready` fires because nothing was stored.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(ready.count(), 0);
}

QCoro::Task<void> failing() {
    throw std::runtime_error("broken");
    // The unreachable `co_return` makes this function a coroutine, so the exception is kept in the
    // task and rethrown where it is awaited. Without it the throw would leave the call itself.
    co_return;
}

TEST(LoadCosmeticImage, ClearsItsKeyAndFiresReadyOnFailureToo) {
    ShaderImages& images = ShaderImages::instance();
    testing::freshImages();
    QSignalSpy ready(&images, &ShaderImages::ready);
    bool threw = false;
    // A test body cannot `co_await`, so a coroutine lambda does. It captures by reference, so the
    // lambda itself must outlive the task.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await loadCosmeticImage(QStringLiteral("wings"), [] { return failing(); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
    };
    // A QCoro task starts running when it is called, and nothing here really suspends, so the
    // checks below need no turn of the loop.
    auto task = run();
    EXPECT_FALSE(images.isPending(QStringLiteral("wings")));
    EXPECT_TRUE(threw);
    EXPECT_EQ(ready.count(), 1);
}

using MapSource = zt::testing::MapAssetSource;

QByteArray webp(QSize size) {
    return zt::testing::pictureFile(size, 0xFF336699, "webp");
}

TEST(EffectPictures, OneLoadPerNameAndTheCardOrChatPage) {
    // Rasters left from earlier tests finish here, before the spy below starts to count `ready`.
    testing::drainSprites();
    MapSource source;
    // Only the card picture exists, so the load of the chat picture takes the missing-file path.
    source.files.insert(QStringLiteral("assets/cosmetics/effects/moon_card.webp"), webp(QSize(6, 5)));
    EffectPictures::reset();
    EffectPictures::useSource(&source);
    QSignalSpy ready(&ShaderImages::instance(), &ShaderImages::ready);
    for (int i = 0; i < 3; ++i) {
        // The limit is 1.2 × 76 = 91.2: this width meets it exactly and asks for the card, while
        // the next one, 90.44, asks for the chat picture.
        EffectPictures::page(QStringLiteral("moon"), 76, 76 * 1.2);
        EffectPictures::page(QStringLiteral("moon"), 76, 76 * 1.19);
    }
    testing::drainSprites();
    // Loads finish as events of this loop, so it is turned a few more times before the pictures
    // are read.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(EffectPictures::page(QStringLiteral("moon"), 76, std::nan("")).size(), QSize(6, 5));
    EXPECT_TRUE(EffectPictures::image(QStringLiteral("moon_chat")).isNull());
    // Six calls of `page` and the two asks above read each file once, in the order of first
    // asking.
    EXPECT_EQ(source.asked, (QStringList{QStringLiteral("assets/cosmetics/effects/moon_card.webp"),
                                         QStringLiteral("assets/cosmetics/effects/moon_chat.webp")}));
    EXPECT_EQ(ready.count(), 2);  // the missing one ends its load too
    // The source lives on this test's stack, so it must be unset before the test returns, and the
    // pictures read from it are forgotten.
    EffectPictures::useSource(nullptr);
    EffectPictures::reset();
}

}  // namespace
}  // namespace zt::cosmetics
