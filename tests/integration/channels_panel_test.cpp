// The channels panel, its dialogs and creation flow, and the channel members sheet against the
// stand-in: creating through a price change (the dialog again, the same request id, the new expected
// cost), a channel become free (created at once), a 402 (the paywall, one retry), the cap (before the
// dialog and after a plain 409), a refused name (explained, the dialog again with it); two quick joins
// send one; a refused reorder puts the order back; leaving the panel's own channel; a reload before
// the first rows is dropped; which row gets the menu or the leave button; the members in order with
// the owner first, and the 400 and 403 texts after the quiet reload.

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/dressed_views.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_dialogs.h"
#include "features/chat/presentation/channels/channel_members_sheet.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

class ChannelsPanelTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        // The base comes first: the token, the chat service and the HTTP client used below are its
        // own.
        testing::ChatServiceFixture::SetUp();
        // The switch is shared by the whole process, so TearDown has to turn it off again.
        ChannelsSwitch::on().setValue(true);
        me_ = fake::userOfToken(tokens_.token);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        world_ = std::make_unique<WorldService>(*http_);
        // The empty deleter leaves ownership with the fixture: the locator may drop its pointer
        // without destroying the service. The entry therefore has to be unregistered before the
        // service goes.
        locator::locator().registerSingleton<ChatService>(
            std::shared_ptr<ChatService>(chats_.get(), [](auto*) {}));
        locator::locator().registerSingleton<WorldService>(
            std::shared_ptr<WorldService>(world_.get(), [](auto*) {}));
        services_.host.chatService = chats_.get();
        services_.host.repository = repository_.get();
        services_.host.userId = [this] { return me_; };
        // Read at the time of the call, so a test may fill listed_ after SetUp.
        services_.host.listed = [this] { return listed_; };
        services_.host.sendToChats = [this](ChatsEvent event) {
            if (const auto* leave = std::get_if<ChatLeaveRequested>(&event)) {
                sent_.append(u"leave:"_s + leave->chatId);
            } else if (const auto* remove = std::get_if<ChatDeleteRequested>(&event)) {
                sent_.append(u"delete:"_s + remove->chatId);
            } else if (std::get_if<ChatRefreshRequested>(&event)) {
                sent_.append(u"refresh"_s);
            } else if (const auto* added = std::get_if<ChatAdded>(&event)) {
                sent_.append(u"added:"_s + added->chat.id);
            }
        };
        // Answers without showing anything: it notes the cost it was asked about and returns
        // paywallAnswer_, where true stands for a user who may go on.
        services_.paywall = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            paywalls_.append(cost);
            co_return paywallAnswer_;
        };
        services_.openChat = [this](QWidget*, const Chat& chat) { opened_.append(chat.id); };
        // Needs me_ as the owner of the row, so it comes after the token has been resolved.
        mainId_ = seedMain();
    }
    void TearDown() override {
        // Depth 1 is the home route. The panels above it work with pointers to the services, so
        // they are taken down before the services are unregistered and destroyed.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        locator::locator().unregister<ChatService>();
        locator::locator().unregister<WorldService>();
        ChannelsSwitch::on().setValue(false);
        // Last, in the reverse order of SetUp, since the base owns what the steps above still
        // refer to.
        testing::ChatServiceFixture::TearDown();
    }

    // The caller's chat with Tess, Amy and a nameless member in it.
    QString seedMain() {
        // The row starts with the caller and Tess, which makes 2 people; a test that needs others
        // adds them itself.
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch"_s, 1'700'000'000);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'100);
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    QString seedChannel(const QString& name, const QString& access, bool withMe,
                        const QString& owner = QString()) {
        QJsonObject row = fake::chats::newChat(world(), owner.isEmpty() ? me_ : owner,
                                               u"Night Watch #"_s + name, 1'700'000'200);
        // withMe can take the caller out but adds nobody: with true the row stays as newChat made
        // it. Without an owner argument and with false, the caller is the channel's creator but
        // not a member.
        if (!withMe) {
            fake::chats::removeMember(row, me_);
        }
        // The position is counted before the row is stored, so the first seeded channel gets 0,
        // the second 1, and the panel shows them in the order of the calls.
        row.insert("channel"_L1, QJsonObject{{"parent_id"_L1, mainId_},
                                             {"name"_L1, name},
                                             {"access"_L1, access},
                                             {"position"_L1, channelCount()}});
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    int channelCount() {
        int n = 0;
        for (const auto& [id, row] : world().chats) {
            // A chat that is no channel gives an empty parent id here and adds 0.
            n += row.value("channel"_L1).toObject().value("parent_id"_L1).toString() == mainId_ ? 1 : 0;
        }
        return n;
    }
    Chat mainChat() {
        Chat chat;
        chat.id = mainId_;
        chat.title = u"Night Watch"_s;
        chat.createdBy = owner_.isEmpty() ? me_ : owner_;
        return chat;
    }

    // Shows the panel for `chat` and waits for its first rows.
    ChannelsPanel* openPanel(const Chat& chat, bool waitForRows = true) {
        // Detached: the sheet stays open while the test works with it. Any failed wait is reported
        // with EXPECT, since ASSERT cannot be used in a function that returns a value; the result
        // is then null.
        async::detach(showChannelsSheet(window_.home(), chat, false, services_), u"panel"_s);
        EXPECT_TRUE(testing::spinUntil([&] { return panel() != nullptr; }));
        if (waitForRows && panel()) {
            EXPECT_TRUE(testing::spinUntil([&] { return panel()->rows().has_value(); }));
        }
        return panel();
    }
    // The panel of a route still on the stack.
    ChannelsPanel* panel() const {
        // Goes through all routes and not just the top one, because a dialog may lie over the
        // panel. A route may have no content.
        for (Route* route : window_.navigator()->routes()) {
            if (ChannelsPanel* found =
                    route->content() ? route->content()->findChild<ChannelsPanel*>() : nullptr) {
                return found;
            }
        }
        return nullptr;
    }
    // Looks at the top of the stack alone: null also means that something else, such as an
    // explanation, covers the dialog.
    NewChannelDialog* newDialog() const { return qobject_cast<NewChannelDialog*>(window_.topContent()); }
    QStringList rowIds() const {
        QStringList ids;
        // Needs an open panel. Rows that have not loaded give an empty list, and loaded ones begin
        // with the main chat, so one channel makes two ids.
        for (const ChannelSummary& row : panel()->rows().value_or(QList<ChannelSummary>())) {
            ids.append(row.id);
        }
        return ids;
    }
    // The log covers the whole test, so the counts add up over several creations.
    std::vector<fake::Request> creates() {
        return stub_.log().requests(u"POST"_s, chatPath(u"/chats/"_s + mainId_ + u"/channels"_s));
    }
    // A request without a JSON body becomes an empty object, so a check on a field fails instead
    // of reading an empty optional.
    static QJsonObject bodyOf(const fake::Request& r) { return r.jsonObject().value_or(QJsonObject()); }
    // Types the name and presses "Create channel" in the new-channel dialog on top.
    void createIn(const QString& name) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(testing::spinUntil([&] { return newDialog() != nullptr; }));
        // An empty name leaves the field as the dialog filled it.
        if (!name.isEmpty()) {
            newDialog()->nameField()->setText(name);
        }
        newDialog()->createButton()->click();
    }
    // Also true before a creation has begun, so the tests ask it after pressing the button and
    // together with the number of rows they expect.
    bool creatingDone() { return panel() && !panel()->creating() && !newDialog(); }

    // Declared before the services and so destroyed after them; the panels must be gone by then,
    // which TearDown sees to.
    testing::ControlsWindow window_;
    QString me_;
    // Who created the main chat as the panel is told; empty means the caller.
    QString owner_;
    QString mainId_;
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<WorldService> world_;
    ChannelsPanelServices services_;
    // The user's chat list as the panel sees it through its host.
    QList<Chat> listed_;
    QStringList sent_;
    QStringList opened_;
    QList<qint64> paywalls_;
    bool paywallAnswer_ = true;
};

TEST_F(ChannelsPanelTest, APriceChangeAsksAgainWithTheSameRequestAndTheNewCost) {
    // Enough credits for either price, so the refusal can come from the changed price alone.
    world().credits = 500;
    openPanel(mainChat());
    EXPECT_EQ(panel()->price(), 10);
    world().channelCostCredits = 15;  // the price moves while the user types
    panel()->findChild<QPushButton*>(u"channels-new"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return newDialog() != nullptr; }));
    // Not the preselected choice, so its return in the second dialog shows that the choice was
    // carried over.
    newDialog()->radios()->choose(ChannelAccess::ask);
    createIn(u"  lore  "_s);
    ASSERT_TRUE(testing::spinUntil([&] {
        // The first dialog can still be on top right after the press; the price note marks the
        // second one.
        return newDialog() && newDialog()->findChild<QWidget*>(u"channel-new-price-changed"_s) != nullptr;
    }));
    // The dialog comes back with what was typed and chosen, and the new price twice.
    EXPECT_EQ(newDialog()->nameField()->text(), u"lore"_s);
    EXPECT_EQ(newDialog()->radios()->selected(), ChannelAccess::ask);
    const QStringList shown = [&] {
        QStringList texts;
        for (auto* label : newDialog()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        return texts;
    }();
    EXPECT_TRUE(shown.contains(u"The price changed to 15 credits"_s)) << shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(shown.contains(u"Costs 15 credits"_s));
    newDialog()->createButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return creatingDone() && rowIds().size() == 2; }));
    const auto sent = creates();
    // One press in each dialog: the first request offered 10 and was refused, the second offered
    // 15.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(bodyOf(sent[0]).value("expected_cost"_L1).toInt(), 10);
    EXPECT_EQ(bodyOf(sent[1]).value("expected_cost"_L1).toInt(), 15);
    EXPECT_EQ(bodyOf(sent[1]).value("access"_L1).toString(), u"ask"_s);
    EXPECT_EQ(bodyOf(sent[1]).value("name"_L1).toString(), u"lore"_s);
    // Checked first, because two missing ids would also compare as equal.
    EXPECT_FALSE(bodyOf(sent[0]).value("request_id"_L1).toString().isEmpty());
    EXPECT_EQ(bodyOf(sent[0]).value("request_id"_L1), bodyOf(sent[1]).value("request_id"_L1));
    // Two requests with one id have made a single channel.
    EXPECT_EQ(channelCount(), 1);
    EXPECT_EQ(panel()->rows()->at(1).name, u"lore"_s);
    EXPECT_TRUE(sent_.contains(u"refresh"_s));
    // A changed price is settled in the dialog and must not lead to the paywall.
    EXPECT_TRUE(paywalls_.isEmpty());
    EXPECT_EQ(panel()->price(), 15);
}

