// The chat screen's frame without a service: the lifecycle timers on a fake clock (nothing warmed or
// asked when the screen closes early), the asked message of another chat left in place, the pane
// turning inactive and active again; the realtime frames (a settings update without a title, another
// user kicked, the chat deleted, an AI error of another chat); the entries of both menus; the profile
// warm-up list; and the chat pane controller with the operations that open chats.

#include "features/chat/presentation/screens/chat_detail_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>

#include "core/ai_features/model_settings.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/services/current_chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_menus.h"
#include "features/chat/presentation/widgets/ai_reply_cost_badge.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Drives the chat screen through a fake clock and hand-made frames, then checks labels, menu
// entries, open-chat counts and navigator depth. One fixture opens the screen under a plain host
// widget; a second, built on it, puts the screen on a navigator between a base page and a pushed
// one. The menu and warm-up tests call plain functions, and the pane tests replace the chat
// builder with a label. Several singletons and switches are shared by the whole process, so tests
// put them back. This chat has a creator who is not the default user, and spaces around its
// description.
Chat groupChat(const QString& id = u"c-1"_s) {
    Chat chat;
    chat.id = id;
    chat.title = u"Lantern Inn"_s;
    chat.description = u"  A tavern at the edge of the map  "_s;
    chat.createdBy = u"owner"_s;
    return chat;
}

// Opens screens whose time, user id and side effects the test controls. The sources hold no
// socket, so a test passes frames straight to handleResponse.
class ChatDetailScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentChatService::instance().reset();
        new LocalizationScope(u"en", &host_);
    }
    void TearDown() override {
        // Deleting null does nothing, so a test that removes the screen itself, or gives it to
        // another owner, must set screen_ to null first.
        delete screen_;
        CurrentChatService::instance().reset();
    }

    // Replaces screen_ without deleting the previous one: a test that opens a second screen must
    // first delete the first or take it over.
    ChatDetailScreen* open(const Chat& chat, QWidget* parent = nullptr) {
        ChatScreenSources sources;
        sources.clock = &clock_;
        // Reads me_ at each call, so a test can change the user before it opens the screen.
        sources.userId = [this] { return me_; };
        // Each call adds one list, so the size of warmed_ counts the warm-ups and its items show
        // who was in each.
        sources.warmPeople = [this](const QStringList& ids, double) { warmed_.append(ids); };
        sources.askAboutNotifications = [this](QWidget*, const QString&) { ++asked_; };
        sources.modelSettings = modelSettings_;
        screen_ = new ChatDetailScreen(chat, sources, parent ? parent : &host_);
        return screen_;
    }

    // Members are destroyed in reverse order, clock_ before host_. A screen left to its parent
    // would therefore outlive the clock it was given, which is why TearDown deletes it explicitly.
    QWidget host_;
    async::FakeClock clock_;
    QString me_ = u"me"_s;
    QList<QStringList> warmed_;
    int asked_ = 0;
    ModelSettingsNotifier* modelSettings_ = nullptr;
    ChatDetailScreen* screen_ = nullptr;
};

TEST_F(ChatDetailScreenTest, OpeningAChatTakesUpTheAccountsRecentReactions) {
    // The recent reactions are shared by the process, so the account is forgotten at both ends:
    // here so that the first use has no account to count for, and at the end so that later tests
    // start without one.
    RecentReactions::shared().forgetAccount();
    RecentReactions::shared().used(u"🎉"_s);
    EXPECT_FALSE(RecentReactions::shared().current().contains(u"🎉"_s)) << "no account yet";
    open(groupChat());
    RecentReactions::shared().used(u"🎉"_s);
    // The same call that was dropped before is now kept, and the latest reaction stands first.
    EXPECT_EQ(RecentReactions::shared().current().value(0), u"🎉"_s);
    RecentReactions::shared().forgetAccount();
}

