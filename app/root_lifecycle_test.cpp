/*
 * Checks how the root reacts to changes of the application's state, and the small decisions around
 * it. The first tests drive RootLifecycle against recording services whose journal names the steps
 * in the order they ran, so whole lists are compared and a step in the wrong place fails as a
 * missing one does. The later tests feed plain facts to calmMoment, knowsGroupsFrom and
 * lifecycleFor, which need no window. The checks of quietScreen and DesktopLifecycle use real
 * widgets and spin the event loop, because focus and visibility settle there.
 */
#include "root_lifecycle.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/errors/auth_exceptions.h"
#include "core/lifecycle/desktop_lifecycle.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/utils/calm_moment.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "testing/recording_root_services.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::RecordingRootServices;

// Entries are plain text: the step's name with its input in brackets, here the user id handed to
// lifecycleChanged. These four come first in the expected journal of each state below.
const QStringList kEveryChange = {"appLockLifecycle(u1)", "keyboardLifecycle(u1)", "returnsLifecycle(u1)",
                                  "ratingLifecycle(u1)"};
// These follow on resumed whether or not anybody is signed in, so the signed-out resume expects
// exactly 4 + 10 = 14 entries.
const QStringList kEveryResume = {"checkUpdateGate(u1)",         "refreshContent(u1)",
                                  "checkGoogleServices(u1)",     "petalAdsResumed(u1)",
                                  "checkAiRegion(u1)",           "codePushResumed(u1)",
                                  "codePushPromptMaybeShow(u1)", "installFunnelResumed(u1)",
                                  "ageSignalsRefresh(u1)",       "retryKeychainMove(u1)"};
// Added only to the signed-in resume, which therefore expects 4 + 10 + 9 = 23 entries. The
// connection is opened before the syncs that follow it.
const QStringList kSignedInResume = {"connect(u1)",
                                     "notifyFriendEvent(u1)",
                                     "refreshFamilyRequests(u1)",
                                     "refreshIncomingJoinRequests(u1)",
                                     "syncAiFeatures(u1)",
                                     "syncNotificationSettings(u1)",
                                     "termsResumed(u1)",
                                     "reloadChatStore(u1)",
                                     "pushResumed(u1)"};

TEST(RootLifecycleTest, EachStateRunsItsSteps) {
    struct Case {
        const char* name;
        AppLifecycleState state;
        bool signedIn;
        // The complete expected journal, not a subset: an extra step fails the case too.
        QStringList journal;
    };
    const Case cases[] = {
        {"resumed, signed in", AppLifecycleState::resumed, true,
         kEveryChange + kEveryResume + kSignedInResume},
        {"resumed, signed out: no connection and no syncs", AppLifecycleState::resumed, false,
         kEveryChange + kEveryResume},
        // Hidden to the tray (or minimised) keeps the socket open: no disconnect.
        {"hidden", AppLifecycleState::hidden, true, kEveryChange},
        {"inactive", AppLifecycleState::inactive, true, kEveryChange},
        {"detached", AppLifecycleState::detached, true, kEveryChange},
        {"paused closes the socket, signed out too", AppLifecycleState::paused, false,
         kEveryChange + QStringList{"disconnect(u1)", "expectChatList(u1)"}},
    };
    for (const Case& c : cases) {
        // New services for each case give an empty journal, so the steps of one state cannot leak
        // into the next comparison.
        RecordingRootServices services;
        services.signedIn = c.signedIn;
        RootLifecycle lifecycle(services);
        lifecycle.lifecycleChanged(c.state, QStringLiteral("u1"));
        // The comparison of string lists is sensitive to order, and the case's name is printed
        // because the loop hides which row failed.
        EXPECT_EQ(services.journal, c.journal) << c.name;
    }
}

