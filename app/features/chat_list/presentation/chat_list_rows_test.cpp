// The chat rows over the real unread, mute and place services: the hold menu's entries by state
// (and by which services are there), the kind analytics report, the pin limit, what a row shows
// (owned threads, owner names, marks), how its faces paint, which input opens the menu, and the
// swipe that asks before a row goes.

#include "features/chat_list/presentation/chat_list_rows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/analytics/analytics.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat_list/presentation/chat_hold_actions.h"
#include "features/chat_list/presentation/chat_list_rows_test_support.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Tests build chats with chat(), pass them to serve() when a mark such as unread, muted or pinned
// has to come from the services, and call show() when rows must be laid out. Questions put to
// dataFor or chatRowHoldActions need no show(). Times are built from clock_, so what a row says
// about them does not depend on the day the test runs.
class ChatListRowsTest : public testing::ChatListRowsFixture {
protected:
    void SetUp() override {
        ThreadsSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        // The name is read through userName_ at each call, so a test can change it after the rows
        // exist and see the new name at the next dataFor or rebuild.
        env_.userName = [this] { return userName_; };
        startRows(400);
        // Keeps one event and writes it as option/kind, for example "pin/direct"; other analytics
        // events are dropped.
        Analytics::setSink([this](const QString& event, const QJsonObject& parameters) {
            if (event == "chat_hold_option"_L1) {
                reported_.append(parameters.value("option"_L1).toString() + u"/"_s +
                                 parameters.value("kind"_L1).toString());
            }
        });
    }
    // The sink goes first because it captures this fixture. The rows go here, not with the base
    // class: userName_ and reported_ are destroyed before the base's members, and the
    // env_.userName lambda reads userName_.
    void TearDown() override {
        Analytics::setSink({});
        rows_.reset();
        ThreadsSwitch::on().setValue(false);
    }

    // A chat of someone else unless an owner is given. Passing "me" sets the creator alone:
    // whether the row counts as owned is Entry::isOwner, which a test sets itself. The id is
    // repeated in the title and description so expected texts can be told apart.
    Chat chat(const QString& id, const QString& owner = u"other"_s) const {
        Chat c;
        c.id = id;
        c.title = u"Title "_s + id;
        c.createdBy = owner;
        c.ownerName = u"Stored Owner"_s;
        c.description = u"About "_s + id;
        c.updatedAt = clock_.now().addSecs(-60);
        c.messageCount = 12;
        return c;
    }
    // Laying out at once lets a test read row rectangles, indexes and layouts on the next line
    // without running the event loop.
    void show(const QList<ChatListRows::Entry>& entries) {
        rows_->setEntries(entries);
        list_->layoutNow();
    }
    // Null while no menu, sheet or dialog is open; the tests wait on this both for opening and for
    // closing.
    QWidget* top() const { return window_.topContent(); }

    // No value stands for a signed-in user without a name, for which an owned row falls back to
    // the chat's stored owner name.
    std::optional<QString> userName_ = u"Me Myself"_s;
    QStringList reported_;
};

TEST_F(ChatListRowsTest, HoldEntriesFollowTheStateWhenTheMenuOpens) {
    Chat unreadOwned = chat(u"a"_s, u"me"_s);
    unreadOwned.unread = true;
    Chat marked = chat(u"b"_s);
    // The three marks turn their entries round: pin, mute and archive become unpin, unmute and
    // unarchive. The mute counts because it ends an hour after the clock's now.
    marked.mutedUntil = clock_.now().addSecs(3600);
    marked.pinnedAt = clock_.now().addSecs(-10);
    marked.archivedAt = clock_.now().addSecs(-10);
    Chat direct = chat(u"d"_s, u"me"_s);
    // A direct chat gets neither archive nor duplicate, even for its owner. It is left out of
    // serve(), so it carries no marks and shows plain pin and mute.
    direct.kind = ChatKind::direct;
    Chat ownChannel = chat(u"c"_s, u"me"_s);
    ChannelInfo info;
    // With channel info set, an owned chat loses the duplicate entry but keeps archive, unlike a
    // direct chat.
    info.parentId = u"a"_s;
    info.name = u"lore"_s;
    ownChannel.channel = info;
    serve({unreadOwned, marked, ownChannel});
    const QList<ChatRowAction> folder{{Glyph::folder, u"Move"_s, [] {}, u"folder"_s, {}}};

    struct Case {
        const char* name;
        Chat chat;
        bool owner;
        QList<ChatRowAction> actions;
        bool services;
        QStringList keys;
    };
    // Each key list is compared whole, so the order of the entries counts as well as their
    // presence. The list's own actions go just before the last entry: settings, folder, leave.
    // Without the services mark-read, pin and archive drop out, though the chat itself says
    // unread, while mute stays.
    const QList<Case> cases{
        {"an unread owned group chat",
         unreadOwned,
         true,
         {},
         true,
         {u"mark-read"_s, u"pin"_s, u"mute"_s, u"archive"_s, u"settings"_s, u"duplicate"_s, u"delete"_s}},
        {"muted, pinned and archived, of someone else",
         marked,
         false,
         {},
         true,
         {u"unpin"_s, u"unmute"_s, u"unarchive"_s, u"settings"_s, u"leave"_s}},
        {"a direct chat", direct, true, {}, true, {u"pin"_s, u"mute"_s, u"settings"_s, u"delete"_s}},
        {"an owned channel",
         ownChannel,
         true,
         {},
         true,
         {u"pin"_s, u"mute"_s, u"archive"_s, u"settings"_s, u"delete"_s}},
        {"the list's own entries before the last",
         marked,
         false,
         folder,
         true,
         {u"unpin"_s, u"unmute"_s, u"unarchive"_s, u"settings"_s, u"folder"_s, u"leave"_s}},
        {"without the services",
         unreadOwned,
         true,
         {},
         false,
         {u"mute"_s, u"settings"_s, u"duplicate"_s, u"delete"_s}},
    };
    for (const Case& c : cases) {
        // A copy for each case, so clearing the service pointers does not reach the cases after it
        // or the checks below the loop.
        ChatListContext env = env_;
        if (!c.services) {
            env.unread = nullptr;
            env.places = nullptr;
            env.mutes = nullptr;
        }
        EXPECT_EQ(keys(chatRowHoldActions(window_.home(), c.chat, c.owner, c.actions, env)), c.keys)
            << c.name;
    }
    // The entry that removes the chat comes last in both menus: an owner deletes, in the danger
    // colour, and a member leaves.
    const QList<HoldMenuAction> owned = chatRowHoldActions(window_.home(), unreadOwned, true, {}, env_);
    EXPECT_EQ(owned.last().label, u"Delete Chat"_s);
    EXPECT_EQ(owned.last().color, zt(window_.home()).colors.danger);
    const QList<HoldMenuAction> member = chatRowHoldActions(window_.home(), marked, false, {}, env_);
    EXPECT_EQ(member.last().label, u"Leave Chat"_s);
}

