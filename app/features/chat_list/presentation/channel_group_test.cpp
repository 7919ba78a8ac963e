// The channel group of the chat list: the motion's values (tiles 0.07 apart up to 0.4, the fold's
// timing kept when unfolded again mid-fold, reduced motion jumping), the settle's swap (at once when
// folded, 187 ms into the 400 ms clock when open), the counts and latest lines, the hold entries of a
// real main chat and of a "threads-of:" placeholder, the swipe that deletes for the owner and leaves
// for others, a group on the painted list folded and open (tiles hit only once open), and a tile's
// own hold menu and swipe.

#include "features/chat/presentation/widgets/channel_group.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/analytics/analytics.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/services/chat_channels_open.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/storage/account_prefs.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/widgets/group_backdrop.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_rows_test_support.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

TEST(GroupMotion, TilesArriveInTurnAndTheFoldKeepsItsTiming) {
    // Unfolding ten tiles: 0.07 apart, never later than 0.4, each taking 0.6.
    struct Case {
        int tile;
        double startsAt;
    };
    for (const Case& c : {Case{0, 0.0}, Case{1, 0.07}, Case{5, 0.35}, Case{6, 0.4}, Case{9, 0.4}}) {
        EXPECT_EQ(tileArrival(c.tile, c.startsAt, false), 0.0) << c.tile;
        EXPECT_GT(tileArrival(c.tile, c.startsAt + 0.01, false), 0.0) << c.tile;
        EXPECT_EQ(tileArrival(c.tile, c.startsAt + 0.6, false), 1.0) << c.tile;
    }
    // Folding: all together over 0.4 to 1.
    EXPECT_EQ(tileArrival(0, 0.4, true), 0.0);
    EXPECT_EQ(tileArrival(9, 1.0, true), 1.0);

    const GroupMotion open = GroupMotion::resting(true);
    EXPECT_EQ(open.valueAt(0), 1.0);  // made open: tiles at once
    EXPECT_FALSE(open.runningAt(0));
    const GroupMotion folding = open.toward(false, 1000, false);
    EXPECT_TRUE(folding.closing);
    EXPECT_EQ(folding.durationMs, GroupMotion::kReverseMs);
    EXPECT_TRUE(folding.runningAt(1100));
    // Unfolded again before the fold ended: the fold's flag stays, the rest of the way takes its share.
    const GroupMotion back = folding.toward(true, 1110, false);
    EXPECT_TRUE(back.closing);
    EXPECT_NEAR(back.from, 0.5, 1e-9);
    EXPECT_EQ(back.durationMs, GroupMotion::kForwardMs / 2);
    EXPECT_EQ(back.valueAt(1110 + back.durationMs), 1.0);
    // At rest the flag follows the change; reduced motion jumps.
    EXPECT_FALSE(GroupMotion::resting(false).toward(true, 0, false).closing);
    const GroupMotion jumped = folding.toward(true, 1110, true);
    EXPECT_EQ(jumped.valueAt(1110), 1.0);
    EXPECT_FALSE(jumped.runningAt(1110));
}

TEST(GroupSettle, SwapsAtOnceWhenFoldedAndIntoTheFoldWhenOpen) {
    const GroupSettle folded{false, 1000};
    EXPECT_EQ(folded.durationMs(), 180);
    EXPECT_TRUE(folded.at(1000).switched);
    EXPECT_FALSE(folded.at(1179).done);
    EXPECT_TRUE(folded.at(1180).done);

    const GroupSettle open{true, 1000};
    EXPECT_EQ(open.durationMs(), 400);
    EXPECT_FALSE(open.at(1186).switched);
    EXPECT_FALSE(open.at(1186).factor.has_value());
    EXPECT_TRUE(open.at(1187).switched);
    EXPECT_NEAR(*open.at(1187).factor, 0.0, 0.01);
    EXPECT_EQ(*open.at(1400).factor, 1.0);
    EXPECT_TRUE(open.at(1400).done);
}

