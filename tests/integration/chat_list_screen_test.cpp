// The chats screen over the real chats state holder against the stand-in: each empty-view condition
// (nothing at all, an invitation instead, a search that finds nothing), a failed refresh that keeps
// the cached chats on screen, the sections moving to the direct messages and taking the folder and
// sort buttons with them, which participant changes refresh the list, the sort order kept for the
// installation, and F5's indicator ending after 500 ms whatever the loads do.

#include "features/chat_list/presentation/chat_list_screen.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/models/websocket_response.h"
#include "core/services/cache/chat_local_cleanup_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/theme/theme_test_support.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/chat_list/presentation/create_chat_screen.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/chat_test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class QuietCleanup final : public ChatLocalCleanupService {
public:
    QCoro::Task<void> purgeChat(QString) override { co_return; }
    QCoro::Task<void> purgeChats(QStringList) override { co_return; }
    QCoro::Task<void> purgeOrphanedRows(QSet<QString>, LiveChatCoverage) override { co_return; }
};

class ChatListScreenTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        // Ten slots leave room for the chats the tests make; the test about a missing slot lowers
        // the limit to 0 before it opens the form.
        world().slots.insert("limit"_L1, 10);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        cache_ = std::make_unique<SqliteChatCacheDataSource>(db_, clock_);
        mutes_ = std::make_unique<ChatMuteService>(
            std::make_unique<HttpChatMuteApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        places_ = std::make_unique<ChatPlacesService>(
            std::make_unique<HttpChatPlacesApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        unread_ = std::make_unique<ChatUnreadService>(prefs_.preferences, &clock_);
        // Built last because it is handed the cache and the services as objects, not as pointers
        // it would own. They are declared before it and so outlive it even without the explicit
        // reset in TearDown.
        bloc_ = std::make_unique<ChatsBloc>(*cache_, cleanup_, *mutes_, *places_, *repository_, *unread_,
                                            *chats_);
        env_.chats = bloc_.get();
        env_.places = places_.get();
        env_.chatService = chats_.get();
        env_.repository = repository_.get();
        env_.preferences = &prefs_.preferences;
        env_.clock = &clock_;
        env_.userId = [] { return fake::userOfToken(u"owner"_s); };
    }
    void TearDown() override {
        // The screen was built on *bloc_, so it has to go while the state holder still exists.
        // After this, screen_, sections_ and direct_ must not be used.
        window_.reset();
        bloc_.reset();
        ChatServiceFixture::TearDown();
    }

    // Shows the list and a bare widget for the direct messages inside ChatSections. It waits until
    // a page has been chosen, not until the chats are loaded, so tests call loaded() next. The
    // reference holds until window_ is reset or replaced.
    ChatListScreen& open() {
        window_ = std::make_unique<testing::ControlsWindow>();
        screen_ = new ChatListScreen(*bloc_, env_);
        direct_ = new QWidget;
        sections_ = new ChatSections(screen_, direct_, nullptr);
        window_->add(sections_);
        EXPECT_TRUE(testing::spinUntil([&] { return !screen_->shownPage().isEmpty(); }));
        return *screen_;
    }
    // Both conditions are needed, as a list can be in success while a sync is still running. It
    // may also return at once on the state from before an event, so a test waiting for a refresh
    // should wait for its effect as well, as the spin on a non-empty chat list below does.
    bool loaded() {
        return testing::spinUntil(
            [&] { return bloc_->state().status == ChatsStatus::success && !bloc_->state().isSyncing; });
    }
    // Calls the screen's handler directly, without a socket message. The chat id is the same each
    // time, so the type and the target alone decide whether the list is refreshed.
    void pushParticipantChange(const QString& type, const QString& target) {
        auto change = std::make_shared<ChatParticipantChangedResponse>();
        change->chatId = u"c"_s;
        change->changeType = type;
        change->targetUserId = target;
        screen_->onParticipantChanged(*change);
    }

    QuietCleanup cleanup_;
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<SqliteChatCacheDataSource> cache_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<ChatPlacesService> places_;
    std::unique_ptr<ChatUnreadService> unread_;
    std::unique_ptr<ChatsBloc> bloc_;
    ChatListContext env_;
    std::unique_ptr<testing::ControlsWindow> window_;
    ChatListScreen* screen_ = nullptr;
    ChatSections* sections_ = nullptr;
    QWidget* direct_ = nullptr;
};