TEST_F(ChannelsPanelTest, AChannelBecomeFreeIsCreatedAtOnce) {
    openPanel(mainChat());
    // Changed after the panel had loaded its price, so the first request still expects a cost and
    // is refused.
    world().channelCostCredits = 0;
    async::detach(panel()->newChannel(), u"new"_s);
    // The single press of this test. The second request below must therefore come from the flow
    // itself, without asking the user about a price of 0.
    createIn(u"free"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return creatingDone() && rowIds().size() == 2; }));
    const auto sent = creates();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(bodyOf(sent[1]).value("expected_cost"_L1).toInt(), 0);
    EXPECT_EQ(bodyOf(sent[0]).value("request_id"_L1), bodyOf(sent[1]).value("request_id"_L1));
    EXPECT_EQ(panel()->price(), 0);
}

TEST_F(ChannelsPanelTest, ARefusalForCreditsOpensThePaywallAndRetriesOnce) {
    const QString path = chatPath(u"/chats/"_s + mainId_ + u"/channels"_s);
    openPanel(mainChat());
    stub_.script(u"POST"_s, path,
                 {fake::Step::status(402, QJsonObject{{"error"_L1, u"Not enough credits"_s}})});
    async::detach(panel()->newChannel(), u"new"_s);
    createIn(u"paid"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return creatingDone() && rowIds().size() == 2; }));
    // The paywall is asked about the price of the channel, once.
    EXPECT_EQ(paywalls_, QList<qint64>{10});
    EXPECT_EQ(creates().size(), 2u);

    // A second refusal on the retry ends with the general notice, no third request.
    stub_.script(u"POST"_s, path, {fake::Step::status(402), fake::Step::status(402)});
    async::detach(panel()->newChannel(), u"new"_s);
    createIn(u"again"_s);
    ASSERT_TRUE(testing::spinUntil(
        [&] { return window_.said().contains(u"Something went wrong. Please try again."_s); }));
    // Two requests from the first creation and two from this one.
    EXPECT_EQ(creates().size(), 4u);
    // One paywall for each creation: the refused retry does not open another.
    EXPECT_EQ(paywalls_.size(), 2);
}