TEST_F(ChatDetailScreenTest, TimersDoNothingForAScreenClosedEarly) {
    open(groupChat());
    // The counters are read after 1199 + 5000 = 6199 ms, so they cover both the time the screen
    // was open and the time after its deletion.
    clock_.advance(1199);
    delete screen_;
    screen_ = nullptr;
    clock_.advance(5000);
    EXPECT_EQ(asked_, 0);
    EXPECT_TRUE(warmed_.isEmpty());

    // A direct chat gives the warm-up somebody to list. Of the two members, "me" is the user and
    // is left out, so u-ann alone is expected.
    Chat direct = groupChat(u"dm-1"_s);
    direct.direct = DirectInfo{};
    direct.direct->members = {ChatMember{u"me"_s, u"Me"_s, {}}, ChatMember{u"u-ann"_s, u"Ann"_s, {}}};
    open(direct);
    clock_.advance(ChatDetailScreen::kNotifyAskMs);
    EXPECT_EQ(asked_, 1);
    // Stops one millisecond short. With the question at N and the warm-up at W, the clock has
    // moved N + (W - N - 1) = W - 1, and the next single step reaches W.
    clock_.advance(ChatDetailScreen::kWarmProfilesMs - ChatDetailScreen::kNotifyAskMs - 1);
    EXPECT_TRUE(warmed_.isEmpty());
    clock_.advance(1);
    // Must stop the test on failure, because front() needs a list that isn't empty.
    ASSERT_EQ(warmed_.size(), 1);
    EXPECT_EQ(warmed_.front(), QStringList{u"u-ann"_s});
}

TEST_F(ChatDetailScreenTest, EntersTheRegistryAndLeavesAnotherChatsAskedMessage) {
    // The message is asked for before the screen opens and belongs to another chat, so opening c-1
    // must not use it up.
    CurrentChatService::instance().showMessage(u"c-other"_s, u"m-9"_s);
    open(groupChat());
    // Lets work the screen has queued run first; otherwise the message might still be there just
    // because nothing had looked at it yet.
    QApplication::processEvents();
    EXPECT_TRUE(CurrentChatService::instance().isViewingChat(u"c-1"_s));
    ASSERT_TRUE(CurrentChatService::instance().askedMessage().has_value());
    EXPECT_EQ(CurrentChatService::instance().askedMessage()->first, u"c-other"_s);
    delete screen_;
    screen_ = nullptr;
    EXPECT_EQ(CurrentChatService::instance().openCount(), 0);
}

TEST_F(ChatDetailScreenTest, APaneTurningInactiveLeavesAndActiveEntersAgain) {
    // The scope stands between the host and the screen as its parent. It starts active, so the
    // chat counts as open right away.
    auto* scope = new ChatPaneScope(&host_);
    open(groupChat(), scope);
    EXPECT_EQ(CurrentChatService::instance().openCount(), 1);
    // The screen object lives on while the pane is inactive; just its entry in the registry goes
    // and comes back.
    scope->setActive(false);
    EXPECT_EQ(CurrentChatService::instance().openCount(), 0);
    scope->setActive(true);
    EXPECT_EQ(CurrentChatService::instance().openCount(), 1);
    delete screen_;
    screen_ = nullptr;
}

TEST_F(ChatDetailScreenTest, TitlesFollowSettingsUpdatesThatCarryThem) {
    open(groupChat());
    EXPECT_EQ(screen_->titleLabel()->text(), u"Lantern Inn"_s);
    // The label shows the description without the two spaces that groupChat puts at each end.
    EXPECT_EQ(screen_->subtitleLabel()->text(), u"A tavern at the edge of the map"_s);

    // The title is left unset, which must read as "unchanged" and not as an empty title.
    auto update = std::make_shared<ChatSettingsUpdatedResponse>();
    update->chatId = u"c-1"_s;
    update->description = u"Closed for the winter"_s;
    screen_->handleResponse(update);
    EXPECT_EQ(screen_->currentChat().title, u"Lantern Inn"_s);
    EXPECT_EQ(screen_->subtitleLabel()->text(), u"Closed for the winter"_s);

    // Carries a title, so the label would change if the chat id were not compared.
    auto elsewhere = std::make_shared<ChatSettingsUpdatedResponse>();
    elsewhere->chatId = u"c-2"_s;
    elsewhere->title = u"Other"_s;
    screen_->handleResponse(elsewhere);
    EXPECT_EQ(screen_->titleLabel()->text(), u"Lantern Inn"_s);
}

