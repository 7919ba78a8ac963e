// What a held message offers per kind of message and reader, the trim under the lifted bubble, who
// may react, and the block report's cut description.

#include "features/chat/presentation/widgets/message_options.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using O = MessageOption;

// Gives a line that passes as confirmed: status sent and an id without the "temp_" start. Its text
// is not empty, so Copy appears unless a case passes other content, and each test then changes
// just the field it is about.
Message line(const QString& userId, const QString& content = u"hello"_s) {
    Message m;
    m.messageId = u"m1"_s;
    m.chatId = u"c1"_s;
    m.userId = userId;
    m.content = content;
    m.status = MessageStatus::sent;
    return m;
}

// The reader "me" holds the role r1, which carries the delete permission, in a chat owned by
// "owner". That lets "me" delete a line by u2, who has no role here, but not one by "owner", whom
// the role does not outrank.
ChatRoles rolesWhereModsDelete() {
    ChatRole mod;
    mod.id = u"r1"_s;
    mod.name = u"Mod"_s;
    mod.perms = {rolePermissionWireName(RolePermission::deleteMessages)};
    return ChatRoles({{u"me"_s, {u"r1"_s}}}, u"owner"_s, {mod});
}

TEST(MessageOptions, ListPerKindOfMessage) {
    struct Case {
        const char* name;
        std::function<MessageOptionsFacts()> facts;
        QList<MessageOption> expected;
    };
    // A signed-in reader in somebody else's chat, with roles unknown and every flag off. Whatever
    // entry a case adds to this start comes from the fact it sets itself.
    const auto base = [](Message m) {
        MessageOptionsFacts f;
        f.message = std::move(m);
        f.me = u"me"_s;
        f.chatOwnerId = u"owner"_s;
        return f;
    };
    const QList<Case> cases = {
        {"own text with its details",
         [&] {
             auto f = base(line(u"me"_s));
             // The Info entry follows this flag alone among the two plain own lines: the next case
             // leaves it off and loses only Info.
             f.hasInfo = true;
             return f;
         },
         {O::reply, O::copy, O::info, O::edit, O::remove}},
        {"own temporary or failed line (no details)",
         [&] { return base(line(u"me"_s)); },
         {O::reply, O::copy, O::edit, O::remove}},
        {"own line with picture this",
         [&] {
             auto f = base(line(u"me"_s));
             f.aiFeaturesOn = true;
             f.canPicture = true;
             return f;
         },
         {O::reply, O::copy, O::edit, O::pictureThis, O::remove}},
        {"AI line asked for by me",
         [&] {
             Message m = line(u"ai"_s);
             // The author stays "ai", so the line is not the reader's own: Remove comes from
             // having asked for it, while Report and Block stay and Edit is missing.
             m.triggeredBy = u"me"_s;
             auto f = base(m);
             f.canTranslate = true;
             return f;
         },
         {O::reply, O::copy, O::translate, O::remove, O::report, O::block}},
        {"another's line in my chat",
         [&] {
             auto f = base(line(u"u2"_s));
             // Owning the chat is enough for Remove, with the roles still unknown.
             f.chatOwnerId = u"me"_s;
             return f;
         },
         {O::reply, O::copy, O::remove, O::report, O::block}},
        {"another's line elsewhere, roles not known",
         [&] { return base(line(u"u2"_s)); },
         {O::reply, O::copy, O::report, O::block}},
        {"another's line elsewhere, my role deletes",
         [&] {
             auto f = base(line(u"u2"_s));
             f.roles = rolesWhereModsDelete();
             return f;
         },
         {O::reply, O::copy, O::remove, O::report, O::block}},
        {"the owner's line, my role does not outrank",
         [&] {
             auto f = base(line(u"owner"_s));
             // Same roles as in the case before; only the author differs, and that takes Remove
             // away.
             f.roles = rolesWhereModsDelete();
             return f;
         },
         {O::reply, O::copy, O::report, O::block}},
        {"own dice roll",
         [&] {
             Message m = line(u"me"_s);
             // A default-made roll will do, since its presence is what rules out Edit. The text is
             // still "hello", so Copy remains.
             m.diceRoll = DiceRoll{};
             return base(m);
         },
         {O::reply, O::copy, O::remove}},
        {"own coin flip",
         [&] {
             Message m = line(u"me"_s);
             m.coinFlip = CoinFlip{};
             return base(m);
         },
         {O::reply, O::copy, O::remove}},
        {"own game",
         [&] {
             Message m = line(u"me"_s);
             m.game = FarkleGame{};
             return base(m);
         },
         {O::reply, O::copy, O::remove}},
        {"own attachment without text",
         [&] {
             // Two effects in one case: the empty text drops Copy and the attachment drops Edit.
             Message m = line(u"me"_s, QString());
             m.attachments = {Attachment{}};
             return base(m);
         },
         {O::reply, O::remove}},
        {"nobody signed in",
         [&] {
             // Author, reader and chat owner are all missing here. Remove must not come from one
             // missing id equalling another, and the line counts as someone else's, hence Report
             // and Block.
             auto f = base(line(QString()));
             f.me.reset();
             f.chatOwnerId.clear();
             return f;
         },
         {O::reply, O::copy, O::report, O::block}},
    };
    // QList equality compares position by position, so a right set of entries in the wrong order
    // fails too. The cases' lambdas hold base by reference and therefore have to run inside this
    // test.
    for (const Case& c : cases)
        EXPECT_EQ(messageOptionsFor(c.facts()), c.expected) << c.name;
}

