// Notification permission and prompts: the desktop answers (the permission unreadable, openSettings
// false, no prompt ever due); the rules where prompts are on (two asks per user ever, 7 quiet days,
// once per run, the off dialog once, not before the start-up sequence ended, not over a dialog); the
// channel's reading of "notificationAccess"; the ask sheet and the off dialog answering with their
// buttons, and their looks at 480 and 1280 px written to ZT_LOOK_DIR when it is set.

#include "core/notifications/notification_prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/desktop/desktop_window.h"
#include "core/navigation/overlays.h"
#include "core/notifications/notifications_channel.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::await;

// One day in milliseconds; 7 * kDay is 604,800,000, exactly kQuietMs, so the tests can land on the
// edge of the quiet period.
constexpr qint64 kDay = 86'400'000;

// dir_ must stay declared before prefs_, whose initializer asks it for the file path. The reverse
// destruction order also keeps the directory until the preferences are gone.
class PromptsTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    async::FakeClock clock_;
};

// Both services take their default switches here. Setting ready to true removes the start-up
// condition, so the false answers at the end come from the prompts being switched off.
TEST_F(PromptsTest, TheDesktopNeverPrompts) {
    NotificationPermissions permissions(prefs_);
    NotificationPrompts prompts(prefs_, permissions, clock_);
    prompts.ready().setValue(true);
    EXPECT_THROW(await(permissions.status()), std::runtime_error);
    EXPECT_THROW(await(permissions.request()), std::runtime_error);
    EXPECT_FALSE(await(permissions.openSettings()));  // nobody serves the channel
    EXPECT_FALSE(await(prompts.askDue(u"u1"_s)));
    EXPECT_FALSE(await(prompts.offPromptDue(u"u1"_s)));
}

// A mobile platform end of the notifications channel: answers "notificationAccess" with `access`.
class MobileChannel {
public:
    // Puts the app end of the link in place as the window's messenger, while the handler listens
    // on the platform end.
    MobileChannel() {
        DesktopWindow::setMessenger(&link_.app());
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            if (call.method == u"notificationAccess"_s) {
                // Read at the time of each call, so a test can assign a new access between two
                // calls without building another channel.
                result.success(access);
            } else if (call.method == u"openNotificationSettings"_s) {
                result.success(true);
            } else {
                result.notImplemented();
            }
        });
    }
    // Runs before the members are destroyed, so the window lets go of the messenger while link_
    // still exists.
    ~MobileChannel() { DesktopWindow::setMessenger(nullptr); }
    engine::EncodableValue access;

private:
    engine::MessengerLink link_;
    // Built from link_.platform(), so link_ has to be declared first.
    engine::MethodChannel channel_{&link_.platform(), QString::fromLatin1(kNotificationsChannel)};
};

engine::EncodableValue accessOf(bool enabled, bool runtime, bool granted, bool rationale) {
    return engine::EncodableMap{
        {engine::EncodableValue("enabled"), engine::EncodableValue(enabled)},
        {engine::EncodableValue("runtimePermission"), engine::EncodableValue(runtime)},
        {engine::EncodableValue("granted"), engine::EncodableValue(granted)},
        {engine::EncodableValue("rationale"), engine::EncodableValue(rationale)}};
}

// Walks through the branches of status() one after another against the same preferences, so the
// order matters: the asked key set after the first check stays set for the rest.
TEST_F(PromptsTest, TheChannelsAnswerAndWhatAskedBeforeMeans) {
    MobileChannel mobile;
    NotificationPermissions permissions(prefs_, true);
    mobile.access = accessOf(false, true, false, false);
    EXPECT_EQ(await(permissions.status()), NotificationPermission::askable);
    prefs_.setBool(u"push_permission_asked"_s, true);
    EXPECT_EQ(await(permissions.status()), NotificationPermission::denied);
    // The key is still stored, but a rationale makes the permission askable again.
    mobile.access = accessOf(false, true, false, true);
    EXPECT_EQ(await(permissions.status()), NotificationPermission::askable);
    mobile.access = accessOf(true, false, false, false);
    EXPECT_EQ(await(permissions.status()), NotificationPermission::allowed);
    // An answer that is not a map reads as one without flags, and so as denied.
    mobile.access = engine::EncodableValue();
    EXPECT_EQ(await(permissions.status()), NotificationPermission::denied);
    EXPECT_TRUE(await(permissions.openSettings()));
}

