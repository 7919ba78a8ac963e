// The app icon over a fake platform on the icon channel: the state read at load (a choice re-applied
// when the platform applies changes on leaving, the platform's icon saved otherwise), no handler as
// the desktop has it, the icons offered (the seasonal one in use kept, one offered by a configuration
// fetched during the run added to an open screen), and the picker's one change at a time and its
// failure message.

#include "core/app_icon/app_icon_service.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_update/testing/fake_plain_http.h"
#include "core/app_update/update_gate.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/profile/presentation/app_icon_screen.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;

// Builds the platform's getState reply. Without a `current`, the key is still present but holds a
// null value, so the service sees an answer that names no icon.
engine::EncodableValue stateMap(bool supported, bool appliesOnLeave, std::optional<QString> current) {
    engine::EncodableMap map;
    map.emplace(engine::EncodableValue(u"supported"_s), engine::EncodableValue(supported));
    map.emplace(engine::EncodableValue(u"appliesOnLeave"_s), engine::EncodableValue(appliesOnLeave));
    map.emplace(engine::EncodableValue(u"current"_s),
                current ? engine::EncodableValue(*current) : engine::EncodableValue());
    return engine::EncodableValue(std::move(map));
}

// Each test starts with an empty preferences file, a gate that has fetched nothing and a service
// on the app's end of `link_`, while `native_` plays the platform on the other end. No handler is
// installed until `serve` is called, so a test that skips it sees the desktop's situation.
class AppIconServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        auto http = std::make_unique<testing::FakePlainHttp>();
        // Taken before the move below leaves `http` empty; the tests script the gate's replies
        // through this pointer, so it is good only while the gate keeps the object.
        http_ = http.get();
        gate_ = std::make_unique<UpdateGate>(
            QUrl(u"https://zantu.example/app-config.json"_s), *prefs_, [] { return AppVersion{}; },
            std::move(http), &clock_);
        service_ = std::make_unique<AppIconService>(*prefs_, *gate_, &link_.app());
    }

    // The platform answers getState with `state`, and setIcon with `setAnswer` (recording the ids).
    void serve(engine::EncodableValue state,
               engine::EncodableValue setAnswer = engine::EncodableValue(true)) {
        // `state` and `setAnswer` are captured by value because the handler runs long after
        // `serve` has returned. Calling `serve` again replaces the answers for the calls that
        // follow.
        native_.setMethodCallHandler(
            [this, state, setAnswer](const engine::MethodCall& call, engine::MethodResult result) {
                calls_.append(call.method);
                if (call.method == u"getState"_s) {
                    result.success(state);
                    return;
                }
                // Any method other than getState is treated as setIcon. A call whose arguments are
                // not a map, or whose icon is missing or not a string, is recorded as an empty
                // string, so a malformed call still shows up when the sent ids are compared.
                const auto* args = call.arguments.getIf<engine::EncodableMap>();
                const engine::EncodableValue* icon = args ? engine::findValue(*args, u"icon"_s) : nullptr;
                sentIcons_.append(icon && icon->getIf<QString>() ? *icon->getIf<QString>() : QString());
                // Keeping the result unanswered leaves the service's setIcon suspended, which lets
                // a test look at the screen in the middle of a change. The test must answer it
                // through `held_` later.
                if (holdSet_) {
                    held_.push_back(result);
                    return;
                }
                result.success(setAnswer);
            });
    }

    // Members are destroyed in reverse order of declaration: the service goes before the link, the
    // gate and the preferences it was given by reference, and the directory goes last.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    testing::FakePlainHttp* http_ = nullptr;
    std::unique_ptr<UpdateGate> gate_;
    engine::MessengerLink link_;
    engine::MethodChannel native_{&link_.platform(), AppIconService::kChannel};
    std::unique_ptr<AppIconService> service_;
    QStringList calls_;
    QStringList sentIcons_;
    bool holdSet_ = false;
    std::vector<engine::MethodResult> held_;
};

