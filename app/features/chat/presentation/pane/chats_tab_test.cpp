// The chats tab's two layouts and the hand-over of the open chat between the pane and a full-window
// route as the window crosses 840 px.

#include "features/chat/presentation/pane/chats_tab.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/presentation/direct/open_direct_message.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The id doubles as the title, and the stub builder below shows the id, so a test can tell a chat
// by the text of its label.
Chat chat(const QString& id) {
    Chat c;
    c.id = id;
    c.title = id;
    return c;
}

// The controller is one shared instance and its chatBuilder is static, so whatever a test leaves
// there would reach the next one. SetUp therefore starts from a signed-out, invisible controller,
// and TearDown puts the builder back and signs out again.
class ChatsTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.navigator()->addObserver(NavigatorUtils::observer());
        ChatPaneController& c = ChatPaneController::instance();
        c.signedOut();
        c.setVisible(false);
        saved_ = ChatPaneController::chatBuilder;
        // The stub page is a plain label carrying the chat's id, which paneChats reads back in the
        // first test.
        ChatPaneController::chatBuilder = [](const Chat& chat) { return new QLabel(chat.id); };
    }
    void TearDown() override {
        // Deleting null does nothing, so a test may delete the tab itself as long as it also sets
        // tab_ to null. Without that the tab would be deleted twice.
        delete tab_;
        ChatPaneController::chatBuilder = saved_;
        ChatPaneController::instance().signedOut();
    }

    void make(int width) {
        // Outside the home page's layout, so the tab has exactly the width asked for.
        tab_ = new ChatsTab(new QLabel(u"list"_s), window_.home());
        tab_->resize(width, 600);
        tab_->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void resize(int width) {
        tab_->resize(width, 600);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();  // the layout, then the hand-over after it
    }
    // Counts chat routes on the window's own navigator only. A chat shown in the pane lives on the
    // pane's navigator and does not add to it: 1 means full-window, 0 means in the pane or
    // nowhere.
    int chatRoutes() const {
        int n = 0;
        for (Route* r : window_.navigator()->routes())
            n += r->name() == ChatPaneController::routeName() ? 1 : 0;
        return n;
    }

    testing::ControlsWindow window_;
    ChatsTab* tab_ = nullptr;
    ChatPaneController::ChatBuilder saved_;
};

