/*
 * Exercises the route helpers against two real navigators, a root and a pane inside its first
 * page, both feeding the shared list. Each test starts with "home" as the only route and compares
 * the list, which mixes both navigators, with the navigators' own route order. Because the list
 * outlives a single test, the fixture checks that it is empty before and after.
 */
#include "core/navigation/navigator_utils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "testing/support/test_support.h"

namespace zt {
namespace {

QStringList names(const QList<Route*>& routes) {
    QStringList list;
    for (Route* r : routes) {
        list << r->name();
    }
    return list;
}

// Captures the name by value, since the builder may run after this call has returned.
Route::Builder labelled(const QString& name) {
    return [name] {
        auto* label = new QLabel(name);
        label->setObjectName(name);
        return label;
    };
}

std::unique_ptr<Route> page(const QString& name) {
    return std::make_unique<ShownAtOncePageRoute>(RouteSettings{name, {}}, labelled(name));
}

// Two navigators that both feed the process-wide list: the root one and a pane inside it.
class NavigatorUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A leftover route would shift the positions and names that the tests expect, so setup
        // stops here instead of failing later in a confusing way.
        ASSERT_TRUE(NavigatorUtils::stack().isEmpty()) << "a previous test left routes behind";
        root_ = std::make_unique<Navigator>();
        root_->resize(800, 600);
        root_->addObserver(NavigatorUtils::observer());
        root_->push(page("home"));
        // Placed inside the content of "home", so "home" has to be pushed first. The fixture holds
        // only a plain pointer to the pane and never deletes it directly.
        pane_ = new Navigator(root_->top()->content());
        pane_->addObserver(NavigatorUtils::observer());
    }
    void TearDown() override {
        // Destroying the root must empty the list, whether the routes are reported as removed or
        // merely turn null and are pruned by `stack`.
        root_.reset();
        EXPECT_TRUE(NavigatorUtils::stack().isEmpty());
    }

    std::unique_ptr<Navigator> root_;
    Navigator* pane_ = nullptr;
};

TEST_F(NavigatorUtilsTest, PushIfNotCurrentIgnoresOnlyTheSameNameOnTop) {
    QWidget* home = root_->top()->content();
    auto first = NavigatorUtils::pushIfNotCurrent(home, page("profile"));
    // A push that went through stays unsettled while its route is open, which tells it apart from
    // an ignored one.
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(NavigatorUtils::currentRouteName(), "profile");

    auto again = NavigatorUtils::pushIfNotCurrent(home, page("profile"));
    ASSERT_TRUE(again.isReady()) << "ignored pushes complete at once";
    // An invalid QVariant is how "no value" appears to the caller.
    EXPECT_FALSE(testing::await(again.task()).isValid());
    EXPECT_EQ(root_->depth(), 2);

    // The same name deeper in the stack does not stop a push.
    NavigatorUtils::pushPage(home, "shop", labelled("shop"));
    // Now "shop" is on top, and only the top name is compared, so a second "profile" is accepted.
    NavigatorUtils::pushPage(home, "profile", labelled("profile"));
    EXPECT_EQ(names(NavigatorUtils::stack()), QStringList({"home", "profile", "shop", "profile"}));
    EXPECT_TRUE(NavigatorUtils::isRouteInStack("shop"));
    EXPECT_FALSE(NavigatorUtils::isRouteInStack("chat"));
}

TEST_F(NavigatorUtilsTest, UnnamedRoutesAreNeverTakenForEachOther) {
    QWidget* home = root_->top()->content();
    NavigatorUtils::pushIfNotCurrent(home, page(QString()));
    EXPECT_EQ(NavigatorUtils::currentRouteName(), std::nullopt);
    auto second = NavigatorUtils::pushIfNotCurrent(home, page(QString()));
    EXPECT_FALSE(second.isReady());
    // Home plus two unnamed routes: neither push was ignored.
    EXPECT_EQ(root_->depth(), 3);
}

TEST_F(NavigatorUtilsTest, PushReplacingSameRemovesTheNameAndEverythingAboveItOnThatNavigator) {
    // Not in the stack: just a push.
    NavigatorUtils::pushReplacingSame(root_.get(), "chat", labelled("chat"), true);
    EXPECT_EQ(names(root_->routes()), QStringList({"home", "chat"}));

    root_->push(page("members"));
    pane_->push(page("pane-chat"));  // above in the list, but on another navigator
    root_->push(page("member"));
    // Taken before the replacement, while the old "chat" is still at index 1, above "home" at
    // index 0.
    auto replaced = root_->routes().at(1)->result();

    // The list is now home, chat, members, pane-chat, member. The first match is index 1, so
    // member, members and chat leave the root in that order; pane-chat is skipped because it
    // belongs to the pane, and the new chat is appended after it.
    auto fresh = NavigatorUtils::pushReplacingSame(root_.get(), "chat", labelled("chat"));
    EXPECT_TRUE(replaced.isReady());
    EXPECT_FALSE(fresh.isReady());
    EXPECT_EQ(names(root_->routes()), QStringList({"home", "chat"}));
    EXPECT_EQ(names(pane_->routes()), QStringList({"pane-chat"}));
    EXPECT_EQ(names(NavigatorUtils::stack()), QStringList({"home", "pane-chat", "chat"}));
    EXPECT_EQ(NavigatorUtils::topRoute(), root_->top());
    // The transition time shows which page type was built when `instant` is left at its default.
    EXPECT_EQ(root_->top()->forwardDurationMs(), PageRoute::kTransitionMs)
        << "not instant: the standard page";
}

TEST_F(NavigatorUtilsTest, RemoveRoutesByNameOfAMissingNameChangesNothing) {
    root_->push(page("a"));
    NavigatorUtils::removeRoutesByName(root_.get(), "nothing");
    EXPECT_EQ(names(root_->routes()), QStringList({"home", "a"}));
}

TEST_F(NavigatorUtilsTest, AReplacedRouteGoesToTheEndOfTheList) {
    root_->push(page("a"));
    root_->push(page("b"));
    // The navigator keeps a2 in the old place under b, while the list moves it to the end; the two
    // orders differ from here on.
    root_->replace(root_->routes().at(1), page("a2"));
    EXPECT_EQ(names(root_->routes()), QStringList({"home", "a2", "b"}));
    EXPECT_EQ(names(NavigatorUtils::stack()), QStringList({"home", "b", "a2"}));
    // Follows the list order, so the name is "a2" although b still covers it in the navigator.
    EXPECT_EQ(NavigatorUtils::currentRouteName(), "a2");
}

TEST_F(NavigatorUtilsTest, PopIfCurrentPopsOnlyFromTheTopRoute) {
    root_->push(page("a"));
    // Kept so that the same widget can ask twice, once while its route is covered and once after b
    // has gone.
    QWidget* inA = root_->top()->content();
    root_->push(page("b"));
    NavigatorUtils::popIfCurrent(inA);
    EXPECT_EQ(root_->depth(), 3) << "a covered route does not pop";
    NavigatorUtils::popIfCurrent(root_->top()->content());
    EXPECT_EQ(names(root_->routes()), QStringList({"home", "a"}));
    NavigatorUtils::popIfCurrent(inA);
    EXPECT_EQ(names(root_->routes()), QStringList({"home"}));
}

}  // namespace
}  // namespace zt