TEST_F(ChatListRowsTest, SettingsClosedWithoutChangesLeaveTheListAlone) {
    const Chat listed = chat(u"c1"_s);
    QList<ChatsEvent> sent;
    std::optional<Chat> answer;
    ChatListContext env = env_;
    env.sendToChats = [&](ChatsEvent event) { sent.append(std::move(event)); };
    env.openChatSettings = [&](QWidget*, const Chat&, std::function<void(std::optional<Chat>)> done) {
        done(answer);
    };
    answer = listed;  // the page answers its chat, unchanged
    openChatSettingsFromList(window_.home(), listed, env);
    EXPECT_TRUE(sent.isEmpty());
    answer.reset();  // no answer at all
    openChatSettingsFromList(window_.home(), listed, env);
    EXPECT_TRUE(sent.isEmpty());
    // Only the title differs from the listed chat, which is enough for one ChatUpdated carrying
    // the answered chat.
    Chat renamed = listed;
    renamed.title = u"A new name"_s;
    answer = renamed;
    openChatSettingsFromList(window_.home(), listed, env);
    ASSERT_EQ(sent.size(), 1);
    ASSERT_TRUE(std::holds_alternative<ChatUpdated>(sent.first()));
    EXPECT_EQ(std::get<ChatUpdated>(sent.first()).chat.title, u"A new name"_s);
}

TEST_F(ChatListRowsTest, ADirectChatsChoicesReportKindDirect) {
    Chat direct = chat(u"d"_s);
    direct.kind = ChatKind::direct;
    for (const HoldMenuAction& entry : chatRowHoldActions(window_.home(), direct, false, {}, env_)) {
        // Entries are picked by their full key, and they run in menu order, which is why pin is
        // reported before mute.
        if (entry.key == u"chat-hold-pin"_s || entry.key == u"chat-hold-mute"_s) {
            entry.onSelected();
        }
    }
    // Both reports are in while the mute sheet is still open, so mute is reported when it is
    // chosen and not when a duration is.
    EXPECT_EQ(reported_, (QStringList{u"pin/direct"_s, u"mute/direct"_s}));
    window_.navigator()->pop();  // the mute sheet
}

TEST_F(ChatListRowsTest, ASixthPinShowsTheLimitAndLeavesThePins) {
    QList<Chat> chats;
    for (int i = 0; i < 6; ++i) {
        chats.append(chat(u"p%1"_s.arg(i)));
    }
    serve(chats);
    // The pins run as detached coroutines, so the loop ends before they need be done. The wait for
    // five pins comes before the sixth try; without it the sixth could meet a count still below
    // the limit.
    for (int i = 0; i < 5; ++i) {
        async::detach(pinChat(window_.home(), chats.at(i), env_), u"test"_s);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return places_->pins().size() == 5; }));
    async::detach(pinChat(window_.home(), chats.at(5), env_), u"test"_s);
    // The message marks the end of the refused attempt. Checking the pins before it arrives would
    // pass even if the sixth pin were still on its way.
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_TRUE(window_.said().last().contains(u"You can pin up to 5 chats. Unpin one to pin another."_s));
    EXPECT_FALSE(places_->pins().contains(u"p5"_s));
    EXPECT_EQ(places_->pins().size(), 5);
}