TEST_F(ChannelsPanelTest, TheCapIsNamedBeforeTheDialogAndAfterAConflict) {
    // The cap counts channels and not the main chat, so a full chat has three rows.
    world().maxChannels = 2;
    seedChannel(u"one"_s, u"open"_s, true);
    openPanel(mainChat());
    EXPECT_EQ(panel()->maxChannels(), 2);
    seedChannel(u"two"_s, u"open"_s, true);  // made on another device meanwhile
    async::detach(panel()->newChannel(), u"new"_s);
    createIn(u"three"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return window_.said().contains(u"A chat can have up to 2 channels."_s); }));
    // Read right after the notice, so the reload has to be finished before the notice is shown.
    EXPECT_EQ(rowIds().size(), 3);  // reloaded
    // Now at the cap: no dialog.
    async::detach(panel()->newChannel(), u"new"_s);
    // The condition is never true, so this just lets events run for 100 ms, time in which a dialog
    // could appear.
    testing::spinUntil([] { return false; }, 100);
    EXPECT_EQ(newDialog(), nullptr);
    // The one request is the refused one for "three"; the second attempt ended before sending.
    EXPECT_EQ(creates().size(), 1u);
}

TEST_F(ChannelsPanelTest, ARefusedNameIsExplainedAndOfferedAgain) {
    openPanel(mainChat());
    async::detach(panel()->newChannel(), u"new"_s);
    createIn(u"forbidden den"_s);
    // The refusal's explanation, then the dialog with the refused name to edit.
    ASSERT_TRUE(testing::spinUntil([&] { return window_.navigator()->depth() == 3 && !newDialog(); }));
    QWidget* explanation = window_.topContent();
    QList<QPushButton*> buttons = explanation->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    // The last button is the one that closes the explanation and lets the flow go on.
    buttons.last()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return newDialog() != nullptr; }));
    EXPECT_EQ(newDialog()->nameField()->text(), u"forbidden den"_s);
    newDialog()->nameField()->setText(u"den"_s);
    newDialog()->createButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return creatingDone() && rowIds().size() == 2; }));
    const auto sent = creates();
    ASSERT_EQ(sent.size(), 2u);
    // Editing the name continues the same creation, so the id stays.
    EXPECT_EQ(bodyOf(sent[0]).value("request_id"_L1), bodyOf(sent[1]).value("request_id"_L1));
}