// Each row gives what was saved and what the platform reports, then what must be sent, stored and
// current afterwards. In the first row "default" is saved while the platform says "pink":
// "default" is sent, the fake answers true, and the standard icon becomes current.
TEST_F(AppIconServiceTest, LoadReadsThePlatformOnceAndKeepsThePreferenceInStep) {
    const struct {
        const char* name;
        bool appliesOnLeave;
        std::optional<QString> saved;
        QString platform;
        QStringList setSent;
        QString storedAfter;
        AppIcon current;
    } cases[] = {
        // A choice not yet in effect may have been dropped: sent again.
        {"re-applied", true, u"default"_s, u"pink"_s, {u"default"_s}, u"default"_s, AppIcon::standard},
        // Nothing saved: the platform's icon is stored, nothing is sent.
        {"platform saved", true, std::nullopt, u"pink"_s, {}, u"pink"_s, AppIcon::pink},
        // Changes that apply at once: the platform's icon wins.
        {"applies at once", false, u"halloween"_s, u"pink"_s, {}, u"pink"_s, AppIcon::pink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one preferences object. Without this, the "default" stored by the first
        // row would make the second look as if a choice had been saved.
        prefs_->remove(AppIconService::kPreferenceKey);
        if (c.saved) {
            prefs_->setString(AppIconService::kPreferenceKey, *c.saved);
        }
        // The platform's state is read once per service, so each row needs a new one.
        service_ = std::make_unique<AppIconService>(*prefs_, *gate_, &link_.app());
        calls_.clear();
        sentIcons_.clear();
        serve(stateMap(true, c.appliesOnLeave, c.platform));
        QSignalSpy changed(service_.get(), &AppIconService::changed);
        await(service_->load());
        // The second load must share the first one's read: the count of getState calls below stays
        // at 1.
        await(service_->load());
        EXPECT_EQ(calls_.count(u"getState"_s), 1);
        EXPECT_EQ(sentIcons_, c.setSent);
        EXPECT_EQ(prefs_->getString(AppIconService::kPreferenceKey), c.storedAfter);
        EXPECT_EQ(service_->current(), c.current);
        EXPECT_TRUE(service_->supported());
        // Only a lower bound, so the test does not depend on how many steps a load announces.
        EXPECT_GE(changed.count(), 1);
    }
}

// Covers two ways the platform can fail to answer: no handler at all, and a handler that replies
// with an error. Both leave the service unsupported and make `setIcon` answer false.
TEST_F(AppIconServiceTest, WithoutAHandlerOrWithAnErrorNothingChanges) {
    QSignalSpy changed(service_.get(), &AppIconService::changed);
    await(service_->load());
    EXPECT_FALSE(service_->supported());
    EXPECT_EQ(service_->current(), AppIcon::standard);
    EXPECT_FALSE(await(service_->setIcon(AppIcon::pink)));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs_->getString(AppIconService::kPreferenceKey).has_value());

    // The first service has already used up its single read, so the error case needs a fresh one.
    // The spy above watched the old service and is not consulted again.
    service_ = std::make_unique<AppIconService>(*prefs_, *gate_, &link_.app());
    native_.setMethodCallHandler(
        [](const engine::MethodCall&, engine::MethodResult result) { result.error(u"E1"_s, u"broken"_s); });
    await(service_->load());
    EXPECT_FALSE(service_->supported());
    EXPECT_FALSE(await(service_->setIcon(AppIcon::pink)));
}

// Christmas is on offer at first only because it is in use, since the gate has fetched no
// configuration yet. Switching to pink therefore drops it from the list, and the later fetch
// brings it back.
TEST_F(AppIconServiceTest, TheSeasonalIconIsOfferedWhileInUseOrOfferedByThisRunsConfiguration) {
    serve(stateMap(true, false, u"christmas"_s));
    await(service_->load());
    EXPECT_EQ(service_->offered(),
              (QList<AppIcon>{AppIcon::standard, AppIcon::halloween, AppIcon::pink, AppIcon::christmas}));
    ASSERT_TRUE(await(service_->setIcon(AppIcon::pink)));
    EXPECT_EQ(prefs_->getString(AppIconService::kPreferenceKey), u"pink"_s);
    EXPECT_EQ(service_->offered(), (QList<AppIcon>{AppIcon::standard, AppIcon::halloween, AppIcon::pink}));

    testing::ControlsWindow window;
    auto* screen = new AppIconScreen(*service_, window.home());
    window.add(screen);
    ASSERT_EQ(screen->tiles().size(), 3);
    // The reply has to be queued before `check` asks for it.
    http_->answers.push_back(testing::FakePlainHttp::reply(200, R"({"app_icons": {"christmas": true}})"));
    await(gate_->check());
    // The screen was built with three tiles and is not touched by the test in between, so the
    // fourth can only come from its following the service's `changed`.
    ASSERT_EQ(screen->tiles().size(), 4);
    EXPECT_EQ(screen->tiles().last()->icon(), AppIcon::christmas);
    // Adding a tile must not move the selection: pink stays third and selected.
    EXPECT_TRUE(screen->tiles()[2]->selected());
}