TEST_F(ChatListRowsTest, WhatARowShows) {
    // The thread title and second line expected below appear with this switch on; TearDown turns
    // it off again for the next test.
    ThreadsSwitch::on().setValue(true);
    Chat ownedThread = chat(u"t"_s, u"me"_s);
    // The sole participant is the owner, so the second line is "No one else yet", and the name
    // "Plans" is joined to the title as "Title t · Plans".
    ownedThread.startedFrom =
        StartedFrom{u"s"_s, u"Source"_s, u"me"_s, {{u"me"_s, u"Me"_s, {}}}, 2, u"Plans"_s};
    // Copied from the owned thread and given a new id and creator, so its title and description
    // still say t: the expected texts are "Title t" and "About t" although the id is o.
    Chat otherThread = ownedThread;
    otherThread.id = u"o"_s;
    otherThread.createdBy = u"other"_s;
    struct Case {
        const char* name;
        Chat chat;
        bool owner;
        std::optional<QString> userName;
        QString title;
        QString second;
        QString ownerName;
    };
    // The owner name comes from the signed-in user when the row is owned and that name is usable.
    // A missing name, or one that is itself an id, falls back to the name stored in the chat, as
    // does a row that is not owned.
    const QList<Case> cases{
        {"an owned thread alone", ownedThread, true, u"Me Myself"_s, u"Title t · Plans"_s,
         u"No one else yet"_s, u"Me Myself"_s},
        {"someone else's thread is a plain chat", otherThread, false, u"Me Myself"_s, u"Title t"_s,
         u"About t"_s, u"Stored Owner"_s},
        {"an owner without a name", chat(u"a"_s, u"me"_s), true, std::nullopt, u"Title a"_s, u"About a"_s,
         u"Stored Owner"_s},
        {"an owner whose name is an id", chat(u"a"_s, u"me"_s), true,
         u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, u"Title a"_s, u"About a"_s, u"Stored Owner"_s},
    };
    for (const Case& c : cases) {
        // Set before dataFor, which reads the name at that moment; no entries or rebuild are
        // needed to see it.
        userName_ = c.userName;
        const ChatListItemData d = rows_->dataFor({c.chat, c.owner});
        EXPECT_EQ(d.title, c.title) << c.name;
        EXPECT_EQ(d.secondLine, c.second) << c.name;
        EXPECT_EQ(d.ownerName, c.ownerName) << c.name;
    }
    // The description on one line, each run of white space a single space.
    const QList<std::pair<QString, QString>> descriptions{
        {u"plain words"_s, u"plain words"_s}, {u"  leading"_s, u"leading"_s},
        {u"trailing "_s, u"trailing"_s},      {u"two  spaces"_s, u"two spaces"_s},
        {u"a\ttab"_s, u"a tab"_s},            {u"two\nlines"_s, u"two lines"_s},
        {u"x \n y"_s, u"x y"_s},              {u" "_s, QString()},
        {QString(), QString()},
    };
    // Line breaks and tabs count as white space: the three characters between x and y in "x \n y"
    // become one space, and a description of a single space gives an empty second line.
    for (const auto& [description, second] : descriptions) {
        Chat described = chat(u"d"_s);
        described.description = description;
        EXPECT_EQ(rows_->dataFor({described}).secondLine, second) << description.toStdString();
    }
    Chat noMessage = chat(u"n"_s);
    // Two days and a minute back is far enough for the row to show a weekday's name instead of a
    // time of day. The expected name is taken in local time, since the same moment can fall on
    // another weekday in UTC.
    noMessage.updatedAt = clock_.now().addSecs(-2 * 24 * 3600 - 60);
    EXPECT_EQ(rows_->dataFor({noMessage}).time, noMessage.updatedAt.toLocalTime().toString(u"dddd"_s))
        << "a chat without a last message shows its last update";

    std::optional<QString> plate;
    // Takes the first plate that has a maker, so the check does not depend on a particular plate
    // being built in.
    for (const BuiltInPlate& row : builtInPlates()) {
        if (row.make) {
            plate = QString::fromLatin1(row.id);
            break;
        }
    }
    if (!plate || !Backdrop::drawable(plate)) {
        return;  // no drawable plate in this build
    }
    Chat plated = chat(u"np"_s);
    plated.nameplate = plate;
    plated.unread = true;
    plated.mutedUntil = clock_.now().addSecs(3600);
    // The unread and muted values checked below are marks held by the services, so the chat has to
    // be served before dataFor is asked.
    serve({plated});
    const ChatListItemData d = rows_->dataFor({plated});
    EXPECT_TRUE(d.backdrop);
    EXPECT_TRUE(d.unread);
    EXPECT_TRUE(d.muted);
}