TEST_F(ChannelsPanelTest, TheNameDialogsAnswerTrimmedNamesOnly) {
    // A name of spaces counts as blank: the dialog opens with saving disabled.
    async::detach(askChannelName(window_.home(), u"Rename channel"_s, u"  "_s), u"rename"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return qobject_cast<ChannelNameDialog*>(window_.topContent()); }));
    auto* rename = qobject_cast<ChannelNameDialog*>(window_.topContent());
    EXPECT_FALSE(rename->saveButton()->isEnabled());
    QTest::keyClick(rename->nameField(), Qt::Key_Return);  // done does nothing while blank
    EXPECT_EQ(window_.topContent(), rename);
    window_.navigator()->pop();

    std::optional<ChannelDraft> answer;
    bool done = false;
    // The helper writes the dialog's answer and the flag when the coroutine ends, so both
    // variables have to live until then. The arguments are a price of 0 and a main chat that is
    // mature.
    async::detach(testing::setWhenDone(askNewChannel(window_.home(), 0, true), answer, done), u"new"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return newDialog() != nullptr; }));
    // Free: neither the note nor the cost; a mature main chat locks the switch on.
    EXPECT_EQ(newDialog()->findChild<QWidget*>(u"channel-new-cost"_s), nullptr);
    EXPECT_EQ(newDialog()->findChild<QWidget*>(u"channel-new-price-changed"_s), nullptr);
    // No name has been typed yet; the Return below works because the field is filled by then.
    EXPECT_FALSE(newDialog()->createButton()->isEnabled());
    newDialog()->nameField()->setText(u"  tales "_s);
    QTest::keyClick(newDialog()->nameField(), Qt::Key_Return);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->name, u"tales"_s);
    EXPECT_FALSE(answer->mature);  // the dialog's own value, not the inherited one
    EXPECT_EQ(answer->access, ChannelAccess::open);
}

TEST_F(ChannelsPanelTest, TwoQuickJoinsSendOne) {
    const QString open = seedChannel(u"yard"_s, u"open"_s, false, u"user_tess"_s);
    // The caller is made a plain member in the panel's eyes, and the channel is one they have not
    // joined.
    owner_ = u"user_tess"_s;
    fake::chats::addMember(world().chats[mainId_], me_, 1'700'000'000);
    openPanel(mainChat());
    async::detach(panel()->join(open), u"join"_s);
    async::detach(panel()->join(open), u"join"_s);
    // The second join and this tap arrive while the first join still waits for its answer; none of
    // them may send another request.
    panel()->tapRow(open);
    // The channel opens when the join is through, so the log is complete for the one join that was
    // sent.
    ASSERT_TRUE(testing::spinUntil([&] { return opened_.contains(open); }));
    EXPECT_EQ(stub_.log()
                  .requests(u"POST"_s, chatPath(u"/chats/"_s + mainId_ + u"/channels/"_s + open + u"/join"_s))
                  .size(),
              1u);
}

TEST_F(ChannelsPanelTest, ARefusedReorderPutsTheOrderBack) {
    const QString a = seedChannel(u"a"_s, u"open"_s, true);
    const QString b = seedChannel(u"b"_s, u"open"_s, true);
    openPanel(mainChat());
    ASSERT_EQ(rowIds(), (QStringList{mainId_, a, b}));
    // Refuses just the next PUT; the second reorder below meets the ordinary route.
    stub_.script(u"PUT"_s, chatPath(u"/chats/"_s + mainId_ + u"/channels"_s), {fake::Step::status(500)});
    bool done = false;
    // Channel indexes leave out the main chat: 0 to 1 moves a behind b, while the main chat keeps
    // the first row.
    async::detach(testing::setWhenDone(panel()->reorder(0, 1), done), u"reorder"_s);
    // Checked before events run, so the new order must be in the rows before any answer can
    // arrive.
    EXPECT_EQ(rowIds(), (QStringList{mainId_, b, a}));  // shown at once
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(rowIds(), (QStringList{mainId_, a, b}));
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));

    // Accepted: the stand-in holds the order and the chat list is refreshed.
    done = false;
    // From the restored order a, b this moves b from 1 to 0.
    async::detach(testing::setWhenDone(panel()->reorder(1, 0), done), u"reorder"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(rowIds(), (QStringList{mainId_, b, a}));
    EXPECT_EQ(world().chats[b].value("channel"_L1).toObject().value("position"_L1).toInt(), 0);
    EXPECT_TRUE(sent_.contains(u"refresh"_s));
}