const AppLocalizations& english() {
    static QObject host;
    static LocalizationScope* scope = new LocalizationScope(u"en", &host);
    (void)scope;
    return AppLocalizations::of(&host);
}

Chat chatWith(const QString& id, const QString& owner = u"me"_s) {
    Chat c;
    c.id = id;
    c.title = u"Title "_s + id;
    c.createdBy = owner;
    c.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    return c;
}

Chat channelOf(const QString& id, const QString& parent, const QString& name) {
    Chat c = chatWith(id);
    ChannelInfo facts;
    facts.parentId = parent;
    facts.name = name;
    c.channel = facts;
    return c;
}

TEST(ChannelGroupTexts, CountsAndLatestLines) {
    Chat main = chatWith(u"m"_s);
    main.channels = {ChannelRef{u"c1"_s, u"lore"_s}};
    Chat lore = channelOf(u"c1"_s, u"m"_s, u"lore"_s);
    lore.lastMessage = u"  hi  "_s;
    lore.lastMessageAt = main.updatedAt.addSecs(60);
    Chat thread = chatWith(u"t1"_s);
    thread.startedFrom = StartedFrom{u"m"_s, u"Source"_s, u"me"_s, {}, 1, u"Plans"_s};
    Chat placeholder = chatWith(ChatChannels::groupIdFor(u"m"_s));
    Chat plain = chatWith(u"p"_s);
    struct Case {
        const char* what;
        Chat chat;
        QList<GroupEntry> entries;
        QString counts;
    };
    const QList<Case> cases{
        {"a joined channel", main, {JoinedEntry{lore}}, u"Main chat + 1 channel"_s},
        {"only an unjoined channel",
         main,
         {UnjoinedChannel{main, ChannelRef{u"c2"_s, u"yard"_s}}},
         u"Main chat + 1 channel"_s},
        {"no entry", plain, {}, u"Main chat"_s},
        {"threads", plain, {JoinedEntry{thread}, JoinedEntry{thread}}, u"Main chat + 2 threads"_s},
        {"a placeholder", placeholder, {JoinedEntry{thread}}, u"1 thread"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelGroupCounts(english(), c.chat, c.entries), c.counts) << c.what;
    }
    EXPECT_EQ(channelGroupLatest(english(), main, {JoinedEntry{lore}}), u"lore: hi"_s);
    Chat newerMain = main;
    newerMain.lastMessageAt = lore.lastMessageAt->addSecs(5);
    EXPECT_EQ(channelGroupLatest(english(), newerMain, {JoinedEntry{lore}}), u"Main chat"_s);
    // Of chats equally recent, the first listed: the main chat, then the entries in their order.
    Chat yard = channelOf(u"c2"_s, u"m"_s, u"yard"_s);
    yard.lastMessage = u"yo"_s;
    yard.lastMessageAt = lore.lastMessageAt;
    EXPECT_EQ(channelGroupLatest(english(), main, {JoinedEntry{lore}, JoinedEntry{yard}}), u"lore: hi"_s);
    EXPECT_EQ(channelGroupLatest(english(), main, {JoinedEntry{yard}, JoinedEntry{lore}}), u"yard: yo"_s);
    Chat tiedMain = main;
    tiedMain.lastMessageAt = lore.lastMessageAt;
    EXPECT_EQ(channelGroupLatest(english(), tiedMain, {JoinedEntry{yard}, JoinedEntry{lore}}), u"Main chat"_s);
}

class ChannelGroupRowsTest : public testing::ChatListRowsFixture {
protected:
    void SetUp() override {
        ChannelsSwitch::on().setValue(true);
        ThreadsSwitch::on().setValue(true);
        env_.channelsOpen = &open_;
        startRows(500);
        main_ = chatWith(u"m"_s);
        main_.channels = {ChannelRef{u"c1"_s, u"lore"_s}, ChannelRef{u"c2"_s, u"yard"_s}};
        lore_ = channelOf(u"c1"_s, u"m"_s, u"lore"_s);
    }
    void TearDown() override {
        rows_.reset();
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
    }
    ChatListRows::Entry groupEntry() const {
        ChatListRows::Entry e;
        e.chat = main_;
        e.isOwner = main_.createdBy == userId_;
        e.group = QList<GroupEntry>{JoinedEntry{lore_}, UnjoinedChannel{main_, main_.channels[1]}};
        return e;
    }
    qsizetype groupIndex() const { return rows_->model().indexOf(ChannelGroup::keyFor(u"m"_s)); }
    const ChannelGroupData& group() const {
        return dataAs<ChannelGroupData>(rows_->model().at(groupIndex()));
    }