// A rebuild keeps the values of a row whose chat is the same object and whose marks and names did not
// change, and writes a row again when its chat, its unread mark or the owner's name changed.
TEST_F(ChatListRowsTest, ARebuildRewritesOnlyTheRowsThatChanged) {
    // Held as one shared object and passed to both show() calls, because RowFacts compares chats
    // by address: an equal chat in a new object would count as changed.
    const SharedChat same = chat(u"s"_s);
    const SharedChat owned = chat(u"o"_s, u"me"_s);
    Chat marked = chat(u"m"_s);
    Chat renamed = chat(u"r"_s);
    serve({*same, *owned, marked, renamed});
    // Made before marked turns unread and used in both rounds, so the address stays the same and
    // the new mark has to come from the unread service, not from the chat in the entry.
    const SharedChat markedShared = marked;
    show({{same}, {owned, true}, {markedShared}, {SharedChat(renamed)}});
    // Returns the address of the values the model holds, so comparing two results tells whether a
    // row kept its values or was given equal new ones. The kind is checked first because dataAs
    // reads the row as chat data. Null means no chat row has this id.
    const auto valueOf = [this](const QString& id) -> const ChatListItemData* {
        for (qsizetype i = 0; i < rows_->model().size(); ++i) {
            const PaintedRow& row = rows_->model().at(i);
            if (row.kind == ChatListItem::kKind && dataAs<ChatListItemData>(row).chat->id == id) {
                return &dataAs<ChatListItemData>(row);
            }
        }
        return nullptr;
    };
    const ChatListItemData* before = valueOf(u"s"_s);
    ASSERT_TRUE(before && valueOf(u"o"_s) && valueOf(u"m"_s) && valueOf(u"r"_s));
    EXPECT_FALSE(valueOf(u"m"_s)->unread);

    marked.unread = true;
    renamed.title = u"Renamed"_s;
    serve({*same, *owned, marked, renamed});
    // No service announces this change; the rebuild finds it because the user's name is one of the
    // facts of an owned row.
    userName_ = u"New Name"_s;
    // The renamed chat is wrapped anew here, which gives it a new address, while the other three
    // entries reuse the objects from the first round.
    show({{same}, {owned, true}, {markedShared}, {SharedChat(renamed)}});
    // Rebuilds within this call, where refreshSoon() would leave it until after the turn and the
    // checks below would read old rows.
    rows_->refresh();
    EXPECT_EQ(valueOf(u"s"_s), before) << "an unchanged row keeps its values";
    EXPECT_EQ(valueOf(u"o"_s)->ownerName, u"New Name"_s) << "the owner's name changed";
    EXPECT_TRUE(valueOf(u"m"_s)->unread) << "the same chat object with a new unread mark";
    EXPECT_EQ(valueOf(u"r"_s)->title, u"Renamed"_s) << "a new chat object";
}