TEST_F(ChatDetailScreenTest, ThreadAndChannelTitles) {
    // The switch belongs to the whole process, so it is turned off again before the channel half
    // and before other tests run.
    ThreadsSwitch::on().setValue(true);
    Chat thread = groupChat(u"t-1"_s);
    thread.createdBy = u"me"_s;
    thread.startedFrom = StartedFrom{u"c-1"_s, u"Lantern Inn"_s, u"me"_s, {}, std::nullopt, std::nullopt};
    open(thread);
    EXPECT_EQ(screen_->titleLabel()->text(), u"Lantern Inn · Thread 1"_s);
    // The chat still has groupChat's description, but a thread's second line speaks of its people
    // instead.
    EXPECT_EQ(screen_->subtitleLabel()->text(), u"No one else yet"_s);
    delete screen_;
    screen_ = nullptr;
    ThreadsSwitch::on().setValue(false);

    ChannelsSwitch::on().setValue(true);
    Chat channel = groupChat(u"ch-1"_s);
    // The full title joins the parent's name and the channel's. The title label is expected to
    // show the parent's part alone, with the channel's name in a line of its own.
    channel.title = u"Lantern Inn · cellar"_s;
    channel.channel = ChannelInfo{};
    channel.channel->parentId = u"c-1"_s;
    channel.channel->name = u"cellar"_s;
    open(channel);
    EXPECT_EQ(screen_->titleLabel()->text(), u"Lantern Inn"_s);
    // Asked relative to the screen, because the screen was never shown: plain isVisible would be
    // false for each of its children and prove nothing.
    EXPECT_FALSE(screen_->subtitleLabel()->isVisibleTo(screen_));
    EXPECT_NE(screen_->findChild<ChannelNameLine*>(), nullptr) << "a channel always shows its name line";
    ChannelsSwitch::on().setValue(false);
}

// The button that brings the newest messages back shows the way it goes: down.
TEST_F(ChatDetailScreenTest, TheScrollToBottomButtonPointsDown) {
    open(groupChat());
    auto* button = screen_->findChild<QToolButton*>(u"scrollToBottom"_s);
    ASSERT_NE(button, nullptr);
    const QColor ink = zt(button).colors.ink;
    // QIcon has no comparison of its own, so both icons are drawn at 20 by 20 and compared pixel
    // by pixel.
    auto image = [](const QIcon& icon) { return icon.pixmap(20, 20).toImage(); };
    EXPECT_EQ(image(button->icon()), image(glyphIcon(Glyph::arrowDown, ink, 20)));
    // Shows that the comparison can tell two glyphs apart; two blank images would pass the check
    // above.
    EXPECT_NE(image(button->icon()), image(glyphIcon(Glyph::arrowBack, ink, 20)));
}