TEST_F(ChatsTabTest, AConversationOpensOverThePanesChatOnlyWhenThePaneShowsOne) {
    make(1000);
    ASSERT_TRUE(ChatPaneController::instance().isShowingPane());
    Navigator* pane = tab_->pane()->navigator();
    EXPECT_EQ(ChatPaneController::instance().paneNavigator(), pane);
    // Lists the pane's chats in route order, the covered one before the one on top. A page that is
    // not a label gives an empty entry, so the comparison fails instead of crashing.
    auto paneChats = [&] {
        QStringList shown;
        for (Route* r : pane->routes())
            if (r->name() == ChatPaneController::routeName())
                shown.append(qobject_cast<QLabel*>(r->content()) ? qobject_cast<QLabel*>(r->content())->text()
                                                                 : QString());
        return shown;
    };
    // No chat in the pane: the conversation becomes the pane's chat.
    showConversation(window_.navigator(), chat(u"dm1"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(ChatPaneController::instance().currentChatId(), u"dm1"_s);
    // A group chat in the pane: the conversation is stacked over it inside the pane.
    ChatPaneController::instance().show(chat(u"group"_s));
    QCoreApplication::processEvents();
    showConversation(window_.navigator(), chat(u"dm2"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(paneChats(), (QStringList{u"group"_s, u"dm2"_s}));
    EXPECT_EQ(ChatPaneController::instance().currentChatId(), u"group"_s) << "the pane's own chat stays";
    EXPECT_EQ(chatRoutes(), 0) << "nothing on the root navigator";
    // The pane and its navigator go with the tab, so neither the local pointer nor the lambda that
    // uses it may be touched after this.
    delete tab_;
    tab_ = nullptr;
    EXPECT_EQ(ChatPaneController::instance().paneNavigator(), nullptr);
}

// Checks both sides of the limit one pixel apart: 839 is still narrow, 840 is already wide.
TEST_F(ChatsTabTest, EightHundredFortyIsWide) {
    make(839);
    EXPECT_EQ(tab_->wide(), false);
    EXPECT_FALSE(ChatPaneController::instance().isShowingPane());
    EXPECT_FALSE(tab_->pane()->isVisible());
    resize(840);
    EXPECT_EQ(tab_->wide(), true);
    EXPECT_TRUE(ChatPaneController::instance().isShowingPane());
    EXPECT_TRUE(tab_->pane()->isVisible());
    EXPECT_EQ(tab_->list()->width(), ChatsTab::kListWidth);
}

// The chat route is pushed before the tab exists. The tab starts at 1300 and has crossed nothing,
// so no hand-over may run: the route stays, the chat stays pending and the pane stays empty.
TEST_F(ChatsTabTest, TheFirstLayoutOnlyTellsTheVisibility) {
    // A chat opened full-window earlier stays there when the tab first lays out wide.
    ChatPaneController::instance().setPendingChat(chat(u"a"_s));
    window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(
        RouteSettings{ChatPaneController::routeName(), {}}, [] { return new QLabel(u"a"_s); }));
    make(1300);
    EXPECT_EQ(chatRoutes(), 1);
    EXPECT_TRUE(ChatPaneController::instance().pendingChat());
    EXPECT_FALSE(tab_->pane()->shownKey());
}

// One round trip, 1300 to 700 to 1300. At each width the chat has a single home: current in the
// pane when wide, pending with a route of its own when narrow.
TEST_F(ChatsTabTest, NarrowingAndWideningCarryTheChat) {
    make(1300);
    ChatPaneController::instance().show(chat(u"a"_s));
    EXPECT_EQ(tab_->pane()->shownKey(), u"chat:a"_s);
    resize(700);
    EXPECT_EQ(chatRoutes(), 1) << "the same chat opens full-window";
    EXPECT_EQ(ChatPaneController::instance().pendingChat()->id, u"a"_s);
    EXPECT_FALSE(ChatPaneController::instance().currentChat());
    resize(1300);
    EXPECT_EQ(chatRoutes(), 0) << "and comes back into the pane";
    EXPECT_EQ(tab_->pane()->shownKey(), u"chat:a"_s);
    EXPECT_FALSE(ChatPaneController::instance().pendingChat());
}

// Differs from the round trip by the settings page on top. Widening takes the chat into the pane
// only from the top of the stack, so here the route and the pending chat both stay.
TEST_F(ChatsTabTest, ARouteAboveTheChatKeepsItPending) {
    make(700);
    ChatPaneController::instance().setPendingChat(chat(u"a"_s));
    window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(
        RouteSettings{ChatPaneController::routeName(), {}}, [] { return new QLabel(u"a"_s); }));
    window_.navigator()->push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"settings"_s, {}}, [] { return new QLabel; }));
    resize(1300);
    EXPECT_EQ(chatRoutes(), 1);
    EXPECT_TRUE(ChatPaneController::instance().pendingChat());
    EXPECT_FALSE(tab_->pane()->shownKey());
}

// Pops through the pane's navigator, not through the controller, to show that the controller's
// current chat is cleared on that path too.
TEST_F(ChatsTabTest, PoppingTheChatPageShowsThePlaceholder) {
    make(1300);
    ChatPaneController::instance().show(chat(u"a"_s));
    ASSERT_TRUE(tab_->pane()->shownKey());
    tab_->pane()->navigator()->pop();
    EXPECT_FALSE(ChatPaneController::instance().currentChat());
    EXPECT_FALSE(tab_->pane()->shownKey());
    EXPECT_EQ(tab_->pane()->navigator()->top()->name(), ChatPane::placeholderName());
}

TEST_F(ChatsTabTest, AnUnselectedTabsPaneIsInactiveAndLeavingMakesItInvisible) {
    make(1300);
    ChatPaneController::instance().show(chat(u"a"_s));
    // Taken while the chat is on top. It belongs to the tab's pane, so it is not used again once
    // the tab is deleted.
    QWidget* screen = tab_->pane()->navigator()->top()->content();
    EXPECT_TRUE(ChatPaneScope::isPaneChat(screen));
    EXPECT_TRUE(ChatPaneScope::isActive(screen));
    tab_->setTabSelected(false);
    EXPECT_FALSE(ChatPaneScope::isActive(screen));
    delete tab_;
    tab_ = nullptr;
    EXPECT_FALSE(ChatPaneController::instance().isShowingPane());
}

}  // namespace
}  // namespace zt