TEST_F(PromptsTest, TwoAsksEverSevenQuietDaysOncePerRunAndTheOffDialogOnce) {
    MobileChannel mobile;
    mobile.access = accessOf(false, true, false, true);
    NotificationPermissions permissions(prefs_, true);
    // Each call stands for one launch of the app: a fresh NotificationPrompts has a clear launch
    // flag and is not ready, while preferences and clock carry over. The permissions object is
    // shared, but request() is never called here, so its own launch flag stays false.
    const auto run = [&](auto&& body) {
        NotificationPrompts prompts(prefs_, permissions, clock_, true);
        EXPECT_FALSE(await(prompts.askDue(u"u1"_s)));  // before the start-up sequence ended
        prompts.ready().setValue(true);
        body(prompts);
    };
    run([&](NotificationPrompts& p) {
        ASSERT_TRUE(await(p.askDue(u"u1"_s)));
        await(p.askShown(u"u1"_s));
        EXPECT_FALSE(await(p.askDue(u"u1"_s)));  // once per run
    });
    // The clock has not moved since the first ask, so 0 ms have passed and the stored time alone
    // refuses in this new run.
    run([&](NotificationPrompts& p) { EXPECT_FALSE(await(p.askDue(u"u1"_s))); });  // within 7 days
    // Lands exactly on the boundary, where the elapsed time equals kQuietMs and asking is allowed
    // again.
    clock_.advance(7 * kDay);
    run([&](NotificationPrompts& p) {
        ASSERT_TRUE(await(p.askDue(u"u1"_s)));
        await(p.askShown(u"u1"_s));
        // u2 has no stored time or count, so the refusal can come only from the launch flag set
        // for u1.
        EXPECT_TRUE(await(p.askDue(u"u2"_s)) == false);  // the run already asked somebody
    });
    // Far past the quiet period, which leaves the count of 2 as the reason for the refusal.
    clock_.advance(30 * kDay);
    run([&](NotificationPrompts& p) { EXPECT_FALSE(await(p.askDue(u"u1"_s))); });  // two asks ever
    EXPECT_EQ(prefs_.getInt(NotificationPrompts::askCountKey(u"u1"_s)), 2);

    // Without a runtime permission status() answers denied, which makes the off dialog due. The 30
    // days since the second ask have already cleared the shared quiet time.
    mobile.access = accessOf(false, false, false, false);  // denied
    run([&](NotificationPrompts& p) {
        ASSERT_TRUE(await(p.offPromptDue(u"u1"_s)));
        await(p.offPromptShown(u"u1"_s));
    });
    // Again beyond 7 days, so the stored shown flag is what refuses here, not the time.
    clock_.advance(30 * kDay);
    run([&](NotificationPrompts& p) { EXPECT_FALSE(await(p.offPromptDue(u"u1"_s))); });
}

// Real time passes (entrances and exits run on the widgets' own timers).
void settle(int ms) {
    testing::spinUntil([] { return false; }, ms);
}

QVariant answerOf(async::SharedResult<QVariant> result) {
    // The result is handed over as a parameter, which the coroutine keeps in its own frame; a
    // capture would live in the lambda object instead.
    return await([](async::SharedResult<QVariant> r) -> QCoro::Task<QVariant> {
        QVariant value = co_await r;
        co_return value;
    }(std::move(result)));
}

class PromptScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/zantux.json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Installed on the window before any prompt opens, so the screens are built and grabbed
        // with the theme read from the file.
        ThemeScope::install(
            window_.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    // Does nothing unless ZT_LOOK_DIR is set, so an ordinary run writes no images. The width
    // becomes part of the name, as in notifications_ask_sheet_480.png.
    void look(const QString& name, int width) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (dir.isEmpty()) {
            return;
        }
        QDir().mkpath(dir);
        window_.window()->grab().save(dir + u"/"_s + name + u"_"_s + QString::number(width) + u".png"_s);
    }
    // Looks only in the top route's content and gives null while there is none, so the tests can
    // poll it until the prompt has opened.
    QPushButton* button(const QString& name) const {
        QWidget* top = window_.topContent();
        return top ? top->findChild<QPushButton*>(name) : nullptr;
    }
    testing::ControlsWindow window_;
};

TEST_F(PromptScreensTest, TheSheetAndTheDialogAnswerWithTheirButtons) {
    // The two widths also split the answers: 480 presses "Not now" and expects false, 1280 presses
    // the confirming button and expects true.
    for (const int width : {480, 1280}) {
        window_.window()->resize(width, 800);
        async::SharedResult<QVariant> sheet = showAppBottomSheet(
            window_.home(), [this] { return new NotificationsAskSheet(window_.home()); }, {},
            u"notifications_ask"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return button(u"notifications_ask_turn_on"_s) != nullptr; }));
        settle(400);
        look(u"notifications_ask_sheet"_s, width);
        // findChild() searches descendants and never matches the widget it is called on, so the
        // top content's own name is compared as well.
        EXPECT_EQ(window_.topContent()->findChild<QWidget*>(u"notifications_ask_sheet"_s) != nullptr ||
                      window_.topContent()->objectName() == u"notifications_ask_sheet"_s,
                  true);
        button(width == 480 ? u"notifications_ask_not_now"_s : u"notifications_ask_turn_on"_s)->click();
        EXPECT_EQ(answerOf(sheet).toBool(), width != 480);
        // Lets the sheet's exit run before the dialog opens over the same home widget.
        settle(400);

        async::SharedResult<QVariant> dialog = showAppDialog(
            window_.home(), [this] { return new NotificationsOffDialog(window_.home()); }, true,
            u"notifications_off"_s);
        ASSERT_TRUE(
            testing::spinUntil([&] { return button(u"notifications_off_open_settings"_s) != nullptr; }));
        settle(400);
        look(u"notifications_off_prompt"_s, width);
        button(width == 480 ? u"notifications_off_not_now"_s : u"notifications_off_open_settings"_s)->click();
        EXPECT_EQ(answerOf(dialog).toBool(), width != 480);
        settle(400);
    }
}

}  // namespace
}  // namespace zt