    ChatChannelsOpen open_;
    Chat main_;
    Chat lore_;
};

TEST_F(ChannelGroupRowsTest, FoldedAndOpenTiles) {
    rows_->setEntries({groupEntry()});
    list_->layoutNow();
    ASSERT_GE(groupIndex(), 0);
    const ChannelGroupData& folded = group();
    ASSERT_EQ(folded.tiles.size(), 3);  // main, the joined channel, the unjoined one
    EXPECT_EQ(*folded.tiles[0]->tile, GroupTile::main);
    EXPECT_EQ(*folded.tiles[2]->tile, GroupTile::channel);
    EXPECT_FALSE(folded.tiles[1]->unjoined);
    EXPECT_TRUE(folded.tiles[2]->unjoined) << "drawn as the unjoined tile, with its Join button";
    EXPECT_EQ(folded.tiles[2]->joinLabel, u"Join"_s);
    EXPECT_FALSE(folded.tiles[2]->joining);
    EXPECT_EQ(folded.counts, u"Main chat + 2 channels"_s);
    const PaintedRowDelegate* kind = list_->delegateFor(ChannelGroup::kKind);
    const PaintedRowLayout* layout = list_->layoutOf(groupIndex());
    ASSERT_NE(layout, nullptr);
    const double foldedHeight =
        kind->shownHeight(rows_->model().at(groupIndex()), *layout, clock_.monotonicMs());
    EXPECT_LT(foldedHeight, layout->height);  // no tile area while folded

    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    EXPECT_TRUE(open_.isOpen(u"m"_s));
    list_->layoutNow();
    EXPECT_TRUE(group().motion.runningAt(clock_.monotonicMs()));
    clock_.advance(GroupMotion::kForwardMs);
    list_->layoutNow();
    layout = list_->layoutOf(groupIndex());
    const PaintedRow& row = rows_->model().at(groupIndex());
    EXPECT_EQ(kind->shownHeight(row, *layout, clock_.monotonicMs()), layout->height);
    // Open: a point in the tiles' area hits a tile.
    bool hitTile = false;
    for (double y = foldedHeight + 4; y < layout->height; y += 4) {
        hitTile = hitTile || kind->hitTest(row, *layout, QPointF(120, y)) >= ChannelGroup::kTilePart;
    }
    EXPECT_TRUE(hitTile);

    // A realtime change that rebuilds the group while open keeps it open without a new motion.
    rows_->refresh();
    EXPECT_FALSE(group().motion.runningAt(clock_.monotonicMs()));
}

// Folded, the group's badge counts its unread chats that count: a muted or an archived one adds
// nothing.
TEST_F(ChannelGroupRowsTest, TheFoldedBadgeCountsNeitherMutedNorArchivedChats) {
    Chat main = main_;
    main.unread = true;
    Chat lore = lore_;
    lore.unread = true;
    lore.mutedUntil = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + 3'600'000);
    Chat yard = channelOf(u"c2"_s, u"m"_s, u"yard"_s);
    yard.unread = true;
    yard.archivedAt = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() - 5000);
    serve({main, lore, yard});
    ChatListRows::Entry e = groupEntry();
    e.group = QList<GroupEntry>{JoinedEntry{lore_}, JoinedEntry{channelOf(u"c2"_s, u"m"_s, u"yard"_s)}};
    rows_->setEntries({e});
    ASSERT_GE(groupIndex(), 0);
    ASSERT_EQ(group().chatIds.size(), 3);
    EXPECT_EQ(group().unreadCount, 1);
}

