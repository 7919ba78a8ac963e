/*
 * Checks when the channel section and button show, how a channel is titled and tied to its main
 * chat, and which text a failed channel action gives. Small builders make plain chats in memory,
 * and the tests pass them straight to the rule functions. Those rules also depend on one shared
 * switch, which the fixture turns on before a test and off after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/services/chat_service_types.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "l10n/app_localizations_en.h"

namespace zt {
namespace {

// Chats belong to "O" unless told otherwise, so in the tests user "O" is the owner and "X" is
// somebody else.
Chat chatOf(const QString& id, const QString& title, const QString& owner = QStringLiteral("O")) {
    Chat chat;
    chat.id = id;
    chat.title = title;
    chat.createdBy = owner;
    return chat;
}

// Name and title are given separately, so a test can make them disagree.
Chat channelOf(const QString& id, const QString& parent, const QString& name, const QString& title) {
    Chat chat = chatOf(id, title);
    ChannelInfo info;
    info.parentId = parent;
    info.name = name;
    chat.channel = info;
    return chat;
}

ChannelRef refOf(const QString& id) {
    ChannelRef ref;
    ref.id = id;
    ref.name = id;
    return ref;
}

class ChannelRules : public ::testing::Test {
protected:
    // The switch is shared state: without the reset in TearDown it would stay on for whatever test
    // runs next.
    void SetUp() override { ChannelsSwitch::on().setValue(true); }
    void TearDown() override { ChannelsSwitch::on().setValue(false); }
};

TEST_F(ChannelRules, SectionAndButtonFollowKindChannelsAndOwner) {
    const Chat plain = chatOf("m", "Main");
    Chat withChannels = plain;
    withChannels.channels = {refOf("c1")};
    Chat direct = plain;
    direct.kind = ChatKind::direct;
    direct.channels = {refOf("c1")};
    Chat thread = plain;
    thread.startedFrom = StartedFrom{};
    const Chat channel = channelOf("c1", "m", "lore", "Main · lore");

    struct Case {
        const char* what;
        Chat chat;
        QString user;
        bool section;
        bool button;
    };
    // With "" as both creator and user the two ids are equal, yet nobody counts as owner. The
    // direct chat has a listed channel and its owner asking, and still shows neither part.
    const Case cases[] = {
        {"owner, no channels", plain, "O", true, true},
        {"member, no channels", plain, "X", false, false},
        {"empty user", chatOf("m", "Main", ""), "", false, false},
        {"channels listed", withChannels, "X", true, true},
        {"direct", direct, "O", false, false},
        {"thread", thread, "O", false, true},
        {"channel", channel, "X", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelsSectionShown(c.chat, c.user), c.section) << c.what;
        EXPECT_EQ(channelsButtonShown(c.chat, c.user), c.button) << c.what;
    }
    EXPECT_TRUE(shownAsChannel(channel));
    EXPECT_TRUE(hasChannelsShown(withChannels));

    // Same table again: with the switch off, even the rows that expected true must give false.
    ChannelsSwitch::on().setValue(false);
    for (const Case& c : cases) {
        EXPECT_FALSE(channelsSectionShown(c.chat, c.user)) << c.what;
        EXPECT_FALSE(channelsButtonShown(c.chat, c.user)) << c.what;
    }
    EXPECT_FALSE(shownAsChannel(channel));
    EXPECT_FALSE(hasChannelsShown(withChannels));
}

TEST_F(ChannelRules, TitlesAndFamilies) {
    const Chat main = chatOf("m", "Main");
    const Chat lore = channelOf("c1", "m", "lore", "Story \u00B7 lore");
    const Chat sibling = channelOf("c2", "m", "dock", "Main \u00B7 dock");
    const Chat stranger = chatOf("x", "Other");
    // A listed parent gives the title. Without it the " · lore" ending is cut from "Story · lore",
    // and as the match is case-sensitive, the name "Lore" leaves the title whole.
    EXPECT_EQ(channelChatTitle(lore, {stranger, main}), "Main");
    EXPECT_EQ(channelChatTitle(lore, {stranger}), "Story");
    EXPECT_EQ(channelChatTitle(channelOf("c1", "m", "Lore", "Story \u00B7 lore"), {}), "Story \u00B7 lore");
    EXPECT_EQ(channelChatTitle(stranger, {main}), "Other");
    EXPECT_EQ(channelHashName("lore"), "# lore");

    const QList<Chat> listed = {lore, stranger, main, sibling};
    // A family is the main chat plus its channels, less the chat asked about: from c1 it is m and
    // c2.
    EXPECT_EQ(otherChannelIds(main, listed), (QStringList{"c1", "c2"}));
    EXPECT_EQ(otherChannelIds(lore, listed), (QStringList{"m", "c2"}));
    EXPECT_TRUE(otherChannelIds(stranger, listed).isEmpty());
    EXPECT_TRUE(inChannelOf(listed, "m"));
    EXPECT_FALSE(inChannelOf(listed, "x"));
}

TEST_F(ChannelRules, OnlyARefusedNameHasItsOwnErrorText) {
    const AppLocalizationsEn texts;
    EXPECT_EQ(channelErrorText(texts, ChannelException(ChannelErrorKind::nameRefused, 400)),
              texts.channelNameRefused());
    // The status stays 409 throughout, so the kind alone varies here.
    for (ChannelErrorKind kind :
         {ChannelErrorKind::conflict, ChannelErrorKind::notAllowed, ChannelErrorKind::gone}) {
        EXPECT_EQ(channelErrorText(texts, ChannelException(kind, 409)), texts.somethingWentWrong());
    }
    EXPECT_EQ(channelErrorText(texts, std::runtime_error("x")), texts.somethingWentWrong());
    EXPECT_EQ(texts.somethingWentWrong(), "Something went wrong. Please try again.");
}

}  // namespace
}  // namespace zt