TEST_F(ChatListRowsTest, FacesPaintTheirMarks) {
    const ZtTokens tokens = zt(window_.home());
    ChatRowPictures pictures;
    const QSet<QString> hidden;
    // The kind is given the addresses of pictures and hidden, so both are declared before it and
    // outlive it.
    ChatListItemKind kind(&pictures, &hidden);
    // Draws one row without a list: the layout decides the height, the image is made to fit, and
    // the transparent fill leaves zero alpha wherever the row paints nothing.
    auto paint = [&](ChatListItemData d) {
        const PaintedRow row = ChatListItem::row(std::move(d));
        const auto layout = kind.layout(row, RowLayoutContext{400, &tokens, 1});
        QImage image(400, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = 400;
        context.height = layout->height;
        kind.paint(painter, row, *layout, context);
        return image;
    };
    ChatListItemData owned;
    owned.chat = chat(u"a"_s, u"me"_s);
    owned.isOwner = true;
    owned.title = u"Owned"_s;
    const QImage ownedRow = paint(owned);
    // Inside the frame, left of the thumbnail: the row colour.
    EXPECT_NE(ownedRow.pixelColor(20, ownedRow.height() - 10), tokens.colors.surface)
        << "owned rows are tinted";
    // Nothing but the tile kind changes and isOwner stays true, so the plain surface colour shows
    // that being a tile wins over the owned tint.
    owned.tile = GroupTile::main;
    const QImage ownedTile = paint(owned);
    EXPECT_EQ(ownedTile.pixelColor(6, ownedTile.height() / 2).rgb(), tokens.colors.surface.rgb())
        << "tiles are not tinted";

    ChatListItemData unread;
    unread.chat = chat(u"u"_s);
    unread.title = u"Unread"_s;
    unread.unread = true;
    unread.muted = true;
    const QImage accent = paint(unread);
    // Column 13 lies on the unread accent just inside the frame's left outline. A muted chat
    // paints it in the muted accent, and the same row unmuted uses the notice colour.
    EXPECT_EQ(accent.pixelColor(13, accent.height() / 2).rgb(), mutedAccentColor(tokens).rgb());
    unread.muted = false;
    EXPECT_EQ(paint(unread).pixelColor(13, accent.height() / 2).rgb(), tokens.notice().rgb());

    // No faces take the same width as one, so the space does not collapse. Three faces take 54,
    // which is 22 more than one, so they overlap instead of standing side by side.
    EXPECT_EQ(threadFacesWidth(0), 32);
    EXPECT_EQ(threadFacesWidth(1), 32);
    EXPECT_EQ(threadFacesWidth(3), 54);

    // On a nameplate the title takes the plate's ink: the pixels the title adds are nearer the
    // plate's ink than the page's.
    const std::optional<QString> plate = Backdrop::drawable(u"nameplate.aurora"_s);
    ASSERT_TRUE(plate);
    const std::unique_ptr<NameplateArt> art = nameplateArtFor(plate);
    ASSERT_TRUE(art);
    ChatListItemData plated;
    Chat platedChat = chat(u"p"_s);
    platedChat.nameplate = plate;
    plated.chat = platedChat;
    plated.nameplate = plate;
    plated.backdrop = true;
    // The same row is painted without and with a title, so the pixels that differ are the title's.
    // That needs two images of equal size, which is asserted before they are compared.
    const QImage bare = paint(plated);
    plated.title = u"WWWWWWWWWWWW"_s;
    const QImage titled = paint(plated);
    ASSERT_EQ(bare.size(), titled.size());
    const QColor plateInk = art->ink().toQColor();
    // The sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white; alpha is left out.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int nearPlate = 0;
    int nearPage = 0;
    for (int y = 0; y < titled.height(); ++y) {
        for (int x = 0; x < titled.width(); ++x) {
            const QColor now = titled.pixelColor(x, y);
            // A change of 120 or less is skipped, which leaves out the faint edge pixels where
            // title and plate blend. The rest go to the nearer ink, and a tie counts for the page.
            if (distance(now, bare.pixelColor(x, y)) > 120) {
                (distance(now, plateInk) < distance(now, tokens.colors.ink) ? nearPlate : nearPage)++;
            }
        }
    }
    EXPECT_GT(nearPlate, 20);
    // With 100 pixels near the plate's ink, at most 24 may be near the page's, which leaves room
    // for a few blended ones.
    EXPECT_GT(nearPlate, nearPage * 4);
}

// The frame's colour, border and dark-theme lift ease over 200 ms when what the row shows changes
// (ownership's tint, selection); a dark row stands raised on a shadow a light one does not have; the
// border lies over the unread accent; a main tile's owner line wraps its count under the owner when
// both do not fit.
TEST_F(ChatListRowsTest, FramesEaseRaiseAndWrap) {
    ChatRowPictures pictures;
    const QSet<QString> hidden;
    // The caller passes the kind because it remembers each row's look between paints: an easing
    // shows only when the same kind paints the row again. nowMs is chosen by hand, so no real time
    // passes.
    const auto paintAt = [&](const ChatListItemKind& kind, const ZtTokens& tokens, const ChatListItemData& d,
                             qint64 nowMs, int width = 400) {
        const PaintedRow row = ChatListItem::row(d);
        const auto layout = kind.layout(row, RowLayoutContext{width, &tokens, 1});
        QImage image(width, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = width;
        context.height = layout->height;
        context.nowMs = nowMs;
        kind.paint(painter, row, *layout, context);
        return std::pair{image, layout};
    };
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const ZtTokens light = zt(window_.home());
    {
        ChatListItemKind kind(&pictures, &hidden);
        ChatListItemData d;
        d.chat = chat(u"a"_s, u"me"_s);
        d.title = u"Row"_s;
        // This first paint records the plain look that the change at 5000 eases away from.
        const QImage before = paintAt(kind, light, d, 1000).first;
        const QPoint inside(20, before.height() - 10);  // inside the frame, left of the thumbnail
        const QColor surface = before.pixelColor(inside);
        d.isOwner = true;
        // The easing starts at the paint that first sees the change, here 5000, so that frame
        // still has the old colour; 5100 is halfway and 5200 the end.
        const QImage owned = paintAt(kind, light, d, 5000).first;
        EXPECT_EQ(owned.pixelColor(inside), surface) << "the change starts at its first frame";
        const PaintedRow row = ChatListItem::row(d);
        const auto layout = kind.layout(row, RowLayoutContext{400, &light, 1});
        EXPECT_TRUE(kind.movingAt(row, *layout, 5100));
        const QColor halfway = paintAt(kind, light, d, 5100).first.pixelColor(inside);
        const QColor tinted = paintAt(kind, light, d, 5200).first.pixelColor(inside);
        EXPECT_NE(tinted, surface);
        // The margin of 4 keeps colour rounding from passing as a step of the easing; the middle
        // colour must be clear of both ends.
        EXPECT_GT(distance(halfway, surface), 4);
        EXPECT_GT(distance(halfway, tinted), 4) << "halfway between the surface and the owned tint";
        EXPECT_FALSE(kind.movingAt(row, *layout, 5201));

        // Selection: the border turns to the 2 px primary one over the same time.
        d.selected = true;
        // Painted to let the kind see the selection at 6000. frameAt then answers for 6100 and
        // 6200 without painting again.
        paintAt(kind, light, d, 6000);
        const auto selectedLook = kind.frameAt(ChatListItem::keyFor(d), 6200);
        ASSERT_TRUE(selectedLook);
        EXPECT_EQ(selectedLook->border.rgb(), light.colors.primary.rgb());
        EXPECT_EQ(selectedLook->borderWidth, 2);
        const auto midLook = kind.frameAt(ChatListItem::keyFor(d), 6100);
        EXPECT_GT(midLook->borderWidth, 1);
        EXPECT_LT(midLook->borderWidth, 2);
    }
    {
        // The border over the accent: the frame's first pixel column is the outline, the next the bar.
        ChatListItemKind kind(&pictures, &hidden);
        ChatListItemData d;
        d.chat = chat(u"u"_s);
        d.title = u"Unread"_s;
        d.unread = true;
        const QImage image = paintAt(kind, light, d, 1000).first;
        EXPECT_EQ(image.pixelColor(12, image.height() / 2).rgb(), light.colors.line.rgb());
        EXPECT_EQ(image.pixelColor(14, image.height() / 2).rgb(), light.notice().rgb());
    }
    {
        // Raised in the dark theme: a shadow falls into the padding below the frame.
        testing::installTheme(window_.window(), true);
        // The tokens are copied out while the dark theme is installed, so the window can go back
        // to light at once and both sets can be used side by side below.
        const ZtTokens dark = zt(window_.home());
        testing::installTheme(window_.window(), false);
        ASSERT_TRUE(dark.isDark());
        ChatListItemData d;
        d.chat = chat(u"s"_s);
        d.title = u"Shade"_s;
        for (const ZtTokens* tokens : {&light, &dark}) {
            // A new kind for each theme; a shared one would remember the light frame and paint the
            // dark row at the start of an easing from it.
            ChatListItemKind kind(&pictures, &hidden);
            const QImage image = paintAt(kind, *tokens, d, 1000).first;
            const int below = image.height() - 3;  // 1 px under the frame's bottom edge
            EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, below)) > 0, tokens->isDark())
                << (tokens->isDark() ? "dark" : "light");
        }
    }
    {
        // A main tile's owner line: side by side when it fits, the count under the owner otherwise.
        ChatListItemKind kind(&pictures, &hidden);
        ChatListItemData d;
        d.chat = chat(u"m"_s);
        d.tile = GroupTile::main;
        d.title = u"Main chat"_s;
        d.ownerName = u"Al"_s;
        // The heights tell whether the line wrapped: at 300 px the long owner makes the tile
        // taller, and at 1200 px the same text gives the short owner's height again.
        const double shortOwner = paintAt(kind, light, d, 0, 300).second->height;
        d.ownerName = u"Somebody with a very long name indeed"_s;
        const double longOwner = paintAt(kind, light, d, 0, 300).second->height;
        const double wide = paintAt(kind, light, d, 0, 1200).second->height;
        EXPECT_GT(longOwner, shortOwner) << "the count went to a second line";
        EXPECT_EQ(wide, shortOwner) << "on a wide row both stand in one line";
        d.tile.reset();
        // Paints a copy of the plain row with the short owner name and compares heights, so the
        // long name may not add a line once the tile is gone.
        EXPECT_EQ(paintAt(kind, light, d, 0, 300).second->height, [&] {
            ChatListItemData plain = d;
            plain.ownerName = u"Al"_s;
            return paintAt(kind, light, plain, 0, 300).second->height;
        }()) << "a plain row's owner line never wraps";
    }
}