TEST_F(ChannelsPanelTest, LeavingThePanelsOwnChannelGoesToTheMainChat) {
    const QString lore = seedChannel(u"lore"_s, u"open"_s, true);
    Chat channel;
    channel.id = lore;
    // The panel takes the caller for a member and not the owner because of this field, so the row
    // offers leaving and not the menu.
    channel.createdBy = u"user_tess"_s;
    ChannelInfo facts;
    facts.parentId = mainId_;
    facts.name = u"lore"_s;
    channel.channel = facts;
    // The list holds the main chat as well as the channel; the channel's parent id leads from the
    // one to the other.
    listed_ = {mainChat(), channel};
    openPanel(channel);
    EXPECT_EQ(panel()->toolOf(panel()->rows()->at(1)), ChannelsPanel::Tool::leave);
    ASSERT_NE(panel()->findChild<QWidget*>(u"channel-current-"_s + lore), nullptr);
    // Leaving first asks for confirmation, so the test goes on to press the button while the
    // coroutine waits.
    async::detach(panel()->leave(lore), u"leave"_s);
    ASSERT_TRUE(testing::spinUntil([&] {
        return window_.topContent() &&
               window_.topContent()->findChild<QPushButton*>(u"channel-leave-confirm"_s);
    }));
    window_.topContent()->findChild<QPushButton*>(u"channel-leave-confirm"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return !opened_.isEmpty(); }));
    // The whole list is compared: one leave request and no other event.
    EXPECT_EQ(sent_, QStringList{u"leave:"_s + lore});
    EXPECT_EQ(opened_, QStringList{mainId_});
}

TEST_F(ChannelsPanelTest, AReloadBeforeTheFirstRowsIsDropped) {
    const QString path = chatPath(u"/chats/"_s + mainId_ + u"/channels"_s);
    seedChannel(u"lore"_s, u"open"_s, true);
    // Fails the first load and no later one.
    stub_.script(u"GET"_s, path, {fake::Step::status(500)});
    // The rows will not come, so the helper must not wait for them.
    openPanel(mainChat(), false);
    ASSERT_TRUE(testing::spinUntil([&] { return panel()->failed(); }));
    ASSERT_NE(panel()->findChild<QPushButton*>(u"channels-retry"_s), nullptr);
    bool done = false;
    // A reload keeps the rows it has and renews them; after a failed first load there are none to
    // build on, so even a finished reload leaves the panel in its failed state.
    async::detach(testing::setWhenDone(panel()->reload(), done), u"reload"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_FALSE(panel()->rows().has_value());  // no main row to keep: nothing shown
    // Retry repeats the first load, which is the way out of the failed state.
    panel()->findChild<QPushButton*>(u"channels-retry"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return panel()->rows().has_value(); }));
    EXPECT_EQ(rowIds().size(), 2);
    // The caller and Tess.
    EXPECT_EQ(panel()->rows()->first().people, 2);
}

TEST_F(ChannelsPanelTest, TheRowToolFollowsOwnerAndMembership) {
    const QString joined = seedChannel(u"in"_s, u"open"_s, true);
    // Created by the caller, who is not a member of it: the creator's view of a channel they are
    // outside of.
    const QString out = seedChannel(u"out"_s, u"ask"_s, false);
    struct Case {
        const char* who;
        QString owner;
        ChannelsPanel::Tool main, joined, out;
    };
    using T = ChannelsPanel::Tool;
    // The owner has no tool on the main chat and a menu on the joined channel; a member may leave
    // both. The channel they are not in has no tool in either case.
    const QList<Case> cases{
        {"owner", QString(), T::none, T::menu, T::none},
        {"member", u"user_tess"_s, T::leave, T::leave, T::none},
    };
    for (const Case& c : cases) {
        // Set before mainChat() is called, since that reads it. The seeded rows are the same in
        // both passes.
        owner_ = c.owner;
        openPanel(mainChat());
        const auto rows = *panel()->rows();
        ASSERT_EQ(rows.size(), 3) << c.who;
        EXPECT_EQ(panel()->toolOf(rows[0]), c.main) << c.who;
        EXPECT_EQ(panel()->toolOf(rows[1]), c.joined) << c.who;
        EXPECT_EQ(panel()->toolOf(rows[2]), c.out) << c.who;
        // The edit button and the drag handle go with the menu, so both are missing for a member.
        EXPECT_EQ(panel()->findChild<QWidget*>(u"channel-edit-"_s + joined) != nullptr, c.joined == T::menu)
            << c.who;
        EXPECT_EQ(panel()->findChild<QWidget*>(u"channel-handle-"_s + joined) != nullptr, c.joined == T::menu)
            << c.who;
        // Being outside a channel gives the row an action button in place of a tool, whoever owns
        // the chat.
        EXPECT_NE(panel()->findChild<QWidget*>(u"channel-action-"_s + out), nullptr) << c.who;
        EXPECT_EQ(panel()->findChild<QWidget*>(u"channels-new"_s) != nullptr, c.owner.isEmpty()) << c.who;
        window_.navigator()->removeRoute(window_.navigator()->top());
        // Waits until the old panel is off the stack, so that the next pass cannot find it in
        // place of its own.
        ASSERT_TRUE(testing::spinUntil([&] { return panel() == nullptr; }));
    }
}