TEST_F(ChannelGroupRowsTest, HoldEntriesOfARealMainChatAndOfAPlaceholder) {
    const QList<ChatRowAction> folders{{Glyph::folder, u"Move to folder"_s, [] {}, u"folder"_s, {}}};
    EXPECT_EQ(keys(channelGroupHoldActions(list_, folders, main_, true, {lore_}, env_)),
              (QStringList{u"pin"_s, u"mute"_s, u"archive"_s, u"settings"_s, u"duplicate"_s, u"folder"_s,
                           u"delete"_s}));
    EXPECT_EQ(keys(channelGroupHoldActions(list_, folders, main_, false, {lore_}, env_)),
              (QStringList{u"pin"_s, u"mute"_s, u"archive"_s, u"settings"_s, u"folder"_s, u"leave"_s}));
    Chat thread = chatWith(u"t1"_s, u"other"_s);
    thread.startedFrom = StartedFrom{u"x"_s, u"Source"_s, u"other"_s, {}, 1, u"Plans"_s};
    const Chat placeholder = chatWith(ChatChannels::groupIdFor(u"x"_s), u"other"_s);
    unread_->expectList();
    Chat unreadThread = thread;
    unreadThread.unread = true;
    unread_->applyServer({unreadThread});
    const QList<HoldMenuAction> entries =
        channelGroupHoldActions(list_, folders, placeholder, false, {thread}, env_);
    EXPECT_EQ(keys(entries), (QStringList{u"mark-read"_s, u"leave"_s}));
    EXPECT_EQ(entries.last().label, u"Leave Threads"_s);
}

TEST_F(ChannelGroupRowsTest, TheSwipeDeletesForTheOwnerAndLeavesForOthers) {
    const GroupSwipe owned = channelGroupSwipe(list_, main_, true, {lore_}, env_);
    EXPECT_TRUE(owned.deletes);
    owned.onSwiped();
    const GroupSwipe joined = channelGroupSwipe(list_, main_, false, {lore_}, env_);
    EXPECT_FALSE(joined.deletes);
    joined.onSwiped();
    EXPECT_EQ(sent_, (QStringList{u"delete:m"_s, u"leave:m"_s}));
    // A placeholder's swipe changes nothing itself: its question ends the threads.
    channelGroupSwipe(list_, chatWith(ChatChannels::groupIdFor(u"x"_s)), true, {}, env_).onSwiped();
    EXPECT_EQ(sent_.size(), 2);

    // Signed out: no hold menu and no swipe on the group.
    userId_.clear();
    rows_->setEntries({groupEntry()});
    EXPECT_FALSE(group().hasHold);
    EXPECT_FALSE(group().swipeDeletes.has_value());
    EXPECT_FALSE(list_->delegateFor(ChannelGroup::kKind)->swipeRange(rows_->model().at(groupIndex())).any());
}

// A tile is a chat row of its own: a right click on the joined channel's tile opens that chat's
// menu (with that chat's folder entries), an unjoined channel's tile opens none, and the header
// keeps the group's menu.
TEST_F(ChannelGroupRowsTest, ATilesRightClickOpensItsOwnChatsMenu) {
    ChatListRows::Entry entry = groupEntry();
    entry.tileActions.insert(u"c1"_s, {{Glyph::folder, u"Move to folder"_s, [] {}, u"folder"_s, {}}});
    rows_->setEntries({entry});
    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    clock_.advance(GroupMotion::kForwardMs);
    list_->layoutNow();
    ASSERT_NE(list_->layoutOf(groupIndex()), nullptr);
    const QPointF origin = list_->rowRect(groupIndex()).topLeft();
    // Read where the tile is each time: a menu's coming and going lays the row out again.
    auto pointOf = [&](int tile) {
        list_->layoutNow();
        const PaintedRowLayout* layout = list_->layoutOf(groupIndex());
        const std::optional<QRectF> box =
            layout ? ChannelGroupKind::tileBox(*layout, tile) : std::optional<QRectF>();
        EXPECT_TRUE(box.has_value()) << tile;
        return (box.value_or(QRectF()).center() + list_->rowRect(groupIndex()).topLeft()).toPoint();
    };
    const QString loreKey = ChatListItem::keyFor(lore_, GroupTile::channel);

    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, pointOf(1));
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    ASSERT_NE(rows_->holdState(loreKey), nullptr);
    EXPECT_TRUE(rows_->holdState(loreKey)->isOpen());
    EXPECT_NE(window_.topContent()->findChild<QWidget*>(u"chat-hold-folder"_s), nullptr)
        << "the channel's own folder entry";
    EXPECT_EQ(rows_->holdState(ChannelGroup::keyFor(u"m"_s)), nullptr) << "not the group's menu";
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return !rows_->holdState(loreKey)->isOpen(); }));

    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, pointOf(2));
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(window_.topContent(), nullptr) << "an unjoined channel has no menu";

    const QPoint header = (origin + QPointF(120, 30)).toPoint();
    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, header);
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    ASSERT_NE(rows_->holdState(ChannelGroup::keyFor(u"m"_s)), nullptr);
    EXPECT_TRUE(rows_->holdState(ChannelGroup::keyFor(u"m"_s))->isOpen());
    window_.navigator()->pop();
}

