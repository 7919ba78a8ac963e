// The one source of the platform's no-animations setting: taken from the engine's view and followed
// while it changes, nothing from any other widget, and read by every feature's motion switch unless
// a test forced that switch.

#include "core/platform/platform_motion.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_view.h"
#include "features/chat/pictures/picture_reveal.h"
#include "features/chat/presentation/widgets/channel_group.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/profile/presentation/terms_sheet.h"

namespace zt {
namespace {

// The setting is a static that outlives each test. Without the reset, a test that ends with it on
// would make the next test in the same process start without animations.
class PlatformMotionTest : public ::testing::Test {
protected:
    void TearDown() override { PlatformMotion::setAnimationsDisabled(false); }
};

TEST_F(PlatformMotionTest, TakenFromTheEngineViewAndFollowed) {
    QWidget plain;
    // A plain widget fails the cast in follow, so the flag keeps its initial false.
    PlatformMotion::follow(&plain);
    EXPECT_FALSE(PlatformMotion::animationsDisabled());

    engine::EngineView view;
    // Set before follow, so the first true can only come from the value follow reads at once; the
    // two later changes can only arrive through the signal.
    view.setAnimationsDisabled(true);
    PlatformMotion::follow(&view);
    EXPECT_TRUE(PlatformMotion::animationsDisabled());
    view.setAnimationsDisabled(false);
    EXPECT_FALSE(PlatformMotion::animationsDisabled());
    view.setAnimationsDisabled(true);
    EXPECT_TRUE(PlatformMotion::animationsDisabled());
}

TEST_F(PlatformMotionTest, EveryFeatureSwitchReadsThePlatformUnlessATestForcedIt) {
    // Each row pairs a feature's getter with its setter. The platform is checked before anything
    // is forced, because the table has no call that undoes a force.
    const struct {
        const char* name;
        std::function<bool()> reduced;
        std::function<void(bool)> force;
    } switches[] = {
        {"composer", composerAnimationsDisabled, setComposerAnimationsDisabled},
        {"hold menu", holdMenuAnimationsDisabled, setHoldMenuAnimationsDisabled},
        {"terms sheet", TermsGateOverlay::reducedMotion, TermsGateOverlay::setReducedMotion},
        {"channel groups", ChannelGroupMotion::reduced, ChannelGroupMotion::setReduced},
        {"picture reveal", PictureMotion::reduced, PictureMotion::setReduced},
        {"first-run tour", TourMotion::reduced, TourMotion::setReduced},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        PlatformMotion::setAnimationsDisabled(true);
        EXPECT_TRUE(s.reduced());
        PlatformMotion::setAnimationsDisabled(false);
        EXPECT_FALSE(s.reduced());
        s.force(true);
        EXPECT_TRUE(s.reduced());
        s.force(false);
        // The platform now says the opposite of the forced value, so a switch that still read the
        // platform would answer true.
        PlatformMotion::setAnimationsDisabled(true);
        EXPECT_FALSE(s.reduced()) << "a forced switch ignores the platform";
    }

    MotionOverride own;
    // The loop left the platform's setting on. A force that survived clear would give false here,
    // so true shows that the platform is read again.
    own.force(false);
    own.clear();
    EXPECT_TRUE(own.reduced());
}

}  // namespace
}  // namespace zt