// A row keeps its frame's look so that a change eases from what it showed: read end to end, a long
// list keeps them only for the rows it lays out, not for every chat it passed, and a row scrolled
// back to shows its look when that changes.
TEST_F(ChatListRowsTest, FramesAreKeptOnlyForTheRowsNearTheViewport) {
    QList<ChatListRows::Entry> entries;
    for (int i = 0; i < 600; ++i) {
        entries.append({chat(u"c"_s + QString::number(i))});
    }
    show(entries);
    const auto* kind = dynamic_cast<const ChatListItemKind*>(list_->delegateFor(ChatListItem::kKind));
    ASSERT_NE(kind, nullptr);
    qsizetype most = 0;
    // The end is read again on each pass, as maxOffset() may change while rows are laid out. The
    // guard ends a scroll that makes no progress; 2000 steps of 150 px reach 300,000 px.
    for (int guard = 0; guard < 2000 && list_->offset() < list_->maxOffset(); ++guard) {
        list_->setOffset(std::min(list_->maxOffset(), list_->offset() + 150));
        clock_.advance(16);
        list_->layoutNow();
        // Grabbing paints the viewport, and painting is what makes the kind remember a frame;
        // scrolling and layout alone would leave nothing to count.
        list_->viewport()->grab();
        // Keeps the highest count seen on the way, since a final count could look small after a
        // late clean-up.
        most = std::max(most, kind->framesKept());
    }
    ASSERT_GE(list_->offset(), list_->maxOffset());
    qsizetype laidOut = 0;
    for (qsizetype i = 0; i < list_->rowCount(); ++i) {
        laidOut += list_->laidOut(i) ? 1 : 0;
    }
    EXPECT_GT(kind->framesKept(), 0);
    // With 20 rows laid out, four times that is 80 and the limit is 128; with 40 rows it is 160.
    // The next check holds it under half of the 600 chats however many rows are laid out.
    EXPECT_LE(most, std::max<qsizetype>(2 * 64, 4 * laidOut)) << "kept near the viewport";
    EXPECT_LT(most, 300) << "not one per chat of the list";

    // Back at the top, the first row is laid out and painted again and shows its look when that
    // changes (it becomes the user's own).
    list_->setOffset(0);
    clock_.advance(1000);
    list_->layoutNow();
    list_->viewport()->grab();
    const QString first = ChatListItem::keyFor(entries.first().chat, std::nullopt);
    const auto before = kind->frameAt(first, clock_.nowMs());
    ASSERT_TRUE(before.has_value());
    entries.first().isOwner = true;
    show(entries);
    // This paint is the first to see the owned row and starts its easing. The clock then moves
    // 1000 ms, well past the 200 ms it takes, so the look read below is the finished one.
    list_->viewport()->grab();
    clock_.advance(1000);
    list_->viewport()->grab();
    const auto after = kind->frameAt(first, clock_.nowMs());
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->fill, before->fill);
}