// The reply button's price badge stays over the button's corner when the message area changes size
// (the emoji picker opening, the window resized), which raises the button over the list again.
TEST_F(ChatDetailScreenTest, TheAiReplyPriceStaysAboveItsButtonWhenTheAreaResizes) {
    ModelSettingsNotifier settings;
    // Must be set before open, which copies the pointer into the screen's sources.
    modelSettings_ = &settings;
    host_.resize(800, 600);
    host_.show();
    open(groupChat())->resize(800, 600);
    screen_->show();
    QApplication::processEvents();
    auto* button = screen_->findChild<QToolButton*>(u"aiNextButton"_s);
    auto* badge = screen_->findChild<AiReplyCostBadge*>();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(badge, nullptr);
    QWidget* area = button->parentWidget();
    // Two different heights make sure of a real change, since resizing a widget to the size it
    // already has brings no resize event.
    for (const int height : {300, 500}) {
        SCOPED_TRACE(height);
        area->resize(area->width(), height);
        QApplication::processEvents();
        // Guards the check below: without a new layout the badge would still be on top from the
        // first one.
        EXPECT_EQ(button->y(), 12) << "the area was laid out again";
        // Siblings are painted in the order of children(), and raising a widget moves it to the
        // end, so the higher index lies on top.
        EXPECT_GT(area->children().indexOf(badge), area->children().indexOf(button));
    }
    host_.hide();
}

// The screen on a navigator over a base page, with a page the chat pushed above it.
class ChatRouteTest : public ChatDetailScreenTest {
protected:
    void SetUp() override {
        ChatDetailScreenTest::SetUp();
        navigator_ = std::make_unique<Navigator>();
        // The navigator is not a child of host_, so the base fixture's texts can't be found from
        // its pages and it needs a scope of its own.
        new LocalizationScope(u"en", navigator_.get());
        navigator_->resize(800, 600);
        // The stack becomes home, chat, message_info: depth 3. Closing the chat together with what
        // lies above it must leave home alone, depth 1.
        navigator_->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
        navigator_->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"ChatDetailScreen"_s, {}},
                                                   [this] { return open(groupChat(), navigator_.get()); }));
        navigator_->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"message_info"_s, {}},
                                                                [] { return new QWidget; }));
        QApplication::processEvents();
        ASSERT_EQ(navigator_->depth(), 3);
    }
    void TearDown() override {
        // The base TearDown is not called, since it would delete a screen that belongs to the
        // navigator; its registry reset is repeated below instead.
        screen_ = nullptr;  // the navigator owns it
        navigator_.reset();
        CurrentChatService::instance().reset();
    }
    // The chat is c-1 each time, so tests vary just the kind of change and its target. Events are
    // processed afterwards to let the route changes finish, and the tests then look at the
    // navigator rather than at screen_, which may have gone with its route.
    void frame(const QString& type, const QString& target) {
        auto change = std::make_shared<ChatParticipantChangedResponse>();
        change->chatId = u"c-1"_s;
        change->changeType = type;
        change->targetUserId = target;
        screen_->handleResponse(change);
        QApplication::processEvents();
    }
    std::unique_ptr<Navigator> navigator_;
};

TEST_F(ChatRouteTest, AnotherUserKickedChangesNothing) {
    // The user is "me", so a kick aimed at u-ann ends at the target check.
    frame(u"kicked"_s, u"u-ann"_s);
    EXPECT_EQ(navigator_->depth(), 3);
}

TEST_F(ChatRouteTest, KickedClosesTheChatAndWhatItPushed) {
    // Two routes go at once, the chat and the page above it: 3 - 2 = 1.
    frame(u"kicked"_s, u"me"_s);
    ASSERT_EQ(navigator_->depth(), 1);
    EXPECT_EQ(navigator_->top()->name(), u"home"_s);
}

TEST_F(ChatRouteTest, ADeletedChatClosesWhoeverIsTargeted) {
    // The same target that changed nothing for a kick closes the screen here, as a deletion is
    // handled before the target is compared.
    frame(u"chat_deleted"_s, u"u-ann"_s);
    EXPECT_EQ(navigator_->depth(), 1);
}