// A tile pulled from the end edge asks about its own chat (here the owner's channel: delete it) and
// ends only that chat; an unjoined channel's tile does not move.
TEST_F(ChannelGroupRowsTest, APulledTileAsksToEndItsOwnChatOnly) {
    rows_->setEntries({groupEntry()});
    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    clock_.advance(GroupMotion::kForwardMs);
    list_->layoutNow();
    ASSERT_NE(list_->layoutOf(groupIndex()), nullptr);
    auto centreOf = [&](int tile) {
        list_->layoutNow();
        const PaintedRowLayout* layout = list_->layoutOf(groupIndex());
        const std::optional<QRectF> box =
            layout ? ChannelGroupKind::tileBox(*layout, tile) : std::optional<QRectF>();
        EXPECT_TRUE(box.has_value()) << tile;
        return box.value_or(QRectF()).center() + list_->rowRect(groupIndex()).topLeft();
    };
    auto send = [&](QEvent::Type type, QPointF at) {
        QWidget* viewport = list_->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const QString key = ChannelGroup::keyFor(u"m"_s);

    const QPointF unjoined = centreOf(2);
    send(QEvent::MouseButtonPress, unjoined);
    send(QEvent::MouseMove, unjoined - QPointF(40, 0));
    send(QEvent::MouseMove, unjoined - QPointF(130, 0));
    EXPECT_EQ(list_->swipeOffset(key), 0) << "the unjoined tile stays";
    send(QEvent::MouseButtonRelease, QPointF(-10, -10));  // let go off the list: no click either

    const QPointF tile = centreOf(1);
    send(QEvent::MouseButtonPress, tile);
    send(QEvent::MouseMove, tile - QPointF(40, 0));
    send(QEvent::MouseMove, tile - QPointF(130, 0));
    EXPECT_EQ(list_->swipeOffset(key), -130);
    send(QEvent::MouseButtonRelease, tile - QPointF(130, 0));
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        QWidget* top = window_.topContent();
        return top && (confirm = top->findChild<QPushButton*>(u"channel-delete-confirm"_s)) != nullptr;
    }));
    confirm->click();
    ASSERT_TRUE(testing::spinUntil([&] { return !sent_.isEmpty(); }));
    EXPECT_EQ(sent_, QStringList{u"delete:c1"_s}) << "the channel goes, not the group's main chat";
    EXPECT_GE(groupIndex(), 0) << "the group stays listed";
}