TEST_F(ChatListRowsTest, TheTitlesMarksNameThemselvesOnHover) {
    Chat marked = chat(u"m"_s);
    marked.discoverable = true;
    // Three hours and 120 seconds ahead, which the boost mark's text gives as "3h 2m left".
    marked.boostExpiresAt = clock_.now().addSecs(3 * 3600 + 120);
    marked.mutedUntil = clock_.now().addSecs(3600);
    marked.pinnedAt = clock_.now();
    serve({marked});
    show({{marked}});
    const qsizetype index = list_->indexOf(u"chat-row-m"_s);
    ASSERT_GE(index, 0);
    const PaintedRow& row = rows_->model().at(index);
    const PaintedRowDelegate* kind = list_->delegateFor(row.kind);
    // The row and the layout are references into the list and its model, so nothing between here
    // and the last check may change the rows or lay them out again.
    const PaintedRowLayout& layout = *list_->layoutOf(index);

    // The marks sit one after another right of the title, each answering with its own text.
    QStringList tips;
    double lastRight = 0;
    // Each box must start to the right of where the one before ended, so no point answers for two
    // marks, and its centre must give that mark's own text.
    for (const auto& [box, mark] : ChatListItemKind::marksOf(layout)) {
        EXPECT_GT(box.left(), lastRight);
        lastRight = box.right();
        tips.append(kind->toolTipAt(row, layout, box.center()));
    }
    EXPECT_EQ(tips, (QStringList{u"Show in World"_s, u"Boosted — 3h 2m left"_s, u"Muted"_s, u"Pinned"_s}));
    EXPECT_TRUE(kind->toolTipAt(row, layout, QPointF(lastRight + 30, 4)).isEmpty());
    EXPECT_TRUE(kind->toolTipAt(row, layout, QPointF(30, layout.height / 2)).isEmpty()) << "the thumbnail";
}

TEST_F(ChatListRowsTest, RightClickOpensTheMenuWhereLongPressDrags) {
    ChatListRows::Entry draggable{chat(u"a"_s)};
    // Turns off the menu on a held press for this row; a right click still opens it, as checked
    // below.
    draggable.holdOnLongPress = false;
    ChatListRows::Entry plain{chat(u"b"_s)};
    show({draggable, plain});
    const QPoint first = list_->rowRect(0).center().toPoint();
    QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, first);
    // The held press is timed by the test clock, so going 10 ms past the limit is enough to
    // trigger it without waiting.
    clock_.advance(PaintedList::kLongPressMs + 10);
    QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(top(), nullptr) << "a long press on a draggable row opens nothing";

    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, first);
    ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
    EXPECT_NE(top()->findChild<QPushButton*>(u"chat-hold-leave"_s), nullptr);
    EXPECT_TRUE(rows_->holdState(u"chat-row-a"_s)->isOpen());
    window_.navigator()->pop();
    // The hold state closes some time after the pop, and the next press on another row should
    // start with no menu open.
    ASSERT_TRUE(testing::spinUntil([&] { return !rows_->holdState(u"chat-row-a"_s)->isOpen(); }));

    const QPoint second = list_->rowRect(1).center().toPoint();
    QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, second);
    clock_.advance(PaintedList::kLongPressMs + 10);
    // The menu opens while the button is still down; the release comes after, and the menu is
    // still there to be searched.
    ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
    QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, second);
    EXPECT_NE(top()->findChild<QPushButton*>(u"chat-hold-mute"_s), nullptr);
    window_.navigator()->pop();

    // The menu key on the current row.
    list_->setFocus();
    list_->setCurrentIndex(1);
    // Shift+F10 is sent to the list itself, which has the focus, and it acts on the current row
    // where a click would act on the row under the pointer.
    QTest::keyClick(list_, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
    window_.navigator()->pop();

    // Without a user: no menu at all.
    userId_.clear();
    // The user's id is one of a row's facts, so the rows must be rebuilt before the right click
    // shows what a signed-out user gets.
    rows_->refresh();
    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, first);
    // There is no event to wait for when nothing should open, so the event loop runs for a short
    // while to give a menu the chance to appear.
    QTest::qWait(20);
    EXPECT_EQ(top(), nullptr);
}

