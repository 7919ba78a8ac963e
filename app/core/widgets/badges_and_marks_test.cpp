/*
 * Tests the small marks set on or beside other widgets (count pills, new-feature dots and labels),
 * the service that remembers which features were seen, and the avatar size steps. Where positions
 * matter, a parent is shown and pending events are run before the geometry is read. The service
 * tests start from a preferences file in a temporary directory, and what it holds before
 * `initialize` decides whether the known features begin as unseen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/services/feature_discovery_service.h"
#include "core/theme/notice_dot.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/notice_badge.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

TEST(NoticeCountText, DigitsBelowAHundredElseNinetyNinePlus) {
    // Both sides of the limit are covered: 99 is still written out, 100 is the first to become
    // 99+.
    const std::pair<int, const char*> cases[] = {{0, "0"},   {1, "1"},     {42, "42"},
                                                 {99, "99"}, {100, "99+"}, {5000, "99+"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(noticeCountText(count), QString::fromLatin1(text)) << count;
    }
}

TEST(NoticeCountPill, SizeRingAndWhatItReads) {
    NoticeCount plain(7, 16);
    // Size + 2 × ring at least; one digit stays (nearly) a circle, whatever the font's digit width.
    EXPECT_EQ(plain.sizeHint().height(), 16);
    EXPECT_GE(plain.sizeHint().width(), 16);
    EXPECT_LE(plain.sizeHint().width(), 18);
    NoticeCount ringed(7, 16, QColor(Qt::white));
    // The ring counts on both sides: 16 + 2 × 2 = 20.
    EXPECT_EQ(ringed.sizeHint().height(), 20);
    EXPECT_GE(ringed.sizeHint().width(), 20);
    NoticeCount wide(250, 16);
    EXPECT_GT(wide.sizeHint().width(), wide.sizeHint().height()) << "a pill for 99+";
    // The accessible name follows the shortened text, not the real count of 250; a label, when
    // given, comes after a comma.
    EXPECT_EQ(wide.accessibleName(), QStringLiteral("99+"));
    NoticeCount named(3, 16, std::nullopt, QStringLiteral("unread"));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("3, unread"));
}

TEST(NoticeBadgeMark, HidesBelowOneAndSitsOverTheStartCorner) {
    QWidget parent;
    auto* badge = new NoticeBadge(0, new GlyphIcon(Glyph::chatBubble), std::nullopt, &parent);
    badge->move(30, 20);
    badge->resize(24, 24);
    parent.resize(100, 100);
    parent.show();
    QCoreApplication::processEvents();
    // A count of 0 keeps the pill hidden even though the parent and the badge are shown.
    EXPECT_FALSE(badge->pill()->isVisible());

    badge->setCount(5);
    QCoreApplication::processEvents();
    ASSERT_TRUE(badge->pill()->isVisible());
    EXPECT_EQ(badge->pill()->parentWidget(), &parent) << "it may reach beyond the child";
    // The pill is placed in the parent's coordinates: 12 right of the badge's left edge and 8
    // above its top, here (42, 12).
    EXPECT_EQ(badge->pill()->pos(), QPoint(30 + 12, 20 - 8));

    // The pill is a sibling of the badge, so Qt neither moves nor hides it along with the badge.
    // The badge has to pass both on, which these steps check.
    badge->move(40, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(badge->pill()->pos(), QPoint(40 + 12, 30 - 8));
    badge->hide();
    EXPECT_FALSE(badge->pill()->isVisible());
}

TEST(NewFeatureDotMark, ADotOfTwelveWithInsetMinusThreeOverhangsByThree) {
    QWidget parent;
    NewFeatureDot::Options options;
    options.size = 12;
    options.inset = -3;
    options.fit = StackFit::passthrough;
    auto* mark = new NewFeatureDot(true, new GlyphIcon(Glyph::person), options, &parent);
    mark->setGeometry(20, 20, 24, 24);
    parent.resize(100, 100);
    parent.show();
    QCoreApplication::processEvents();
    NoticeDot* dot = mark->dot();
    ASSERT_NE(dot, nullptr);
    EXPECT_DOUBLE_EQ(dot->diameter(), 12);
    // The child's right edge is 20 + 24 = 44; 3 further out is 47, and less the diameter of 12 the
    // dot starts at x 35. Its top is 20 - 3 = 17.
    EXPECT_EQ(dot->geometry(), QRect(20 + 24 + 3 - 12, 20 - 3, 12, 12));

    mark->setShow(false);
    // A mark that is switched off gives a null dot, not a hidden one, so callers must check the
    // pointer.
    EXPECT_EQ(mark->dot(), nullptr);
}

TEST(NewFeatureDotMark, InlineDotFollowsTheChild) {
    NewFeatureDot::Options options;
    options.inlineDot = true;
    NewFeatureDot mark(true, new GlyphIcon(Glyph::person), options);
    // The gap and the dot add 16 to the icon's width of 24, while the height stays the icon's.
    EXPECT_EQ(mark.sizeHint(), QSize(24 + 8 + 8, 24));
}

class FeatureDiscoveryTest : public ::testing::Test {
protected:
    // Declared before the preferences because members are made in order and destroyed in reverse:
    // the directory exists when the file's path is formed and is removed only after the
    // preferences are gone.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_ =
        std::make_unique<prefs::Preferences>(dir_.filePath("p.json"));
};

TEST_F(FeatureDiscoveryTest, AFreshInstallShowsNoDotsAnEarlierOneShowsThem) {
    FeatureDiscoveryService fresh(*prefs_);
    testing::await(fresh.initialize());
    for (const QString& id : FeatureDiscoveryService::knownFeatures()) {
        EXPECT_FALSE(fresh.isUnseen(id)) << id.toStdString();
    }

    QTemporaryDir other;
    prefs::Preferences existing(other.filePath("p.json"));
    // A value stored before `initialize` makes this an earlier install, whose known features start
    // as unseen.
    existing.setString(QStringLiteral("app_locale"), QStringLiteral("de"));
    FeatureDiscoveryService updated(existing);
    testing::await(updated.initialize());
    EXPECT_TRUE(updated.isUnseen(QStringLiteral("themes.tab")));
    // One unseen id is enough; the unknown one beside it does not spoil the answer.
    EXPECT_TRUE(updated.anyUnseen({QStringLiteral("nope"), QStringLiteral("roles.row")}));
    EXPECT_FALSE(updated.isUnseen(QStringLiteral("nope"))) << "unknown ids are never unseen";
}

TEST_F(FeatureDiscoveryTest, MarkSeenWritesOnceAndNotifies) {
    // Without this stored value the install would count as fresh, every feature would already be
    // seen, and marking one would change nothing.
    prefs_->setString(QStringLiteral("credits_balance"), QStringLiteral("1"));
    FeatureDiscoveryService service(*prefs_);
    testing::await(service.initialize());
    int changes = 0;
    QObject::connect(&service, &FeatureDiscoveryService::changed, [&] { ++changes; });
    // An unknown id is ignored without a signal.
    service.markSeen(QStringLiteral("unknown.feature"));
    EXPECT_EQ(changes, 0);
    service.markSeen(QStringLiteral("themes.tab"));
    service.markSeen(QStringLiteral("themes.tab"));
    // The second call finds the feature already seen and stays silent.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(service.isUnseen(QStringLiteral("themes.tab")));
    service.markAllSeen(
        {QStringLiteral("dice.menu"), QStringLiteral("dice.tray"), QStringLiteral("themes.tab")});
    // Two of the three ids are new, yet the whole batch sends a single signal, taking the count
    // from 1 to 2.
    EXPECT_EQ(changes, 2);
    service.markAllSeen({QStringLiteral("dice.menu")});
    // A batch with nothing new in it sends none.
    EXPECT_EQ(changes, 2);
}

TEST_F(FeatureDiscoveryTest, AMarkShowsTheDotUntilItsFeaturesAreSeen) {
    prefs_->setString(QStringLiteral("credits_balance"), QStringLiteral("1"));
    FeatureDiscoveryService service(*prefs_);
    testing::await(service.initialize());
    QWidget parent;
    auto* mark = new NewFeatureMark({QStringLiteral("roles.row"), QStringLiteral("roles.chat_menu")},
                                    new GlyphIcon(Glyph::group), &service, &parent);
    // The mark is not told of the changes below by the test; it has to follow the service by
    // itself.
    EXPECT_TRUE(mark->showsDot());
    service.markSeen(QStringLiteral("roles.row"));
    EXPECT_TRUE(mark->showsDot()) << "one of its features is still unseen";
    service.markSeen(QStringLiteral("roles.chat_menu"));
    EXPECT_FALSE(mark->showsDot());

    // With no service to ask, the mark shows no dot, even for an id that is known.
    NewFeatureMark bare({QStringLiteral("roles.row")}, new GlyphIcon(Glyph::group),
                        static_cast<FeatureDiscoveryService*>(nullptr));
    EXPECT_FALSE(bare.showsDot());
    EXPECT_EQ(bare.dot(), nullptr);
}

TEST(AvatarSizes, GrowAndReadAsTheirNames) {
    EXPECT_LT(diameterOf(AvatarSize::small), diameterOf(AvatarSize::medium));
    EXPECT_LT(diameterOf(AvatarSize::medium), diameterOf(AvatarSize::large));
    EXPECT_LT(diameterOf(AvatarSize::large), diameterOf(AvatarSize::extraLarge));
    // The largest step is answered after the switch and not inside it, so it is checked by itself.
    EXPECT_EQ(toString(AvatarSize::extraLarge), QStringLiteral("AvatarSize.extraLarge"));
    EXPECT_EQ(toString(AvatarSize::small), QStringLiteral("AvatarSize.small"));
}

TEST(NewFeatureLabel, IsAPillAroundItsLabel) {
    NewFeatureBadge badge(QStringLiteral("New"));
    EXPECT_GT(badge.sizeHint().width(), 12);
    EXPECT_EQ(badge.sizeHint().height(), 11 + 4);
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("New"));
}

}  // namespace
}  // namespace zt