// A refused edit of a sent line of this chat explains itself in the edit form of the refusal dialog;
// a refused new line (it has a temporary id), another chat's edit or another kind of refusal does not.
TEST_F(ChatRouteTest, ARefusedEditOfThisChatShowsTheChangeNotSavedDialog) {
    // Message id and category are the same in each error. The quiet cases each differ in one
    // argument from the refusal that does open the dialog: the temporary id, the chat or the code.
    auto refused = [](std::optional<QString> chatId, std::optional<QString> tempId, const QString& code) {
        auto error = std::make_shared<ErrorResponse>();
        error->error = u"refused"_s;
        error->code = code;
        error->category = u"hate"_s;
        error->chatId = std::move(chatId);
        error->messageId = u"m-7"_s;
        error->tempMessageId = std::move(tempId);
        return error;
    };
    const struct {
        std::shared_ptr<ErrorResponse> error;
        const char* why;
    } quiet[] = {
        {refused(u"c-1"_s, u"temp_1"_s, u"content_not_allowed"_s), "a new line, not an edit"},
        {refused(u"c-2"_s, std::nullopt, u"content_not_allowed"_s), "another chat"},
        {refused(u"c-1"_s, std::nullopt, u"listing_not_allowed"_s), "not a refusal of the text itself"},
    };
    for (const auto& c : quiet) {
        screen_->handleResponse(c.error);
        QApplication::processEvents();
        EXPECT_EQ(navigator_->depth(), 3) << c.why;
    }
    // Comes last because it adds a route: the quiet cases above expect the depth to stay at 3.
    screen_->handleResponse(refused(u"c-1"_s, std::nullopt, u"content_not_allowed"_s));
    QApplication::processEvents();
    ASSERT_EQ(navigator_->depth(), 4);
    EXPECT_EQ(navigator_->top()->name(), u"content_refusal"_s);
    QWidget* page = navigator_->top()->host();
    ASSERT_NE(page, nullptr);
    // A page's words can sit in either kind of widget, so both are collected before searching.
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    for (const ClampedText* text : page->findChildren<ClampedText*>()) {
        texts.append(text->text());
    }
    EXPECT_TRUE(texts.contains(u"Your change wasn't saved"_s)) << texts.join(u" | "_s).toStdString();
    // The title had to be the whole text of one widget; this sentence may be part of a longer one,
    // so it is searched for in the joined text.
    EXPECT_TRUE(texts.join(u' ').contains(u"This message has hateful content."_s))
        << texts.join(u" | "_s).toStdString();
}

TEST_F(ChatDetailScreenTest, AnAiErrorOfAnyChatEndsTheWaitWithoutADialogBelowTheTop) {
    ChatDetailScreen* below = open(groupChat(u"c-below"_s));
    // The first screen moves into keep and screen_ is cleared, so that open can store the second
    // one and each is deleted exactly once.
    screen_ = nullptr;
    std::unique_ptr<ChatDetailScreen> keep(below);
    open(groupChat(u"c-top"_s));
    for (ChatDetailScreen* s : {below, screen_}) {
        auto typing = std::make_shared<AiTypingResponse>();
        // Typing frames are compared with the chat, so each screen needs a frame with its own id
        // before its wait begins.
        typing->chatId = s->currentChat().id;
        typing->isTyping = true;
        s->handleResponse(typing);
        EXPECT_TRUE(s->aiReplyPending().value());
    }
    // One error goes to both screens. It names no chat, which is why each must end its own wait.
    auto error = std::make_shared<AiErrorResponse>();
    error->error = u"Something else"_s;
    below->handleResponse(error);
    screen_->handleResponse(error);
    EXPECT_FALSE(below->aiReplyPending().value());
    EXPECT_FALSE(screen_->aiReplyPending().value());
}