TEST(RootLifecycleTest, TheRefetchRefreshesWhatIsShownAfterTheTokenCheck) {
    RecordingRootServices services;
    RootLifecycle lifecycle(services);
    zt::testing::await(lifecycle.refreshShownData(QStringLiteral("back in front")));
    EXPECT_TRUE(services.journal.isEmpty()) << "signed out: nothing is fetched";

    services.signedIn = true;
    zt::testing::await(lifecycle.refreshShownData(QStringLiteral("back in front")));
    // The refetch's entries carry no user id in brackets, unlike those of lifecycleChanged. The
    // token check stands before the fetches, which is what the two tests after this one rely on to
    // cut the run short.
    EXPECT_EQ(services.take(),
              (QStringList{"expectChatList", "checkIdToken", "refreshChats", "refreshDirectMessages",
                           "refreshBalance", "syncContentFilter", "countReturn"}));

    // A token failure other than a transient one does not stop the refetch.
    services.failing = {RootStep::checkIdToken};
    zt::testing::await(lifecycle.refreshShownData(QStringLiteral("the socket is back")));
    // Looking for the last step is enough: countReturn closes the full list above, so finding it
    // shows that the run went on to the end after the failed check.
    EXPECT_TRUE(services.take().contains("countReturn"));
}

// Fails whichever step is awaited first, without looking at which one it is, with the kind of
// error that must stop the refetch.
class TransientTokenServices : public RecordingRootServices {
public:
    QCoro::Task<void> runAwaited(RootStep step, StepInput input = {}) override {
        // Recorded before the throw, so that the failing step itself shows up in the journal.
        journal.append(entry(step, input));
        throw TransientAuthException(
            QStringLiteral("Unable to refresh session. Please check your connection."));
        // Never reached, but its presence makes this function a coroutine. The exception is then
        // kept in the returned task and thrown where the task is awaited, as with a real failing
        // step, instead of escaping from the call itself.
        co_return;
    }
};

TEST(RootLifecycleTest, ATransientTokenFailureIsPassedOnSoTheRefetchIsOwed) {
    TransientTokenServices services;
    services.signedIn = true;
    RootLifecycle lifecycle(services);
    EXPECT_THROW(zt::testing::await(lifecycle.refreshShownData(QStringLiteral("back in front"))),
                 TransientAuthException);
    // None of the refreshes follows the failed check, and countReturn is missing too, so a refetch
    // cut short is not counted as a return.
    EXPECT_EQ(services.journal, (QStringList{"expectChatList", "checkIdToken"}));
}

TEST(RootLifecycleTest, ASignOutDuringTheTokenCheckStopsTheRefetch) {
    RecordingRootServices services;
    services.signedIn = true;
    // Signs the user out right after the token check, as if it happened while the refetch was
    // waiting. The test passes only if the signed-in state is read again after that wait rather
    // than remembered from the start.
    services.afterStep = [&](RootStep step) {
        if (step == RootStep::checkIdToken) {
            services.signedIn = false;
        }
    };
    RootLifecycle lifecycle(services);
    zt::testing::await(lifecycle.refreshShownData(QStringLiteral("back in front")));
    EXPECT_EQ(services.journal, (QStringList{"expectChatList", "checkIdToken"}));
}

TEST(CalmMomentTest, EveryConditionMustHold) {
    // The values are given by position, so they must follow the order in which CalmFacts declares
    // its fields.
    const CalmFacts calm{true, false, true, false, false, true};
    // The base case has to be calm; otherwise each expected false below could come from something
    // other than the one changed fact.
    EXPECT_TRUE(calmMoment(calm));
    struct Case {
        const char* name;
        CalmFacts facts;
    };
    // Copies the calm facts and lets the caller change one of them, so each row differs from the
    // base in a single fact. The parameter is generic because every lambda has a type of its own.
    auto with = [&](auto change) {
        CalmFacts facts = calm;
        change(facts);
        return facts;
    };
    // Seven rows for six facts: promptsReady can be false or have no value at all, and neither may
    // count as ready.
    const Case notCalm[] = {
        {"signed out", with([](CalmFacts& f) { f.authenticated = false; })},
        {"the lock covers the application", with([](CalmFacts& f) { f.locked = true; })},
        {"the start-up prompts still run", with([](CalmFacts& f) { f.promptsReady = false; })},
        {"no notification prompts", with([](CalmFacts& f) { f.promptsReady.reset(); })},
        {"an update is required", with([](CalmFacts& f) { f.updateRequired = true; })},
        {"a chat is open in the pane", with([](CalmFacts& f) { f.paneShowsChat = true; })},
        {"a dialog, a page or a text field", with([](CalmFacts& f) { f.quietScreen = false; })},
    };
    for (const Case& c : notCalm) {
        EXPECT_FALSE(calmMoment(c.facts)) << c.name;
    }
}