TEST_F(AppIconServiceTest, TheScreenTakesOneChangeAtATimeAndReportsAFailure) {
    serve(stateMap(true, true, u"default"_s));
    await(service_->load());
    testing::ControlsWindow window;
    auto* screen = new AppIconScreen(*service_, window.home());
    window.add(screen);
    EXPECT_TRUE(screen->showsLeaveNote());

    holdSet_ = true;
    // Detached rather than awaited, because the platform's answer is being held and awaiting here
    // would never finish.
    async::detach(screen->choose(AppIcon::pink), u"test"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->pending(), AppIcon::pink);
    async::detach(screen->choose(AppIcon::halloween), u"test"_s);  // ignored while one runs
    QCoreApplication::processEvents();
    // Only the first choice reached the platform; the second was dropped, not queued behind it.
    ASSERT_EQ(sentIcons_, QStringList{u"pink"_s});
    // A plain false, not a channel error, is enough to count as a failed change: the pending mark
    // goes, the old icon stays selected and the user is told.
    held_.front().success(engine::EncodableValue(false));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->pending(), std::nullopt);
    EXPECT_EQ(service_->current(), AppIcon::standard);
    EXPECT_TRUE(screen->tiles().first()->selected());
    // Fatal on purpose, as `last()` on an empty list is not allowed.
    ASSERT_FALSE(window.said().isEmpty());
    EXPECT_EQ(window.said().last(), u"The icon couldn't be changed. Please try again."_s);
}

TEST_F(AppIconServiceTest, ATileIsOneSelectableButtonThatKeepsItsPlaceAndFadesItsFrame) {
    serve(stateMap(true, false, u"default"_s));
    await(service_->load());
    testing::ControlsWindow window;
    auto* screen = new AppIconScreen(*service_, window.home());
    window.add(screen);
    ASSERT_EQ(screen->tiles().size(), 3);
    AppIconTile* standard = screen->tiles()[0];
    AppIconTile* pink = screen->tiles()[2];
    ASSERT_EQ(pink->icon(), AppIcon::pink);

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(pink);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), u"Pink"_s);
    // No children: a screen reader meets the tile as a single button, not as a picture and a label
    // to step through.
    EXPECT_EQ(read->childCount(), 0);
    EXPECT_FALSE(read->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(standard)->state().selected);

    // Space on the focused tile chooses it, as a click does.
    pink->setFocus();
    QTest::keyClick(pink, Qt::Key_Space);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(service_->current(), AppIcon::pink);
    // The same tiles, updated in place: the new one's frame is fading in, the old one's out.
    ASSERT_EQ(screen->tiles().size(), 3);
    // Comparing the pointers shows that the tiles were kept and not rebuilt, which the fade and
    // the keyboard focus depend on.
    EXPECT_EQ(screen->tiles()[2], pink);
    EXPECT_EQ(screen->tiles()[0], standard);
    EXPECT_TRUE(pink->selected());
    EXPECT_TRUE(read->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(standard)->state().selected);
    // Checked straight after the choice, while both fades are still under way; the waits below
    // allow up to two seconds for them to end.
    EXPECT_LT(pink->frameOpacity(), 1.0);
    EXPECT_GT(standard->frameOpacity(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(pink->frameOpacity(), 1.0, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(standard->frameOpacity(), 0.0, 2000);
}

}  // namespace
}  // namespace zt