TEST_F(ChatListScreenTest, EmptyViewsAndWhatTakesTheirPlace) {
    ChatListScreen& screen = open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(testing::spinUntil([&] { return screen.shownPage() == u"empty"_s; }));
    auto* title = screen.emptyView()->findChild<QLabel*>(u"chat-list-empty-title"_s);
    EXPECT_EQ(title->text(), u"No chats yet"_s);
    auto* browse = screen.emptyView()->findChild<QPushButton*>(u"chats_empty_browse_world"_s);
    EXPECT_FALSE(browse->isHidden());
    // An outlined button with the globe, as the way to World is shown elsewhere.
    EXPECT_EQ(browse->property(ZtStyle::kButtonKind).toString(), u"outlined"_s);
    EXPECT_FALSE(browse->icon().isNull());

    newChat(u"Harbour"_s);
    // The search is set before the refresh, so the new chat arrives while the filter hides it. The
    // state then holds a chat although the page is still the empty one, and the title has to tell
    // the two situations apart.
    screen.setSearchText(u"nothing like it"_s);
    bloc_->add(ChatRefreshRequested{});
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc_->state().chats.isEmpty(); }));
    EXPECT_EQ(screen.shownPage(), u"empty"_s);
    EXPECT_EQ(title->text(), u"No chats found"_s);
    EXPECT_TRUE(screen.emptyView()->findChild<QWidget*>(u"chats_empty_browse_world"_s)->isHidden());
    // "harb" finds "Harbour", so case does not matter and part of a title is enough. The page
    // changes within the call, without a turn of the event loop.
    screen.setSearchText(u"harb"_s);
    EXPECT_EQ(screen.shownPage(), u"list"_s);
    ASSERT_EQ(screen.shownChats().chats.size(), 1);

    // No chats but an invitation: the invitation instead of the empty view.
    screen.setSearchText(QString());
    world().invitations.append(QJsonObject{{"invitation_id"_L1, u"i1"_s},
                                           {"chat_id"_L1, u"elsewhere"_s},
                                           {"invited_user_id"_L1, fake::userOfToken(u"owner"_s)},
                                           {"inviter_user_id"_L1, u"bob"_s},
                                           {"inviter_username"_L1, u"bob"_s},
                                           {"chat_title"_L1, u"Invited"_s},
                                           {"status"_L1, u"pending"_s},
                                           {"created_at"_L1, 1'700'000'000}});
    world().chats.clear();
    // Chats and invitations are loaded separately: the event refreshes the chats, while the
    // invitations are awaited directly. The wait after it is for the chat list to become empty,
    // since loadInvitations() says nothing about that.
    bloc_->add(ChatRefreshRequested{});
    testing::await(screen.loadInvitations());
    ASSERT_TRUE(
        testing::spinUntil([&] { return bloc_->state().chats.isEmpty() && !bloc_->state().isSyncing; }));
    EXPECT_EQ(screen.invitations().size(), 1);
    // One invitation is enough for the list page even though no chat is left.
    EXPECT_EQ(screen.shownPage(), u"list"_s);
}

TEST_F(ChatListScreenTest, APickedThemeRecoloursTheMadePage) {
    ChatListScreen& screen = open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(testing::spinUntil([&] { return screen.shownPage() == u"empty"_s; }));
    auto* title = screen.emptyView()->findChild<QLabel*>(u"chat-list-empty-title"_s);
    // The page already exists when the theme changes, so the colours below can be right only if
    // the screen recolours widgets it has made before.
    testing::ScopedDarkAppTheme dark;
    // Lets events queued by the theme change reach the widgets before their colours are read.
    QCoreApplication::processEvents();
    const ZtTokens tokens = zt(&screen);
    // The title uses the ink at 60 % opacity. QColor compares the alpha as well, so full ink would
    // fail the check.
    QColor faded = tokens.colors.ink;
    faded.setAlphaF(0.6);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), faded);
    EXPECT_TRUE(screen.newChatButton()->styleSheet().contains(tokens.colors.primary.name()));
    // The app bar icons in the new ink: their most opaque pixel.
    const QImage sort = screen.sortButton()->icon().pixmap(22).toImage();
    // Starts fully transparent, so the first pixel with any alpha replaces it and later ones win
    // only with a higher alpha. Soft edges are passed over this way: after a pixel of alpha 90,
    // one of 255 takes its place. rgb() then leaves the alpha out of the comparison.
    QColor solid(Qt::transparent);
    for (int y = 0; y < sort.height(); ++y) {
        for (int x = 0; x < sort.width(); ++x) {
            if (sort.pixelColor(x, y).alpha() > solid.alpha()) {
                solid = sort.pixelColor(x, y);
            }
        }
    }
    EXPECT_EQ(solid.rgb(), tokens.colors.ink.rgb());
}