// The owner's rows as they are drawn: names with room to spare are whole, and the main chat's glyph
// stands in line with the channels' behind the handle column's gap.
TEST_F(ChannelsPanelTest, RowsShowWholeNamesWithTheGlyphsInOneColumn) {
    const QString log = seedChannel(u"captains-log"_s, u"ask"_s, true);
    // Not joined, so this row has no drag handle; together with the main chat it tests that the
    // column stays the same without one.
    const QString hold = seedChannel(u"cargo-hold"_s, u"open"_s, false);
    owner_ = QString();
    openPanel(mainChat());
    // Lets the layout run, since the widths and positions below are read from the laid-out
    // widgets.
    QApplication::processEvents();
    for (const QString& id : {log, hold}) {
        auto* name = panel()->findChild<ClampedText*>(u"channel-name-"_s + id);
        ASSERT_NE(name, nullptr);
        ASSERT_GT(name->width(), 0);
        // One line equal to the whole text means that the name is neither wrapped nor shortened at
        // its actual width.
        EXPECT_EQ(name->linesAt(name->width()), QStringList{name->text()}) << name->width();
    }
    auto glyphX = [&](const QString& id) {
        auto* glyph = panel()->findChild<QWidget*>(u"channel-glyph-"_s + id);
        // A missing glyph gives -1. Two missing ones would match each other, so the first check
        // below asks for a position above 0.
        return glyph ? glyph->mapTo(panel(), QPoint(0, 0)).x() : -1;
    };
    EXPECT_GT(glyphX(log), 0);
    EXPECT_EQ(glyphX(mainId_), glyphX(log));
    EXPECT_EQ(glyphX(hold), glyphX(log));
    // "New channel" is a filled button: its plus must differ from the face to be seen at all.
    auto* add = panel()->findChild<QPushButton*>(u"channels-new"_s);
    ASSERT_NE(add, nullptr);
    const QImage plus = add->icon().pixmap(20, 20).toImage();
    QColor ink;
    for (int y = 0; y < plus.height() && !ink.isValid(); ++y) {
        for (int x = 0; x < plus.width(); ++x) {
            // Takes the first fully opaque pixel: the smoothed edges of the icon are partly
            // transparent and would not show its plain colour.
            if (plus.pixelColor(x, y).alpha() == 255) {
                ink = plus.pixelColor(x, y);
                break;
            }
        }
    }
    EXPECT_EQ(ink.rgb(), zt(panel()).colors.onPrimary.rgb());
}

// The owner's edit menu of a joined channel: the entries in their order, "Delete channel" in the
// theme's error colour (text and icon), the others in the surface's text colour.
TEST_F(ChannelsPanelTest, TheOwnersEditMenuNamesDeleteInTheErrorColour) {
    const QString joined = seedChannel(u"in"_s, u"open"_s, true);
    owner_ = QString();
    openPanel(mainChat());
    auto* edit = panel()->findChild<QAbstractButton*>(u"channel-edit-"_s + joined);
    ASSERT_NE(edit, nullptr);
    edit->click();
    QMenu* menu = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (menu = panel()->findChild<QMenu*>(u"channel-edit-menu"_s)) != nullptr; }));
    // Object names and not texts are compared, in the order of the menu.
    QStringList keys;
    for (const QAction* action : menu->actions()) {
        keys.append(action->objectName());
    }
    EXPECT_EQ(keys, (QStringList{u"channel-edit-rename"_s, u"channel-edit-access"_s,
                                 u"channel-edit-members"_s, u"channel-edit-delete"_s}));
    const auto theme = ThemeScope::of(panel());
    auto inkOf = [&](const QString& key) {
        // The text labels share one object name in all rows, so the row is looked up first. If
        // either is missing the colour is invalid and equals neither theme colour.
        auto* row = menu->findChild<QWidget*>(key + u"-row"_s);
        auto* text = row ? row->findChild<QLabel*>(u"channel-edit-text"_s) : nullptr;
        return text ? text->palette().color(QPalette::WindowText) : QColor();
    };
    EXPECT_EQ(inkOf(u"channel-edit-delete"_s), theme->scheme.error);
    EXPECT_EQ(inkOf(u"channel-edit-rename"_s), theme->scheme.onSurface);
    EXPECT_EQ(menu->findChild<QWidget*>(u"channel-edit-delete-row"_s)
                  ->findChild<QLabel*>(u"channel-edit-text"_s)
                  ->text(),
              u"Delete channel"_s);
    // The menu is still open as nothing was chosen from it; it is closed before the panel is taken
    // down.
    menu->close();
}

