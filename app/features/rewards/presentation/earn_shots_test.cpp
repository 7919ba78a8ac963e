// Stills of the earn page (loading, the failure with Retry, the cards with every post status, the
// used-up invite), the proof sheet, the slot sheet with its stepper and the slot cards (empty, full)
// at 600 and 1000 px in the light and the dark theme, for the eye. Skipped unless ZT_EARN_SHOTS names
// a folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/content/content_assets.h"
#include "core/purchases/slot_gate.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/rewards/presentation/post_proof_sheet.h"
#include "features/rewards/rewards_service.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Walks one window per theme and width through the same seven states and saves a picture of each,
// 2 x 2 x 7 = 28 in all. The stub's scripted answers hold the page in its loading and failure
// states; after that its program state is edited to reach the others. The stub, preferences and
// credits service are shared by all passes, so each pass must put back what it changes. Nothing
// compares the pictures; the assertions only guard the setup.
TEST(EarnShots, ForTheEye) {
    const QString folder = qEnvironmentVariable("ZT_EARN_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP()
            << "set ZT_EARN_SHOTS to a folder to render the earn page, the sheets and the slot cards";
    }
    QDir().mkpath(folder);
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    QJsonArray platforms;
    // Paired by index with the ids below: tiktok is available and x is rejected. Keep tiktok
    // available, since its proof sheet is opened later.
    const char* statuses[] = {"available", "pending", "approved", "rejected"};
    const char* ids[] = {"tiktok", "instagram", "youtube", "x"};
    for (int i = 0; i < 4; ++i) {
        platforms.append(QJsonObject{{"id"_L1, QString::fromLatin1(ids[i])},
                                     {"status"_L1, QString::fromLatin1(statuses[i])},
                                     {"reason"_L1, u"not_disclosed"_s}});
    }
    stub.state<fake::RewardsProgramState>().platforms = platforms;
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"p.json"_s));
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    const QString base = stub.url(fake::base::credits).toString();
    CreditsService credits(http, prefs, base);
    PlatformDeviceIdentity device;
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    for (const bool dark : {false, true}) {
        // Set before the window is made, so that its widgets are built in this theme.
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        for (const int width : {600, 1000}) {
            testing::ControlsWindow window;
            window.window()->resize(width, 900);
            const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width);
            // Waits before grabbing so that page transitions and replies from the stub can finish.
            // The tag keeps the passes apart, as in earn_cards_dark_600.png.
            auto shot = [&](const QString& name) {
                testing::settleFor(350);
                window.window()->grab().save(folder + u"/"_s + name + u"_"_s + tag + u".png"_s);
            };
            // Declared after the window and so destroyed before it. The pages pointing at this
            // service must be popped before the pass ends, as happens below.
            RewardsService rewards(credits, http, device, prefs, base);
            EarnCreditsServices services;
            services.rewards = &rewards;
            // Holds the reply back until it is released by its label, so the loading picture
            // doesn't depend on timing.
            stub.scriptAlways(u"GET"_s, fake::base::credits + "/rewards"_L1, fake::Step::hang(u"load"_s));
            auto opened = testing::start(EarnCreditsScreen::open(window.home(), services));
            shot(u"earn_loading"_s);
            // Ends the standing hold first, so later requests aren't caught by it. Done after the
            // next line, it would clear the queued 500 as well.
            stub.clearScripts();
            stub.script(u"GET"_s, fake::base::credits + "/rewards"_L1, {fake::Step::status(500)});
            stub.release(u"load"_s);
            shot(u"earn_failure"_s);
            auto* screen = qobject_cast<EarnCreditsScreen*>(window.topContent());
            ASSERT_NE(screen, nullptr);
            screen->reload();
            shot(u"earn_cards"_s);
            // The third friend fills the last open place and gives the used-up card. It is taken
            // out again after the picture, or the next pass would start with a full card.
            stub.state<fake::RewardsProgramState>().friends.append(QJsonObject{{"name"_L1, u"Kai"_s}});
            testing::await(rewards.refresh());
            shot(u"earn_used_up"_s);
            stub.state<fake::RewardsProgramState>().friends.removeLast();
            screen->openPlatform(u"tiktok"_s);
            shot(u"proof_sheet"_s);
            // Two pops: the proof sheet, then the earn page under it, so that the slot sheet opens
            // over the home page.
            window.navigator()->pop();
            window.navigator()->pop();
            testing::settleFor(350);

            // All 3 places are in use, but the limit is below the maximum of 10, which leaves room
            // to step the sheet up. The full card below uses the same numbers.
            const SlotInfo info = SlotInfo::fromJson(QJsonObject{{"used"_L1, 3},
                                                                 {"limit"_L1, 3},
                                                                 {"pack_cost_credits"_L1, 50},
                                                                 {"price_step"_L1, 10},
                                                                 {"max"_L1, 10}});
            SlotSheetServices sheetServices;
            sheetServices.credits = &credits;
            // Both callbacks answer at once without the network. The purchase one is only there to
            // satisfy the call, as the sheet is popped without buying.
            auto sheet = testing::start(offerSlotPurchase(
                window.home(), chatSlotCopy(), info, [info]() -> QCoro::Task<SlotInfo> { co_return info; },
                [](int, int) -> QCoro::Task<SlotPurchaseResult> {
                    SlotPurchaseResult none;
                    co_return none;
                },
                sheetServices));
            if (auto* s = qobject_cast<SlotPurchaseSheet*>(window.topContent())) {
                // Two steps up, so that the picture shows the stepper away from its starting
                // count.
                s->more();
                s->more();
            }
            shot(u"slot_sheet"_s);
            window.navigator()->pop();
            testing::settleFor(350);
            // The three cards cover a limit of 0, a full limit that can still grow (3 of 3,
            // maximum 10) and a limit already at its maximum (50 of 50). As children of the home
            // widget they are freed with the window.
            auto* empty = new SlotCard(
                Glyph::forumOutline, u"Chats"_s,
                SlotInfo::fromJson(QJsonObject{{"limit"_L1, 0}, {"max"_L1, 5}, {"pack_cost_credits"_L1, 50}}),
                {}, window.home());
            auto* full = new SlotCard(Glyph::peopleOutline, u"Characters"_s, info, {}, window.home());
            auto* top = new SlotCard(
                Glyph::emojiEmotionsOutline, u"Stickers and emojis"_s,
                SlotInfo::fromJson(QJsonObject{{"used"_L1, 50}, {"limit"_L1, 50}, {"max"_L1, 50}}), {},
                window.home());
            window.add(top);
            window.add(full);
            window.add(empty);
            shot(u"slot_cards"_s);
        }
    }
}

}  // namespace
}  // namespace zt