TEST_F(ChatListScreenTest, AFailedRefreshKeepsTheCachedChats) {
    // Made before the screen opens, so the first load brings it in and the refused refresh has
    // something to lose.
    newChat(u"Kept"_s);
    ChatListScreen& screen = open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(testing::spinUntil([&] { return screen.shownPage() == u"list"_s; }));
    stub_.script(u"GET"_s, chatPath(u"/chats"_s), {Step::status(500)});
    bloc_->add(ChatRefreshRequested{});
    // The page should look the same before and after the failure, which leaves no change to wait
    // for, so the test allows a fixed time instead.
    testing::settleFor(100);
    EXPECT_EQ(screen.shownPage(), u"list"_s);
    EXPECT_EQ(screen.shownChats().chats.size(), 1);
}

TEST_F(ChatListScreenTest, TheDirectMessagesTakeTheGroupButtonsAway) {
    ChatListScreen& screen = open();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(screen.newFolderButton()->isVisible());
    EXPECT_TRUE(screen.sortButton()->isVisible());
    // A static call that finds the sections on screen by itself. Section 0 is the chat list and 1
    // the direct messages; both buttons belong to the list and have to go with it.
    ChatSections::show(1);
    EXPECT_EQ(sections_->section(), 1);
    EXPECT_FALSE(screen.newFolderButton()->isVisible());
    EXPECT_FALSE(screen.sortButton()->isVisible());
    EXPECT_TRUE(direct_->isVisible());
    ChatSections::show(0);
    EXPECT_TRUE(screen.newFolderButton()->isVisible());
}

TEST_F(ChatListScreenTest, OnlyChangesThatConcernTheListRefreshIt) {
    ChatListScreen& screen = open();
    ASSERT_TRUE(loaded());
    (void)screen;
    const QString me = fake::userOfToken(u"owner"_s);
    struct Case {
        QString type;
        QString target;
        bool refreshes;
    } cases[] = {
        {u"kicked"_s, u"someone-else"_s, false},      {u"kicked"_s, me, true},  {u"blocked"_s, me, true},
        {u"chat_deleted"_s, u"someone-else"_s, true}, {u"joined"_s, me, false},
    };
    for (const Case& c : cases) {
        // Opening the screen has already fetched the list, so the count is compared with its value
        // just before the change and not with zero.
        const size_t before = stub_.log().requests(u"GET"_s, chatPath(u"/chats"_s)).size();
        pushParticipantChange(c.type, c.target);
        // In the cases without a refresh there is nothing to wait for, hence a fixed time.
        // loaded() then lets a started refresh finish, so that its request is not counted in the
        // next case.
        testing::settleFor(60);
        ASSERT_TRUE(loaded());
        const size_t after = stub_.log().requests(u"GET"_s, chatPath(u"/chats"_s)).size();
        EXPECT_EQ(after > before, c.refreshes) << c.type.toStdString() << " " << c.target.toStdString();
    }
}