TEST(CalmMomentTest, AQuietScreenHasNothingAboveTheFirstRouteAndNoTextFocus) {
    EXPECT_FALSE(quietScreen(nullptr));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* navigator = new Navigator(&window);
    layout->addWidget(navigator);
    // Set by the page builder below, which must have run before the field is used for the focus
    // checks.
    QLineEdit* field = nullptr;
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), {}}, [&] {
        auto* page = new QWidget;
        field = new QLineEdit(page);
        return page;
    }));
    EXPECT_FALSE(quietScreen(navigator)) << "not shown";
    window.resize(400, 300);
    window.show();
    // Qt reports hasFocus() only for a widget in the active window, so the window is activated
    // before the field asks for focus.
    window.activateWindow();
    EXPECT_TRUE(quietScreen(navigator));

    field->setFocus();
    // Focus may arrive through the event loop, hence the wait of up to a second. It is an
    // assertion because the next checks mean nothing without the focus.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return field->hasFocus(); }, 1000));
    EXPECT_FALSE(quietScreen(navigator)) << "typing";
    field->setReadOnly(true);
    EXPECT_TRUE(quietScreen(navigator)) << "a read-only field is no text entry";
    // Takes the text field out of the picture, so the open dialog alone accounts for the last
    // result.
    field->clearFocus();

    navigator->push(std::make_unique<DialogRoute>(RouteSettings{QStringLiteral("dialog"), {}},
                                                  [] { return new QWidget; }));
    EXPECT_FALSE(quietScreen(navigator)) << "a dialog is open";
}

// An empty list is ambiguous until loading has succeeded: it can mean no chats or not read yet. A
// list with one chat is accepted even while loading.
TEST(UnreadGroupsTest, AnEmptyListCountsOnlyOnceLoaded) {
    Chat chat;
    chat.id = QStringLiteral("c1");
    auto listed = [](QList<Chat> chats, ChatsStatus status) {
        ChatsState state;
        state.chats = std::move(chats);
        state.status = status;
        return state;
    };
    EXPECT_TRUE(knowsGroupsFrom(listed({chat}, ChatsStatus::loading)));
    EXPECT_TRUE(knowsGroupsFrom(listed({}, ChatsStatus::success)));
    EXPECT_FALSE(knowsGroupsFrom(listed({}, ChatsStatus::loading)));
    EXPECT_FALSE(knowsGroupsFrom(listed({}, ChatsStatus::initial)));
}

TEST(DesktopLifecycleTest, TheWindowsStateMapsToTheLifecycle) {
    struct Case {
        WindowFacts window;
        AppLifecycleState state;
    };
    // The facts are given by position. The last row has the second fact false and the third and
    // fourth true and is still hidden, so the second one outweighs both.
    const Case cases[] = {
        {{false, false, false, false}, AppLifecycleState::detached},
        {{true, true, false, true}, AppLifecycleState::resumed},
        {{true, true, false, false}, AppLifecycleState::inactive},
        {{true, true, true, false}, AppLifecycleState::hidden},    // minimised
        {{true, false, false, false}, AppLifecycleState::hidden},  // hidden to the tray
        {{true, false, true, true}, AppLifecycleState::hidden},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lifecycleFor(c.window), c.state);
    }
}

TEST(DesktopLifecycleTest, HidingToTheTrayReportsHiddenNeverPaused) {
    QWidget window;
    DesktopLifecycle lifecycle(&window);
    QList<AppLifecycleState> seen;
    QObject::connect(&lifecycle, &DesktopLifecycle::changed,
                     [&](AppLifecycleState state) { seen.append(state); });
    // The window has not been shown yet, so the starting state is hidden before any signal
    // arrives.
    EXPECT_EQ(lifecycle.current(), AppLifecycleState::hidden);

    window.show();
    // Waits for anything but hidden, because whether a shown window also becomes active is up to
    // the window system: it may report resumed or inactive.
    ASSERT_TRUE(
        zt::testing::spinUntil([&] { return lifecycle.current() != AppLifecycleState::hidden; }, 2000));
    window.hide();
    ASSERT_TRUE(
        zt::testing::spinUntil([&] { return lifecycle.current() == AppLifecycleState::hidden; }, 2000));
    // Matters because paused makes RootLifecycle disconnect, as the first test shows, while hidden
    // leaves the connection open.
    EXPECT_FALSE(seen.contains(AppLifecycleState::paused));
    EXPECT_EQ(seen.last(), AppLifecycleState::hidden);
}

}  // namespace
}  // namespace zt