TEST_F(ChatListRowsTest, ASwipedOwnedRowAsksToDeleteAndStaysWhenRefused) {
    show({{chat(u"mine"_s, u"me"_s), true}});
    // Starts what the swipe leads to without moving a pointer. The coroutine goes on while the
    // dialog is open, so it is detached and the test answers the dialog.
    auto swipe = [&] { async::detach(rows_->swipedAway(u"chat-row-mine"_s), u"test"_s); };
    swipe();
    ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
    QPushButton* cancel = nullptr;
    QPushButton* remove = nullptr;
    // Any button not labelled Cancel is taken as the confirming one; its label is checked below,
    // as an owned chat must say Delete.
    for (QPushButton* b : top()->findChildren<QPushButton*>()) {
        (b->text() == u"Cancel"_s ? cancel : remove) = b;
    }
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), u"Delete"_s);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return top() == nullptr; }));
    // After a refusal the row is back in the model at its place and no request has been sent.
    EXPECT_EQ(rows_->model().indexOf(u"chat-row-mine"_s), 0);
    EXPECT_TRUE(sent_.isEmpty());

    swipe();
    ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
    for (QPushButton* b : top()->findChildren<QPushButton*>()) {
        if (b->text() == u"Delete"_s) {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    ASSERT_TRUE(testing::spinUntil([&] { return !sent_.isEmpty(); }));
    EXPECT_EQ(sent_, QStringList{u"delete:mine"_s});
    // The entries still contain the chat, as no new list has been set. The row is gone because its
    // key counts as dismissed until the list drops the chat.
    EXPECT_EQ(rows_->model().indexOf(u"chat-row-mine"_s), -1) << "a dismissed row leaves at once";
}

// Rows of every face and the mute sheet at 500 and 900 px, light and dark, for the eye
// (ZT_LOOK_DIR names the folder).
TEST_F(ChatListRowsTest, Looks) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    // Writes pictures and compares none of them, so it runs only when a folder is named.
    if (dir.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    ThreadsSwitch::on().setValue(true);
    Chat plain = chat(u"plain"_s);
    Chat owned = chat(u"owned"_s, u"me"_s);
    owned.title = u"An owned chat with a title long enough to be cut at the narrow width"_s;
    owned.discoverable = true;
    owned.boostExpiresAt = clock_.now().addSecs(5000);
    Chat marked = chat(u"marked"_s);
    marked.unread = true;
    marked.mutedUntil = clock_.now().addSecs(3600);
    marked.pinnedAt = clock_.now();
    Chat unread = chat(u"unread"_s);
    unread.unread = true;
    Chat thread = chat(u"thread"_s, u"me"_s);
    thread.startedFrom = StartedFrom{
        u"s"_s, u"Source"_s, u"me"_s, {{u"me"_s, u"Me"_s, {}}, {u"a"_s, u"Ann"_s, {}}, {u"b"_s, u"Bo"_s, {}}},
        3,      u"Plans"_s};
    Chat channel = chat(u"channel"_s);
    channel.channel = ChannelInfo{};
    channel.channel->parentId = u"plain"_s;
    channel.channel->name = u"after-dark"_s;
    channel.channel->access = ChannelAccess::ask;
    channel.mature = true;
    serve({plain, owned, marked, unread, thread, channel});
    QList<ChatListRows::Entry> entries{{plain}, {owned, true}, {marked}, {unread}, {thread, true}};
    ChatListRows::Entry folderRow{plain};
    folderRow.folderName = u"Campaigns"_s;
    entries.append(folderRow);
    ChatListRows::Entry tile{channel};
    tile.tile = GroupTile::channel;
    entries.append(tile);
    for (const bool dark : {false, true}) {
        testing::installTheme(window_.window(), dark);
        for (const int width : {500, 900}) {
            window_.window()->resize(width, 900);
            // Lets the resize reach the list before the rows are laid out, so each picture shows
            // the width in its name.
            QApplication::processEvents();
            show(entries);
            const QString name = (dark ? u"dark-"_s : u"light-"_s) + QString::number(width);
            list_->viewport()->grab().save(dir + u"/chat-rows-"_s + name + u".png"_s);
        }
        // The coroutine stays suspended while the sheet is open and is kept in sheet. It must be
        // done before the loop goes on to the other theme, which is why the end of this block
        // waits for it after the pop.
        auto sheet = testing::start(showMuteDurationSheet(window_.home(), true));
        ASSERT_TRUE(testing::spinUntil([&] { return top() != nullptr; }));
        QTest::qWait(400);
        window_.window()->grab().save(dir + u"/mute-sheet-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        window_.navigator()->pop();
        ASSERT_TRUE(testing::spinUntil([&] { return sheet->done; }));
    }
}

// The floating button is as wide as its words: a language with longer ones widens it in its corner
// instead of cutting the words off.
TEST(ChatListFabTest, ALanguageWithLongerWordsWidensTheButtonInItsCorner) {
    QWidget host;
    host.resize(420, 700);
    auto* scope = new LocalizationScope(u"en", &host);
    auto* fab = new QPushButton(&host);
    followText(fab, &AppLocalizations::newChat);
    dressChatListFab(fab, Glyph::add);
    placeChatListFab(fab);
    host.show();
    const int englishWidth = fab->width();
    scope->setLanguage(u"fr");
    // The width follows the new language through the event loop, not inside setLanguage, so the
    // test waits for it before reading the text and place.
    ASSERT_TRUE(testing::spinUntil([&] { return fab->width() != englishWidth; }));
    EXPECT_EQ(fab->text(), u"Nouveau chat"_s);
    EXPECT_GE(fab->width(), fab->sizeHint().width());
    // QRect::right() is the last column inside the rectangle. In the 420 px host it is 403, which
    // leaves columns 404 to 419, a 16 px margin; the bottom edge at 683 of 700 leaves the same.
    // The wider button has therefore grown to the left.
    EXPECT_EQ(fab->geometry().right(), host.width() - 17);
    EXPECT_EQ(fab->geometry().bottom(), host.height() - 17);
}

}  // namespace
}  // namespace zt