TEST_F(ChatListScreenTest, TheSortOrderIsKeptAndF5EndsAfterHalfASecond) {
    // Stored before the screen is opened, to show that a new screen takes up the order kept
    // earlier.
    prefs_.preferences.setString(u"chat_sort_by"_s, u"title"_s);
    ChatListScreen& screen = open();
    EXPECT_EQ(screen.sortOrder(), ChatSortBy::title);
    screen.setSortOrder(ChatSortBy::createdAt);
    EXPECT_EQ(prefs_.preferences.getString(u"chat_sort_by"_s), u"createdAt"_s);

    // The request gets no answer, so the load cannot end the indicator and the clock alone has to.
    stub_.script(u"GET"_s, chatPath(u"/chats"_s), {Step::hang()});
    auto refreshing = testing::start(screen.refresh());
    EXPECT_TRUE(screen.isRefreshing());
    // Moves the test clock to 499 of the 500 ms, where the indicator must still run; the one
    // millisecond after that ends it. Neither check turns the event loop, so the flow has to
    // finish inside advance().
    clock_.advance(ChatListScreen::kRefreshIndicatorMs - 1);
    EXPECT_FALSE(refreshing->done);
    clock_.advance(1);
    EXPECT_TRUE(refreshing->done);
    EXPECT_FALSE(screen.isRefreshing());
}

// Adds a builder that notes the ids of opened chats. No list screen is made here, so screen_ stays
// null and openForm() loads the chats itself.
class CreateChatFormTest : public ChatListScreenTest {
protected:
    void SetUp() override {
        ChatListScreenTest::SetUp();
        ChatPaneController::chatBuilder = [this](const Chat& chat) -> QWidget* {
            opened_.append(chat.id);
            return new QWidget;
        };
    }
    void TearDown() override {
        ChatPaneController::chatBuilder = {};
        ChatListScreenTest::TearDown();
    }
    CreateChatScreen* openForm() {
        window_ = std::make_unique<testing::ControlsWindow>();
        // The form offers the user's own chats as sources for a copy, and without a list screen
        // nothing else asks for them. The cast at the end gives null if another widget is on top,
        // which is why the tests check the result first.
        bloc_->add(ChatLoadRequested{});
        EXPECT_TRUE(loaded());
        CreateChatSources sources;
        sources.chats = bloc_.get();
        sources.userId = [] { return fake::userOfToken(u"owner"_s); };
        openCreateChatScreen(window_->home(), sources);
        return qobject_cast<CreateChatScreen*>(window_->topContent());
    }
    QStringList opened_;
};

TEST_F(CreateChatFormTest, CopyingFillsOnlyBlankFieldsAndUndoPutsThemBack) {
    const QString source = newChat(u"Lighthouse"_s);
    world().chats[source].insert("description"_L1, u"A storm is coming"_s);
    // toObject() returns a copy, so the changed settings have to be inserted into the chat again
    // to take effect.
    QJsonObject settings = world().chats[source].value("settings"_L1).toObject();
    settings.insert("genre"_L1, u"mystery"_s);
    settings.insert("mature"_L1, true);
    world().chats[source].insert("settings"_L1, settings);
    CreateChatScreen* form = openForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->ownChats().size(), 1);
    // Typed before copying, so this text must survive both the copy and its undo.
    form->descriptionField()->setPlainText(u"Mine"_s);
    // Fills the blank fields and returns a function that takes back what was filled, or nothing if
    // the copy would change nothing.
    std::optional<std::function<void()>> undo = form->applyCopy(source);
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(form->titleField()->text(), u"Lighthouse (copy)"_s);
    EXPECT_EQ(form->descriptionField()->toPlainText(), u"Mine"_s);
    EXPECT_EQ(form->genre(), u"mystery"_s);
    EXPECT_TRUE(form->matureSwitch()->isChecked());
    // Undo must tell copied values from later edits: the genre no longer equals the copied
    // "mystery", so "drama" stays, while the untouched title and switch go back.
    form->setGenre(u"drama"_s);
    (*undo)();
    EXPECT_TRUE(form->titleField()->text().isEmpty());
    EXPECT_EQ(form->descriptionField()->toPlainText(), u"Mine"_s);
    EXPECT_EQ(form->genre(), u"drama"_s) << "a genre changed after copying stays";
    EXPECT_FALSE(form->matureSwitch()->isChecked());
    // Everything filled and set already: nothing to copy.
    form->titleField()->setText(u"T"_s);
    // With the title, background, tagline and mature switch set here, and "Mine" and "drama" left
    // from before, no blank is left for the copy to fill.
    form->backgroundField()->setPlainText(u"B"_s);
    form->taglineField()->setPlainText(u"G"_s);
    form->matureSwitch()->setChecked(true);
    EXPECT_FALSE(form->applyCopy(source).has_value());
}