TEST(MessageOptions, NobodySignedInDeletesNothing) {
    // Two missing ids are no match: neither the message's nor the chat's empty owner.
    Message m = line(QString());
    EXPECT_FALSE(messageCanDelete(m, std::nullopt, QString(), std::nullopt));
    EXPECT_FALSE(messageCanDelete(m, u""_s, QString(), rolesWhereModsDelete()));
    Message ai = line(u"ai"_s);
    // The author is set this time, so the id under test is that of whoever asked for the AI line.
    ai.triggeredBy = QString();
    EXPECT_FALSE(messageCanDelete(ai, u""_s, QString(), std::nullopt));
}

TEST(MessageOptions, TrimUnderTheLiftedBubble) {
    Message own = line(u"me"_s);
    // The result is 18 minus the badge's reach: a reach of 16 leaves 2, and a reach of 18 under
    // jumbo emoji leaves 0.
    EXPECT_EQ(messageHoldTrim(own, true), 2);
    EXPECT_EQ(messageHoldTrim(line(u"me"_s, u"😀😀"_s), true), 0);
    // One reaction from anybody moves an own bubble from 2 to the full 18, the value that other
    // people's lines have.
    own.reactions.insert(u"u2"_s, {u"👍"_s});
    EXPECT_EQ(messageHoldTrim(own, true), 18);
    EXPECT_EQ(messageHoldTrim(line(u"u2"_s), false), 18);
}

TEST(MessageOptions, ReactionBarOnlyOnConfirmedLines) {
    struct Case {
        const char* name;
        std::function<void(Message&)> change;
        std::optional<QString> me;
        bool expected;
    };
    const QList<Case> cases = {
        {"sent", [](Message&) {}, u"me"_s, true},
        {"sending", [](Message& m) { m.status = MessageStatus::sending; }, u"me"_s, false},
        {"failed", [](Message& m) { m.status = MessageStatus::failed; }, u"me"_s, false},
        {"temporary id", [](Message& m) { m.messageId = u"temp_1"_s; }, u"me"_s, false},
        {"deleted", [](Message& m) { m.deleted = true; }, u"me"_s, false},
        {"no reader", [](Message&) {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a change made by one does not reach the next.
        Message m = line(u"u2"_s);
        c.change(m);
        EXPECT_EQ(messageCanReact(m, c.me), c.expected) << c.name;
    }
}

TEST(MessageOptions, BlockReportCutsAt400Graphemes) {
    const QString prefix = u"Blocked by the reader over this message: \""_s;
    EXPECT_EQ(blockReportDescription(u"rude"_s), prefix + u"rude\""_s);
    // The limit itself: 400 characters stay whole without an ellipsis, while the 401st below is
    // replaced by "…" inside the closing quote.
    const QString exactly(400, u'a');
    EXPECT_EQ(blockReportDescription(exactly), prefix + exactly + u"\""_s);
    EXPECT_EQ(blockReportDescription(exactly + u"b"_s), prefix + exactly + u"…\""_s);
    // A family emoji is one user-perceived character of many code units; it is never split.
    const QString family = u"👨‍👩‍👧"_s;
    QString many;
    for (int i = 0; i < 401; ++i)
        many += family;
    QString kept;
    for (int i = 0; i < 400; ++i)
        kept += family;
    EXPECT_EQ(blockReportDescription(many), prefix + kept + u"…\""_s);
}

}  // namespace
}  // namespace zt