TEST(ChatMenus, GroupEntriesFollowTheFacts) {
    LocalizationScope scope(u"en");
    const AppLocalizations& texts = scope.localizations();
    // Reduces the entries to their values in menu order, so one comparison checks both which are
    // there and how they are arranged.
    auto values = [&](const ChatMenuFacts& facts) {
        QStringList out;
        for (const ChatMenuEntry& e : groupMenuEntries(facts, texts)) {
            out.append(e.value);
        }
        return out;
    };
    // The entries a plain member gets with AI features off. The owner's list below holds these
    // seven and four more: the invitation, the two AI entries and the jump to the last
    // in-character message.
    const QStringList always{u"search"_s,         u"media"_s,    u"refresh"_s, u"share"_s,
                             u"jump_to_author"_s, u"settings"_s, u"leave"_s};
    ChatMenuFacts owner{
        .mayHere = true, .aiFeaturesOn = true, .hasIcMessage = true, .creator = true, .pendingRequests = 100};
    EXPECT_EQ(values(owner), (QStringList{u"invite_friends"_s, u"search"_s, u"media"_s, u"summary"_s,
                                          u"ai_qa"_s, u"refresh"_s, u"share"_s, u"jump_to_ic"_s,
                                          u"jump_to_author"_s, u"settings"_s, u"leave"_s}));
    EXPECT_EQ(groupMenuEntries(owner, texts).last().text, texts.deleteChat());
    EXPECT_EQ(groupMenuEntries(owner, texts).last().tone, MenuTone::danger);
    // Index 9 is "settings" in the owner's list of eleven; in the member's list of seven the same
    // entry stands at 5.
    EXPECT_EQ(groupMenuEntries(owner, texts).at(9).badge, 100);
    ChatMenuFacts member{.aiFeaturesOn = false, .pendingRequests = 3};
    EXPECT_EQ(values(member), always);
    // Three requests are pending, but mayHere is not set, so the number is not shown.
    EXPECT_EQ(groupMenuEntries(member, texts).at(5).badge, 0);
    EXPECT_EQ(groupMenuEntries(member, texts).last().text, texts.leaveChat());
    EXPECT_EQ(groupMenuEntries(member, texts).last().tone, MenuTone::warning);
    // A channel keeps the member's form of the last entry, with its own wording.
    ChatMenuFacts channelMember{.channel = true};
    EXPECT_EQ(groupMenuEntries(channelMember, texts).last().text, texts.channelLeave());

    Chat chat = groupChat();
    ChatRoles roles;
    // The first check has no user at all. The next two have roles that aren't there yet: the
    // creator may still manage requests, while a member may not, even with roles on.
    EXPECT_FALSE(mayManageRequestsHere(chat, QString(), true, roles));
    EXPECT_TRUE(mayManageRequestsHere(chat, u"owner"_s, false, std::nullopt));
    EXPECT_FALSE(mayManageRequestsHere(chat, u"member"_s, true, std::nullopt));
    EXPECT_FALSE(mayManageRequestsHere(chat, u"member"_s, false, roles));
    // A member whose role answers join requests may, while roles are on; another member may not.
    const ChatRoles keepers({{u"member"_s, {u"r-door"_s}}}, u"owner"_s,
                            {ChatRole{u"r-door"_s, u"Door keeper"_s, std::nullopt, {u"requests"_s}, 1}});
    // The role gives "requests" to member alone, so one set of roles covers three cases: allowed,
    // roles switched off, and a person without the role.
    EXPECT_TRUE(mayManageRequestsHere(chat, u"member"_s, true, keepers));
    EXPECT_FALSE(mayManageRequestsHere(chat, u"member"_s, false, keepers));
    EXPECT_FALSE(mayManageRequestsHere(chat, u"guest"_s, true, keepers));
    // Entries carry the icon of what they do; the owner's delete and a member's leave differ.
    EXPECT_EQ(groupMenuEntries(owner, texts).last().icon, Glyph::deleteOutline);
    EXPECT_EQ(groupMenuEntries(member, texts).last().icon, Glyph::logout);
}