TEST_F(CreateChatFormTest, AListingRefusalResubmitsAsDiscoverableAndMatureThenTheChatOpens) {
    CreateChatScreen* form = openForm();
    ASSERT_NE(form, nullptr);
    // The blanks around the title must be gone in the request, while those between the words stay.
    form->titleField()->setText(u"  A steamy night  "_s);
    form->discoverableSwitch()->setChecked(true);
    ASSERT_TRUE(form->submit());
    EXPECT_TRUE(form->isSubmitting());
    QWidget* dialog = nullptr;
    // The form itself is the top content until the dialog covers it, so waiting for any content
    // would return the form.
    ASSERT_TRUE(testing::spinUntil([&] {
        dialog = window_->topContent();
        return dialog && dialog != form;
    }));
    QPushButton* accept = nullptr;
    // The button is chosen by exclusion, as the visible one that does not say "Cancel", so the
    // test does not depend on the wording of the accept button.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() != u"Cancel"_s) {
            accept = button;
        }
    }
    ASSERT_NE(accept, nullptr);
    accept->click();
    ASSERT_TRUE(testing::spinUntil([&] { return !opened_.isEmpty(); }));
    // Reads the last of the two POSTs, the one sent after the dialog. The test did not touch the
    // mature switch, so the true found there comes from accepting.
    const QJsonObject sent = lastBody(u"POST"_s, chatPath(u"/chats"_s));
    EXPECT_EQ(sent.value("title"_L1).toString(), u"A steamy night"_s);
    EXPECT_TRUE(sent.value("settings"_L1).toObject().value("discoverable"_L1).toBool());
    EXPECT_TRUE(sent.value("settings"_L1).toObject().value("mature"_L1).toBool());
    EXPECT_EQ(stub_.log().requests(u"POST"_s, chatPath(u"/chats"_s)).size(), 2u);
    // The new chat must already be in the state holder when it is opened, or the list would not
    // know the chat on screen.
    EXPECT_TRUE(bloc_->state().hasChat(opened_.first()));
}

TEST_F(CreateChatFormTest, ANoSlotAnswerKeepsTheFormWithTheServicesText) {
    world().slots.insert("limit"_L1, 0);
    CreateChatScreen* form = openForm();
    ASSERT_NE(form, nullptr);
    form->titleField()->setText(u"Harbour"_s);
    ASSERT_TRUE(form->submit());
    ASSERT_TRUE(testing::spinUntil([&] { return !form->isSubmitting(); }));
    EXPECT_EQ(form->titleField()->text(), u"Harbour"_s);
    // value(0) gives an empty string if nothing was said, so the check fails plainly where first()
    // would need a non-empty list.
    EXPECT_EQ(window_->said().value(0), u"You have used all your chat slots"_s);
    EXPECT_TRUE(opened_.isEmpty());
}

}  // namespace
}  // namespace zt