TEST_F(ChannelGroupRowsTest, ASettlingGroupIgnoresInputAndTellsWhenItIsARow) {
    open_.toggle(u"m"_s);
    ChatListRows::Entry entry;
    entry.chat = chatWith(u"m"_s);
    entry.isOwner = true;
    entry.settle = GroupSettle{true, clock_.monotonicMs()};
    QStringList settled;
    QObject::connect(rows_.get(), &ChatListRows::settled, [&](const QString& id) { settled.append(id); });
    rows_->setEntries({entry});
    list_->layoutNow();
    const qsizetype index = rows_->model().indexOf(ChannelGroup::settlingKeyFor(u"m"_s));
    ASSERT_GE(index, 0);
    const PaintedRow& row = rows_->model().at(index);
    const PaintedRowDelegate* kind = list_->delegateFor(ChannelGroup::kKind);
    EXPECT_EQ(kind->hitTest(row, *list_->layoutOf(index), QPointF(50, 30)), -1);
    clock_.advance(399);
    testing::spinUntil([] { return false; }, 20);
    EXPECT_TRUE(settled.isEmpty());
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return !settled.isEmpty(); }));
    EXPECT_EQ(settled, QStringList{u"m"_s});
}

// The card is outlined and flat in a light theme and lifted like a standard card in a dark one: its
// shadow falls into the row's bottom margin, under the card's middle but not past its corners' reach.
TEST_F(ChannelGroupRowsTest, TheCardIsLiftedOnlyInADarkTheme) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_TRUE(testing::installTheme(window_.window(), dark));
        rows_->setEntries({groupEntry()});
        list_->layoutNow();
        const QImage shot = list_->viewport()->grab().toImage();
        const QRect row = list_->rowRect(groupIndex()).toRect();
        const int below = row.bottom() - 2;  // in the bottom margin of 4, just under the card's edge
        const QRgb under = shot.pixel(row.center().x(), below);
        const QRgb page = shot.pixel(row.left() + 2, below);  // the side margin: the page colour
        if (dark) {
            EXPECT_LT(qGray(under), qGray(page)) << "a shadow under the card";
        } else {
            EXPECT_EQ(under, page) << "flat: nothing under the card";
        }
    }
}

// Pictures to look at by eye when ZT_LOOK_DIR is set: a group folded, open, and mid-settle.
// The main chat's nameplate is drawn still behind the card; a plate the app cannot draw leaves the
// card plain.
TEST_F(ChannelGroupRowsTest, TheMainChatsNameplateShowsBehindTheCard) {
    window_.window()->resize(700, 500);
    const auto shot = [&](std::optional<QString> plate) {
        main_.nameplate = std::move(plate);
        rows_->setEntries({groupEntry()});
        list_->layoutNow();
        return list_->viewport()->grab().toImage();
    };
    const QImage plain = shot(std::nullopt);
    const QImage unknown = shot(u"nameplate.no-such-plate"_s);
    const QImage plated = shot(u"nameplate.aurora"_s);
    EXPECT_EQ(plain, unknown);
    EXPECT_NE(plain, plated);
    // Painted again, the still comes from the cache and the card looks the same.
    EXPECT_EQ(shot(u"nameplate.aurora"_s), plated);
}

