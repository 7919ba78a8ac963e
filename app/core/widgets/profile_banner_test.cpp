// The profile banner: the picture drawn where its framing puts it (no scaling at zoom 1, growing from
// the top left corner at zoom 2 with x and y 0), and the content keys of the pending, fallback,
// given-picture and unloadable-url states, and the picture taken through the picture caches (one
// decoded ahead shows at once, a zoom asking for another size takes that one).

#include "core/widgets/profile_banner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QPainter>

#include "core/images/app_images.h"
#include "core/images/images_test_support.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// A picture whose left half is red and right half blue.
QImage halves(int w, int h) {
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return picture;
}

QImage drawn(const BannerFraming& framing, const QImage& picture) {
    QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    FramedBanner::paint(p, QRectF(0, 0, 200, 100), picture, framing);
    return canvas;
}

TEST(ProfileBannerTest, FramedPicturesLandAtTheirRectangle) {
    const QImage picture = halves(400, 100);  // twice as wide as the box at zoom 1
    // x 0 shows the left edge: all red; x 1 the right edge: all blue.
    EXPECT_EQ(drawn(BannerFraming{0, 0.5, 1}, picture).pixelColor(190, 50), QColor(Qt::red));
    EXPECT_EQ(drawn(BannerFraming{1, 0.5, 1}, picture).pixelColor(10, 50), QColor(Qt::blue));
    // Zoom 2 from the top left corner: the picture is 800 wide, the box shows its first 200.
    const QImage zoomed = drawn(BannerFraming{0, 0, 2}, halves(200, 100));
    EXPECT_EQ(zoomed.pixelColor(190, 90), QColor(Qt::red));
}

TEST(ProfileBannerTest, ContentKeysFollowTheState) {
    ProfileBanner banner;
    banner.resize(340, 120);
    EXPECT_EQ(banner.contentKey(), u"fallback"_s);
    banner.setUrl(u""_s);
    banner.setPending(true);
    EXPECT_EQ(banner.contentKey(), u"pending"_s);
    banner.setImage(halves(40, 10));
    EXPECT_EQ(banner.contentKey(), u"image"_s);
    banner.setImage(std::nullopt);
    banner.setPending(false);
    // Only web addresses are fetched: a local file or resource address is the fallback at once.
    for (const QString& local : {u"file:///nowhere/banner.png"_s, u"qrc:/icons/app.png"_s}) {
        banner.setUrl(local);
        EXPECT_EQ(banner.contentKey(), u"fallback"_s);
        EXPECT_FALSE(banner.loaded());
    }
    banner.setUrl(u"http://127.0.0.1:1/banner.png"_s);
    EXPECT_EQ(banner.contentKey(), u"banner:http://127.0.0.1:1/banner.png"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return banner.contentKey() == u"fallback"_s; }));
}

// Without a picture the banner runs from the theme's primary colour into its tertiary one.
TEST(ProfileBannerTest, TheFallbackRunsFromPrimaryIntoTertiary) {
    QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::shared_ptr<const ToolkitTheme> theme =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    QWidget host;
    ThemeScope::install(&host, theme);
    auto* banner = new ProfileBanner(&host);
    banner->resize(340, 120);
    ASSERT_EQ(banner->contentKey(), u"fallback"_s);
    const QImage shot = banner->grab().toImage();
    // The bottom right corner under the shade of black at 0.35.
    const auto shaded = [](const QColor& c) {
        return QColor(int(c.red() * 0.65), int(c.green() * 0.65), int(c.blue() * 0.65));
    };
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QColor corner = shot.pixelColor(shot.width() - 1, shot.height() - 1);
    ASSERT_GT(distance(shaded(theme->scheme.tertiary), shaded(theme->scheme.secondary)), 30);
    EXPECT_LT(distance(corner, shaded(theme->scheme.tertiary)), 16);
}

TEST(ProfileBannerTest, ThePictureComesThroughThePictureCaches) {
    const ScopedPixelRatio ratio(1);
    const QString url = u"https://pictures.invalid/banner.png"_s;
    // What the profile warm-up leaves in memory: the banner for 340 and, zoomed twice, for 680.
    const std::optional<QString> plain = AppImages::keyOf(AppImages::banner(url, 340));
    const std::optional<QString> zoomed = AppImages::keyOf(AppImages::banner(url, 680));
    ASSERT_TRUE(plain && zoomed && *plain != *zoomed);
    auto& memory = image_cache::ImageMemoryCache::instance();
    memory.put(*plain, tinyPicture(Qt::red, {512, 150}));
    memory.put(*zoomed, tinyPicture(Qt::blue, {768, 225}));

    ProfileBanner banner;
    banner.resize(340, 120);
    banner.setRequestWidth(340);
    banner.setUrl(url);
    // No request: the decoded copy is there in the same turn.
    EXPECT_TRUE(banner.loaded());
    EXPECT_EQ(banner.pictureSize(), QSize(512, 150));
    EXPECT_EQ(banner.contentKey(), u"banner:"_s + url);

    banner.setFraming(BannerFraming{0.5, 0.5, 2});
    EXPECT_EQ(banner.pictureSize(), QSize(768, 225));
    banner.setFraming(BannerFraming{0.2, 0.5, 2});  // only moves: the same picture
    EXPECT_EQ(banner.pictureSize(), QSize(768, 225));

    memory.evict(*plain);
    memory.evict(*zoomed);
}

}  // namespace
}  // namespace zt