TEST_F(ChatDetailScreenTest, NobodySignedInGetsNoInvitationAndTheLeaveForm) {
    // Cleared before opening, so the screen never sees a user. The chat's creator is "owner", and
    // an empty id must not be taken for that.
    me_.clear();
    open(groupChat());
    QStringList values;
    for (const ChatMenuEntry& e : screen_->menuEntries()) {
        values.append(e.value);
    }
    EXPECT_FALSE(values.contains(u"invite_friends"_s));
    EXPECT_FALSE(values.contains(u"summary"_s));  // AI features are off here
    EXPECT_EQ(screen_->menuEntries().last().text, AppLocalizations::of(screen_).leaveChat());
    EXPECT_EQ(screen_->menuEntries().last().tone, MenuTone::warning);
    // values was filled from the same menu in the same order, so an index in one is valid for the
    // other.
    EXPECT_TRUE(screen_->menuEntries().at(values.indexOf(u"jump_to_author"_s)).marks.isEmpty());
}

TEST(ChatMenus, DirectEntriesAndShareLink) {
    LocalizationScope scope(u"en");
    const AppLocalizations& texts = scope.localizations();
    // A muted chat: the entry keeps the value "mute" but offers to unmute, with the end of the
    // mute as its second line.
    DirectMenuFacts facts{.muted = true, .mutedUntilText = u"Muted until you unmute it"_s, .name = u"Ann"_s};
    const QList<ChatMenuEntry> entries = directMenuEntries(facts, texts);
    QStringList values;
    for (const ChatMenuEntry& e : entries) {
        values.append(e.value);
    }
    EXPECT_EQ(values, (QStringList{u"search"_s, u"media"_s, u"refresh"_s, u"profile"_s, u"mute"_s, u"theme"_s,
                                   u"translate"_s, u"block"_s, u"remove"_s}));
    EXPECT_EQ(entries.at(4).text, texts.chatUnmuteTitle());
    EXPECT_EQ(entries.at(4).secondLine, u"Muted until you unmute it"_s);
    EXPECT_EQ(entries.at(7).text, texts.dmBlock(u"Ann"_s));
    // This chat has no direct part, so there is no other member to name and the placeholder is
    // used.
    EXPECT_EQ(directName(groupChat(), u"me"_s, texts), texts.unknownUser());
    EXPECT_EQ(chatShareLink(u"https://web.example"_s, u"c-1"_s), u"https://web.example/chats/c-1/join"_s);
}

TEST(ChatDetailScreenWarmUp, ListsAtMostTwelveDistinctOtherPeople) {
    Chat direct = groupChat();
    direct.direct = DirectInfo{};
    direct.direct->members = {ChatMember{u"me"_s, u"Me"_s, {}}, ChatMember{u"u-0"_s, u"Zed"_s, {}}};
    // Mixes what must be dropped, which is two senders that aren't people, the user and an empty
    // id, with repeats: u-0 is also a member of the chat and u-1 appears twice.
    QList<QString> senders{u"ai"_s, u"system"_s, u"me"_s, QString(), u"u-0"_s, u"u-1"_s, u"u-1"_s};
    // Adds u-2 to u-19. Together with u-0 and u-1 that makes 20 different people, more than the
    // limit, so the list has to be cut.
    for (int i = 2; i < 20; ++i) {
        senders.append(u"u-"_s + QString::number(i));
    }
    const QStringList ids = ChatDetailScreen::profilesToWarm(direct, senders, u"me"_s);
    ASSERT_EQ(ids.size(), ChatDetailScreen::kMaxWarmProfiles);
    // The other member of the direct chat leads, then the senders follow in their given order
    // without the repeats.
    EXPECT_EQ(ids.front(), u"u-0"_s);
    EXPECT_EQ(ids.at(1), u"u-1"_s);
    EXPECT_EQ(ids.at(2), u"u-2"_s);
    QStringList unique = ids;
    // removeDuplicates returns how many it removed, so 0 means that each id appeared once. It
    // changes the list, hence the copy.
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

// Works on the one pane controller of the process and its static chat builder. Both ends of a test
// hide the pane and sign out, so no chat carries over, and the builder is saved and put back.
class ChatPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChatPaneController::instance().setVisible(false);
        ChatPaneController::instance().signedOut();
        saved_ = ChatPaneController::chatBuilder;
        // Stands in for the chat screen with a label that holds the chat's id, so a test can read
        // from the route which chat it shows.
        ChatPaneController::chatBuilder = [](const Chat& chat) -> QWidget* {
            auto* w = new QLabel(chat.id);
            return w;
        };
    }
    void TearDown() override {
        ChatPaneController::chatBuilder = saved_;
        ChatPaneController::instance().setVisible(false);
        ChatPaneController::instance().signedOut();
    }
    ChatPaneController::ChatBuilder saved_;
};