// Pictures to look at by eye when ZT_LOOK_DIR is set: the panel as a sheet at 500 px and as a dialog
// at 1100 px, the new-channel dialog after a price change, and the members sheet.
TEST_F(ChannelsPanelTest, Looks) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    // Without a directory nothing is drawn and the test counts as skipped.
    if (dir.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    const QString lore = seedChannel(u"lore"_s, u"ask"_s, true);
    seedChannel(u"tavern"_s, u"open"_s, false, u"user_tess"_s);
    auto grab = [&](const QString& name) {
        // A plain pause of 350 ms: the condition is never true.
        testing::spinUntil([] { return false; }, 350);  // entrances settle
        window_.window()->grab().save(dir + u"/channels-"_s + name + u".png"_s);
    };
    for (int width : {500, 1100}) {
        window_.window()->resize(width, 760);
        openPanel(mainChat());
        grab(u"panel-"_s + QString::number(width));
        if (width == 1100) {
            // Set after this panel has loaded the old price, so that the first request is refused
            // and the dialog returns with its note.
            world().channelCostCredits = 15;
            async::detach(panel()->newChannel(), u"new"_s);
            createIn(u"legends"_s);
            // The result is not checked: if the dialog does not come in time, the picture shows
            // what is there.
            testing::spinUntil([&] {
                return newDialog() && newDialog()->findChild<QWidget*>(u"channel-new-price-changed"_s);
            });
            grab(u"new-channel-price-changed"_s);
            // Takes the dialog away so that the members sheet opens over the panel.
            window_.navigator()->pop();
            async::detach(panel()->people(lore), u"people"_s);
            testing::spinUntil(
                [&] { return window_.window()->findChild<ChannelMembersPanel*>() != nullptr; });
            grab(u"members"_s);
        }
        // Each width begins with the home route alone; otherwise panel() could find the panel of
        // the width before.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
    }
}

// --- The members sheet -------------------------------------------------------------------------------

class ChannelMembersTest : public ChannelsPanelTest {
protected:
    // Opens the sheet without a panel under it and waits for its members. The callback stands in
    // for the panel's row: the counts that the sheet reports are collected in counts_. A sheet
    // that does not appear fails the check and gives null.
    ChannelMembersPanel* openMembers(const QString& channelId) {
        async::detach(showChannelMembersSheet(window_.home(), mainId_, channelId, u"lore"_s, false, me_,
                                              [this](int n) { counts_.append(n); }),
                      u"members"_s);
        EXPECT_TRUE(testing::spinUntil([&] {
            auto* p = window_.window()->findChild<ChannelMembersPanel*>();
            return p && p->members().has_value();
        }));
        return window_.window()->findChild<ChannelMembersPanel*>();
    }
    QList<int> counts_;
};