// The card keeps its plate's art across layouts and takes a new one only for another plate; its
// header reads the inked theme of the list's own theme (a theme change follows), and a still drawn on
// the worker repaints the list when it arrives.
TEST_F(ChannelGroupRowsTest, TheBackdropIsKeptAcrossLayoutsAndFollowsPlateThemeAndStills) {
    window_.window()->resize(700, 500);
    const auto laidOut = [&](std::optional<QString> plate) {
        main_.nameplate = std::move(plate);
        rows_->setEntries({groupEntry()});
        list_->layoutNow();
        return list_->layoutOf(groupIndex());
    };
    const PaintedRowLayout* layout = laidOut(u"nameplate.aurora"_s);
    ASSERT_NE(layout, nullptr);
    const GroupScene* aurora = ChannelGroupKind::sceneOf(*layout);
    ASSERT_NE(aurora, nullptr);
    EXPECT_EQ(aurora->drawable(), u"nameplate.aurora"_s);
    window_.window()->resize(560, 500);  // a new width lays the card out again
    list_->layoutNow();
    layout = list_->layoutOf(groupIndex());
    EXPECT_EQ(ChannelGroupKind::sceneOf(*layout), aurora) << "the art is not made again";
    EXPECT_GT(aurora->headerHeight(), 0);

    // The header's tokens: the list's theme inked over the plate, its primary moved towards the ink.
    const auto headerPrimaryFor = [&](const GroupScene& scene) {
        ToolkitTheme theme = *ThemeScope::of(list_);
        theme.tokens = zt(list_);
        return groupHeaderTheme(theme, scene.art(), false).tokensOrFallback().colors.primary;
    };
    ASSERT_TRUE(ChannelGroupKind::headerTokensOf(*layout));
    EXPECT_EQ(ChannelGroupKind::headerTokensOf(*layout)->colors.primary, headerPrimaryFor(*aurora));
    EXPECT_EQ(ChannelGroupKind::headerTokensOf(*layout)->colors.ink, aurora->art().ink().toQColor());
    const std::shared_ptr<const ToolkitTheme> original = ThemeScope::of(window_.window());
    ToolkitTheme other = *original;
    ZtTokens otherTokens = other.tokensOrFallback();
    otherTokens.colors.primary = QColor(0x10, 0x80, 0x30);
    otherTokens.colors.danger = QColor(0xC0, 0x10, 0x20);  // a colour the inking leaves as it is
    other.tokens = otherTokens;
    other.scheme.primary = otherTokens.colors.primary;
    ThemeScope::install(window_.window(), std::make_shared<const ToolkitTheme>(other));
    list_->layoutNow();
    layout = list_->layoutOf(groupIndex());
    EXPECT_EQ(ChannelGroupKind::headerTokensOf(*layout)->colors.primary, headerPrimaryFor(*aurora))
        << "after a theme change";
    EXPECT_EQ(ChannelGroupKind::headerTokensOf(*layout)->colors.danger, QColor(0xC0, 0x10, 0x20));
    ThemeScope::install(window_.window(), original);

    layout = laidOut(u"nameplate.glacier"_s);
    const GroupScene* glacier = ChannelGroupKind::sceneOf(*layout);
    ASSERT_NE(glacier, nullptr);
    EXPECT_EQ(glacier->drawable(), u"nameplate.glacier"_s);
    layout = laidOut(std::nullopt);
    EXPECT_EQ(ChannelGroupKind::sceneOf(*layout), nullptr);
    EXPECT_FALSE(ChannelGroupKind::headerTokensOf(*layout));

    // A still that arrives from the worker repaints the list.
    int paints = 0;
    struct Count : QObject {
        int* paints;
        explicit Count(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *paints += event->type() == QEvent::Paint;
            return false;
        }
    } count(&paints);
    list_->viewport()->installEventFilter(&count);
    QTest::qWait(50);
    paints = 0;
    Q_EMIT GroupStills::instance().ready();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 2000));
    list_->viewport()->removeEventFilter(&count);
}

TEST_F(ChannelGroupRowsTest, Looks) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (dir.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    window_.window()->resize(900, 600);
    auto grab = [&](const QString& name) {
        list_->layoutNow();
        list_->viewport()->grab().save(dir + u"/channel-group-"_s + name + u".png"_s);
    };
    main_.nameplate = u"nameplate.aurora"_s;
    rows_->setEntries({groupEntry()});
    grab(u"plated"_s);
    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    clock_.advance(GroupMotion::kForwardMs * 2);
    grab(u"plated-open"_s);
    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    clock_.advance(GroupMotion::kForwardMs * 2);
    main_.nameplate.reset();
    rows_->setEntries({groupEntry()});
    grab(u"folded"_s);
    rows_->tapGroup(ChannelGroup::keyFor(u"m"_s), ChannelGroup::kHeaderPart);
    clock_.advance(GroupMotion::kForwardMs / 3);
    grab(u"opening"_s);
    clock_.advance(GroupMotion::kForwardMs);
    grab(u"open"_s);
    ChatListRows::Entry settling;
    settling.chat = main_;
    settling.isOwner = true;
    settling.settle = GroupSettle{true, clock_.monotonicMs()};
    rows_->setEntries({settling});
    clock_.advance(240);
    grab(u"settling"_s);
}

}  // namespace
}  // namespace zt