TEST_F(ChatPaneTest, CloseIfOfAnotherChatIsSilentAndAFrameDefersTheNotice) {
    ChatPaneController& pane = ChatPaneController::instance();
    pane.show(groupChat(u"a"_s));
    // Created after the first show, so that its notice isn't counted.
    QSignalSpy changed(&pane, &ChatPaneController::changed);
    pane.closeIf(u"b"_s);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(pane.currentChatId(), u"a"_s);
    {
        // While this scope lives, the two changes inside it send nothing. Once it ends and events
        // have run, they arrive as a single notice, and the pane has no chat, since b was shown
        // and closed again.
        ChatPaneController::FrameScope frame;
        pane.show(groupChat(u"b"_s));
        pane.closeIf(u"b"_s);
        EXPECT_EQ(changed.count(), 0);
    }
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(pane.currentChatId().has_value());
}

TEST_F(ChatPaneTest, TwoNarrowOpensLeaveOneChatRoute) {
    Navigator navigator;
    navigator.addObserver(NavigatorUtils::observer());
    navigator.resize(600, 400);
    navigator.push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
    // Both opens start from the base page, as two quick taps in a list would. The second must
    // replace the first chat's route, not stack on it.
    QWidget* home = navigator.top()->content();
    openChat(home, groupChat(u"a"_s));
    openChat(home, groupChat(u"b"_s));
    QApplication::processEvents();
    int chatRoutes = 0;
    for (Route* r : navigator.routes()) {
        chatRoutes += r->name() == ChatPaneController::routeName() ? 1 : 0;
    }
    // The count alone wouldn't say which chat stayed; the next line checks that it is the later
    // one.
    EXPECT_EQ(chatRoutes, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(navigator.top()->content())->text(), u"b"_s);
    EXPECT_EQ(ChatPaneController::instance().pendingChat()->id, u"b"_s);

    // Unlike openChat, this adds a route even though b is already on top: home, b and b again make
    // a depth of 3.
    pushChatOver(&navigator, groupChat(u"b"_s));
    EXPECT_EQ(navigator.depth(), 3);
}

TEST_F(ChatPaneTest, PaneChatIsTheFirstRouteOfThePanesNavigatorOnly) {
    ChatPaneScope scope;
    // A child of the scope, as the checks look for the scope among a widget's parents.
    auto* navigator = new Navigator(&scope);
    navigator->resize(600, 400);
    navigator->push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"chat:a"_s, {}}, [] { return new QWidget; }));
    QWidget* paneChat = navigator->top()->content();
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"ChatDetailScreen"_s, {}},
                                                           [] { return new QWidget; }));
    QWidget* above = navigator->top()->content();
    EXPECT_TRUE(ChatPaneScope::isPaneChat(paneChat));
    // Being inside the pane isn't enough: the page above shares the navigator but is not its first
    // route.
    EXPECT_FALSE(ChatPaneScope::isPaneChat(above));
    EXPECT_TRUE(ChatPaneScope::isInPane(above));
    QWidget outside;
    EXPECT_FALSE(ChatPaneScope::isPaneChat(&outside));
    // A widget with no pane around it counts as active, so a chat opened as an ordinary page is
    // not held back.
    EXPECT_TRUE(ChatPaneScope::isActive(&outside));
    // Turning the scope inactive reaches the pages inside its navigator, not just its direct
    // children.
    scope.setActive(false);
    EXPECT_FALSE(ChatPaneScope::isActive(paneChat));
}

}  // namespace
}  // namespace zt