TEST_F(ChannelMembersTest, TheOwnerComesFirstThenNamesThenBlanks) {
    QJsonObject& main = world().chats[mainId_];
    fake::chats::addMember(main, u"user_amy"_s, 1'700'000'100);
    fake::chats::addMember(main, u"user_blank"_s, 1'700'000'100);
    fake::chats::addMember(main, u"user_watch"_s, 1'700'000'100);
    fake::chats::addMember(main, u"user_gone"_s, 1'700'000'100);
    QJsonArray people = main.value("participants"_L1).toArray();
    for (qsizetype i = 0; i < people.size(); ++i) {
        QJsonObject p = people[i].toObject();
        const QString id = p.value("user_id"_L1).toString();
        // The caller is named "zed", so coming first below is due to being the owner and not to
        // the alphabet. The others lose the five characters of "user_": "user_amy" becomes "amy".
        p.insert("username"_L1, id == me_ ? u"zed"_s : id == u"user_blank"_s ? QString() : id.mid(5));
        // A spectator and, below, an inactive member: neither may appear in the sheet.
        if (id == u"user_watch"_s) {
            p.insert("role"_L1, u"spectator"_s);
        }
        if (id == u"user_gone"_s) {
            p.insert("is_active"_L1, false);
        }
        people[i] = p;
    }
    main.insert("participants"_L1, people);
    const QString lore = seedChannel(u"lore"_s, u"open"_s, true);
    fake::chats::addMember(world().chats[lore], u"user_tess"_s, 1'700'000'300);
    ChannelMembersPanel* sheet = openMembers(lore);
    // The owner, then amy and tess by name, then the member without a name. The order does not
    // depend on who is already in the channel: Tess is and Amy is not.
    EXPECT_EQ(sheet->shownIds(), (QStringList{me_, u"user_amy"_s, u"user_tess"_s, u"user_blank"_s}));
    // The caller and Tess are in the channel, and the count was reported once.
    EXPECT_EQ(counts_, QList<int>{2});
    // The owner cannot be removed, a member can be, and someone who is not in the channel can be
    // added.
    EXPECT_NE(sheet->findChild<QWidget*>(u"channel-member-locked-"_s + me_), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(u"channel-member-remove-user_tess"_s), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(u"channel-member-add-user_amy"_s), nullptr);
    // Each member wears their own look: the dressed avatar of that user.
    auto* tess = sheet->findChild<DressedUserAvatar*>(u"channel-member-avatar-user_tess"_s);
    ASSERT_NE(tess, nullptr);
    EXPECT_EQ(tess->userId(), u"user_tess"_s);
    sheet->setQuery(u"  "_s);  // only spaces filter nothing
    EXPECT_EQ(sheet->shownIds().size(), 4);
    sheet->setQuery(u" nobody "_s);
    auto* none = sheet->findChild<QLabel*>(u"channel-members-no-match"_s);
    ASSERT_NE(none, nullptr);
    // The message quotes the search without the spaces typed around it.
    EXPECT_EQ(none->text(), u"No one in this chat matches \"nobody\"."_s);
}

TEST_F(ChannelMembersTest, RefusedAddsSayWhyAfterAQuietReload) {
    QJsonObject& main = world().chats[mainId_];
    fake::chats::addMember(main, u"user_amy"_s, 1'700'000'100);
    const QString lore = seedChannel(u"lore"_s, u"ask"_s, true);
    ChannelMembersPanel* sheet = openMembers(lore);
    // The caller, Tess and Amy.
    ASSERT_EQ(sheet->shownIds().size(), 3);

    // Tess left the main chat meanwhile: 400, and the reloaded list no longer shows her.
    fake::chats::removeMember(world().chats[mainId_], u"user_tess"_s);
    async::detach(sheet->add(u"user_tess"_s), u"add"_s);
    async::detach(sheet->add(u"user_tess"_s), u"add"_s);  // a second press sends nothing
    // The notice can come before or after the busy mark goes, so both are waited for.
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->busyIds().isEmpty() && !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().last(), u"user_tess is no longer in this chat."_s);
    EXPECT_FALSE(sheet->shownIds().contains(u"user_tess"_s));
    // Two presses, one request: the second came while Tess was still busy.
    EXPECT_EQ(stub_.log()
                  .requests(u"PUT"_s, chatPath(u"/chats/"_s + mainId_ + u"/channels/"_s + lore +
                                               u"/members/user_tess"_s))
                  .size(),
              1u);

    // Amy is blocked from the channel: 403 with the blocked text.
    world().blocked[lore].append(u"user_amy"_s);
    async::detach(sheet->add(u"user_amy"_s), u"add"_s);
    // One notice for each refusal: Tess's and now Amy's.
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->busyIds().isEmpty() && window_.said().size() == 2; }));
    EXPECT_EQ(
        window_.said().last(),
        u"user_amy is blocked from this channel. Unblock them in the channel's settings to add them."_s);
    EXPECT_TRUE(sheet->blockedIds().contains(u"user_amy"_s));
    // Neither addition went through, so the owner is still the channel's one member.
    EXPECT_EQ(counts_.last(), 1);
}


TEST_F(ChannelMembersTest, AShortWindowKeepsTheTitleToTwoLinesAndTheBottomSpaceSmall) {
    const QString lore = seedChannel(u"lore"_s, u"open"_s, true);
    // A narrow window shows the sheet, capped at 85 % of the window: below 420 it is compact.
    window_.window()->resize(500, 460);
    ChannelMembersPanel* sheet = openMembers(lore);
    ASSERT_NE(sheet, nullptr);
    auto* title = sheet->findChild<ClampedText*>(u"channel-members-title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(sheet->compact());
    EXPECT_EQ(title->maxLines(), 2);
    EXPECT_EQ(sheet->layout()->contentsMargins().bottom(), 4);

    // The window grows: the sheet's room does too, and the sheet is no longer compact.
    window_.window()->resize(500, 900);
    // 85 % of 900 is 765, above the limit. The same open sheet has to change over, so the title
    // found earlier is checked again and not looked up anew.
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->compact(); }));
    EXPECT_EQ(title->maxLines(), 4);
    EXPECT_EQ(sheet->layout()->contentsMargins().bottom(), 12);
}

}  // namespace
}  // namespace zt
