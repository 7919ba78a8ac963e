// The archive and the message search: archived chats by activity (the update time standing in for
// a missing last message), the archive page turning empty when its last chat comes back; highlight
// spans found letter case aside on the text as written; the search page reopened with its query and
// results and nothing loaded again, the result count's wording, and a tap that closes only a page
// still shown, 100 ms later; the section tabs narrow and wide.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/services/chat_places_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/notice_badge.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/search_field.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/cubit/chat_search_cubit.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat_list/presentation/archived_chats.h"
#include "features/chat_list/presentation/chat_list_requests.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_search_screen.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Times are counted back in minutes from one fixed instant, so the order of two chats follows from
// the arguments alone and not from the day the test runs. The id doubles as the title. A nullopt
// `lastMinutesAgo` leaves `lastMessageAt` unset, the case in which `updatedAt` has to place the
// chat.
Chat chat(const QString& id, std::optional<int> lastMinutesAgo, int updatedMinutesAgo) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    Chat c;
    c.id = id;
    c.title = id;
    if (lastMinutesAgo) {
        c.lastMessageAt = now.addSecs(-60 * *lastMinutesAgo);
    }
    c.updatedAt = now.addSecs(-60 * updatedMinutesAgo);
    return c;
}

TEST(ArchivedAmong, KeepsArchivedChatsByActivity) {
    // Traced by activity: "c" has a last message 10 minutes old, "b" has none and falls back to
    // its update 20 minutes ago, "a" has one 30 minutes old, hence c, b, a. The update times of
    // "a" (1) and "c" (500) point the other way, so sorting by `updatedAt` alone would fail.
    const QList<Chat> chats{chat(u"a"_s, 30, 1), chat(u"b"_s, std::nullopt, 20), chat(u"c"_s, 10, 500),
                            chat(u"kept"_s, 1, 1)};
    QStringList ids;
    // "kept" is the most recent chat but not among the archived ids, so it must be left out;
    // "gone" is an archived id without a chat and must add nothing.
    for (const Chat& c : archivedAmong(chats, {u"a"_s, u"b"_s, u"c"_s, u"gone"_s})) {
        ids.append(c.id);
    }
    EXPECT_EQ(ids, (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

// Each span is start, length and whether it matches, counted in UTF-16 units of the content.
// Together the spans cover the whole text in order, so a painter can draw them one after another
// without looking at the query again.
TEST(HighlightSpans, SplitsTheTextAsWritten) {
    struct Case {
        const char* name;
        QString content;
        QString query;
        QList<HighlightSpan> spans;
    };
    // In the second case the 17 units split into "The " (0 to 4), "Dragon" (4 to 10), a space (10
    // to 11) and "dragon" (11 to 17). In "aaa" the search goes on after the first match, at 2,
    // where a single "a" is left. The six mathematical letters are surrogate pairs, so their one
    // unmatched span is 12 long. Empty content still gives one span, of length 0.
    const QList<Case> cases{
        {"no query", u"Dragon"_s, QString(), {{0, 6, false}}},
        {"letter case aside",
         u"The Dragon dragon"_s,
         u"DRAGON"_s,
         {{0, 4, false}, {4, 6, true}, {10, 1, false}, {11, 6, true}}},
        {"at the very start and end", u"abab"_s, u"ab"_s, {{0, 2, true}, {2, 2, true}}},
        {"overlaps are not found twice", u"aaa"_s, u"aa"_s, {{0, 2, true}, {2, 1, false}}},
        {"no match (a search-key match)", u"𝐃𝐫𝐚𝐠𝐨𝐧"_s, u"dragon"_s, {{0, 12, false}}},
        {"empty content", QString(), u"x"_s, {{0, 0, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(highlightSpans(c.content, c.query), c.spans) << c.name;
    }
    // Letters whose lower case is longer: the spans still cover the text as written, exactly.
    const QString wide = u"İstanbul İSTANBUL"_s;
    // The end of the spans seen so far. A next span starting anywhere else would drop or repeat
    // letters of the text when painted.
    qsizetype covered = 0;
    // "İ" is one unit, but its lower case is "i" with a combining dot, two units. "İstanbul"
    // therefore grows from 8 to 9 units when lowered, and offsets taken from a lowered copy would
    // be one too far after the first word and run past the 17 units written. The loop checks
    // coverage, not which spans are marked.
    for (const HighlightSpan& span : highlightSpans(wide, u"i̇stanbul"_s)) {
        EXPECT_EQ(span.start, covered);
        covered += span.length;
    }
    EXPECT_EQ(covered, wide.size());
}

TEST(InvitationAnswer, TheProvisionalChatCarriesTheInvitation) {
    ChatInvitation invitation;
    invitation.chatId = u"c"_s;
    invitation.chatTitle = u"Harbor"_s;
    invitation.inviterUsername = u"mira"_s;
    invitation.chatThumbnail = u"https://pictures.example/h.png"_s;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    // The second argument stands for the fields of the answer to the invitation. An `owner_id` in
    // it becomes `createdBy`; the call below passes none and expects `createdBy` to stay empty,
    // with the inviter's name still shown as the owner.
    const Chat withOwner = InvitationListItem::provisionalChat(invitation, {{"owner_id", u"u1"_s}}, now);
    EXPECT_EQ(withOwner.createdBy, u"u1"_s);
    const Chat chat = InvitationListItem::provisionalChat(invitation, {}, now);
    EXPECT_EQ(chat.id, u"c"_s);
    EXPECT_EQ(chat.title, u"Harbor"_s);
    EXPECT_EQ(chat.createdBy, QString());
    EXPECT_EQ(chat.ownerName, u"mira"_s);
    // An invitation brings no times of its own here, so both come from the `now` handed in, which
    // lets the test compare them exactly.
    EXPECT_EQ(chat.createdAt, now);
    EXPECT_EQ(chat.updatedAt, now);
    EXPECT_EQ(chat.thumbnail, invitation.chatThumbnail);
    EXPECT_EQ(chat.maxParticipants, 5);
    EXPECT_TRUE(chat.isPublic);
    EXPECT_FALSE(chat.discoverable);
    EXPECT_FALSE(chat.allowAiCharacters);
    EXPECT_TRUE(chat.narratorForEveryone);
    EXPECT_EQ(chat.kind, ChatKind::group);
    EXPECT_TRUE(chat.channels.isEmpty());
}

// The invitation card wears the scheme's tertiary (its container standing in for the missing
// tertiary container), the own join request the secondary container, each at its fill and border
// alpha of the light and the dark theme; a card without a picture shows its glyph on that colour.
TEST(RequestCards, PaintTheirSchemeColours) {
    QWidget host;
    // The order matters: the theme installed last is the one in force, so dark goes first and
    // light ends up as the application's. Both are kept because the test paints with the tokens of
    // each.
    const auto darkTheme = testing::installTheme(&host, true);
    const auto lightTheme = testing::installTheme(&host, false);  // the application's theme again
    ASSERT_TRUE(lightTheme && darkTheme && lightTheme->tokens && darkTheme->tokens);
    const ZtTokens light = *lightTheme->tokens;
    const ZtTokens dark = *darkTheme->tokens;
    // The expected alphas below are chosen by `isDark()`, so two light token sets would pass
    // without the dark values ever being checked.
    ASSERT_TRUE(dark.isDark());
    // Lays the row out 400 px wide at pixel ratio 1 and paints it on a fully transparent image as
    // high as the layout. With nothing behind the card, a pixel's alpha is the card's own and can
    // be compared with the expected fill alpha.
    const auto paint = [](const PaintedRowDelegate& kind, const PaintedRow& row, const ZtTokens& tokens) {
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
    // Sums the differences of all four channels and allows 8. Premultiplied 8-bit pixels lose
    // precision at low alpha: at 0.25 the stored alpha is about 64, so a colour read back moves in
    // steps of about 4 levels per channel.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                   std::abs(a.alpha() - b.alpha()) <=
               8;
    };
    // Takes the colour by value, so setting the alpha leaves the theme's token as it was.
    const auto at = [](QColor colour, double alpha) {
        colour.setAlphaF(alpha);
        return colour;
    };
    InvitationListItemData invitation;
    invitation.invitation.chatId = u"c"_s;
    invitation.invitation.chatTitle = u"Harbor"_s;
    JoinRequestListItemData request;
    request.request.chatId = u"r"_s;
    request.request.chatTitle = u"Lighthouse"_s;
    InvitationListItemKind invitations(nullptr);
    JoinRequestListItemKind requests(nullptr);
    for (const ZtTokens* tokens : {&light, &dark}) {
        SCOPED_TRACE(tokens->isDark() ? "dark" : "light");
        const bool isDark = tokens->isDark();
        const QImage invited = paint(invitations, InvitationListItem::row(invitation), *tokens);
        const QImage requested = paint(requests, JoinRequestListItem::row(request), *tokens);
        // Inside the card, under the picture: the fill alone.
        const QPoint fill(20, invited.height() - 10);
        // The fill must be the warning colour at alpha 0.3 (about 77 of 255) in the dark theme and
        // 0.5 (about 128) in the light one. A shadow showing through the card would raise the
        // alpha and change the colour here.
        EXPECT_TRUE(near(invited.pixelColor(fill), at(tokens->colors.warning, isDark ? 0.3 : 0.5)))
            << invited.pixelColor(fill).name(QColor::HexArgb).toStdString();
        // The own request is fainter than the invitation: 0.25 (about 64 of 255) when dark, 0.4
        // (102) when light.
        EXPECT_TRUE(near(requested.pixelColor(QPoint(20, requested.height() - 10)),
                         at(tokens->colors.primaryContainer, isDark ? 0.25 : 0.4)))
            << requested.pixelColor(QPoint(20, requested.height() - 10)).name(QColor::HexArgb).toStdString();
        // The picture's disc, beside its glyph: the container itself.
        const QPoint disc(12 + 12 + 4, invited.height() / 2);
        // The point lies at x = 28, 4 px past the two insets of 12, at half the height. The
        // comparison includes alpha, so the disc must show the token as it is, not thinned like
        // the card around it.
        EXPECT_TRUE(near(invited.pixelColor(disc), tokens->colors.warning));
        EXPECT_TRUE(near(requested.pixelColor(QPoint(12 + 12 + 4, requested.height() / 2)),
                         tokens->colors.primaryContainer));
    }
}

// The invitation and own join request cards are flat in a light theme and lifted in a dark one like
// a standard card: the shadow falls into the margin under the card (and, by the fills checked
// above, not through the translucent card).
TEST(RequestCards, AreLiftedOnlyInADarkTheme) {
    QWidget host;
    const auto darkTheme = testing::installTheme(&host, true);
    const auto lightTheme = testing::installTheme(&host, false);  // the application's theme again
    ASSERT_TRUE(lightTheme && darkTheme && lightTheme->tokens && darkTheme->tokens);
    InvitationListItemData invitation;
    invitation.invitation.chatId = u"c"_s;
    invitation.invitation.chatTitle = u"Harbor"_s;
    JoinRequestListItemData request;
    request.request.chatId = u"r"_s;
    request.request.chatTitle = u"Lighthouse"_s;
    InvitationListItemKind invitations(nullptr);
    JoinRequestListItemKind requests(nullptr);
    // Each kind is paired with a row of its own data, since a delegate can lay out and paint just
    // the rows that carry what it expects.
    const std::pair<const PaintedRowDelegate*, PaintedRow> cards[] = {
        {&invitations, InvitationListItem::row(invitation)}, {&requests, JoinRequestListItem::row(request)}};
    for (const auto& [kind, row] : cards) {
        SCOPED_TRACE(row.key.toStdString());
        // The overhang is asked with a bare base layout, so both kinds must answer without reading
        // anything from a layout of their own. The shadow needs at least 4 px below the row.
        EXPECT_GE(kind->overhang(row, PaintedRowLayout()).bottom(), 4) << "the list repaints the shadow";
        for (const ZtTokens* tokens : {&*lightTheme->tokens, &*darkTheme->tokens}) {
            SCOPED_TRACE(tokens->isDark() ? "dark" : "light");
            const auto layout = kind->layout(row, RowLayoutContext{400, tokens, 1});
            QImage image(400, int(layout->height), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            RowPaintContext context;
            context.tokens = tokens;
            context.width = 400;
            context.height = layout->height;
            kind->paint(painter, row, *layout, context);
            // Painting is ended before the pixels are read, so the image holds the finished
            // picture.
            painter.end();
            const int below = int(layout->height) - 3;  // in the bottom margin, under the card's edge
            // The image began transparent, so any alpha in the margin comes from the shadow.
            // Comparing with `isDark()` checks both sides at once: some shadow in the dark theme
            // and none at all in the light one.
            EXPECT_EQ(qAlpha(image.pixel(200, below)) > 0, tokens->isDark());
        }
    }
}

// The archive entry: outlined and flat in a light theme, no outline and lifted by elevation 1 in a
// dark one (its shadow falls into the margin under the card).
TEST(ArchivedChatsEntryCard, IsLiftedOnlyInADarkTheme) {
    QWidget host;
    const auto darkTheme = testing::installTheme(&host, true);
    const auto lightTheme = testing::installTheme(&host, false);  // the application's theme again
    ASSERT_TRUE(lightTheme && darkTheme && lightTheme->tokens && darkTheme->tokens);
    ArchivedChatsEntryKind kind;
    const PaintedRow row = ArchivedChatsEntry::row(3, u"Archived"_s);
    // The same probe as for the request cards, here on the entry's own kind: 3 px above the bottom
    // of the row, in the middle of its width. The row is made once and painted with both token
    // sets, as its values hold no colours.
    for (const ZtTokens* tokens : {&*lightTheme->tokens, &*darkTheme->tokens}) {
        SCOPED_TRACE(tokens->isDark() ? "dark" : "light");
        const auto layout = kind.layout(row, RowLayoutContext{400, tokens, 1});
        QImage image(400, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = tokens;
        context.width = 400;
        context.height = layout->height;
        kind.paint(painter, row, *layout, context);
        painter.end();
        const int below = int(layout->height) - 3;  // in the bottom margin, under the card's edge
        EXPECT_EQ(qAlpha(image.pixel(200, below)) > 0, tokens->isDark());
    }
}

TEST(ArchivedChatsPage, UnarchivingTheLastChatShowsTheEmptyView) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"p.json"_s));
    // The account is written to the preferences before the service is built over them, and the
    // service is then told of the same account.
    prefs.setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
    async::FakeClock clock;
    ChatPlacesService places(std::make_unique<testing::QuietPlacesApi>(), prefs, &clock);
    places.signedIn(u"me"_s);
    Chat archived = chat(u"old"_s, 5, 5);
    archived.archivedAt = clock.now();
    // The service learns of the archived chat through its `archivedAt`. The check after it
    // matters: were the chat not archived, the page would have nothing to show and the later wait
    // for the empty view would prove nothing.
    places.applyServer({archived}, false);
    ASSERT_TRUE(places.isArchived(u"old"_s));
    testing::ControlsWindow window;
    ChatListContext env;
    env.places = &places;
    env.clock = &clock;
    env.userId = [] { return u"me"_s; };
    // This source goes on returning the chat with `archivedAt` set even after it is unarchived.
    // The row can therefore go away only because the page follows `ChatPlacesService`.
    env.listed = [archived] { return QList<Chat>{archived}; };
    auto* page = new ArchivedChatsScreen(env, window.home());
    window.add(page);
    // `rows()` is null until the page has built its list, so the test waits before it looks into
    // the model.
    ASSERT_TRUE(testing::spinUntil([&] { return page->rows() != nullptr; }));
    EXPECT_EQ(page->rows()->model().indexOf(u"chat-row-old"_s), 0);
    EXPECT_FALSE(page->emptyView()->isVisible());
    // Below the row the list shows the page, as the margin beside the capped column does.
    const QImage shot = page->grab().toImage();
    QWidget* list = page->list();
    const QPoint under = list->mapTo(page, QPoint(list->width() / 2, list->height() - 20));
    // The colour at x = 2 stands for the margin, which holds only if the column starts further in.
    // Without this check a column filling the width would be compared with itself.
    ASSERT_GT(list->mapTo(page, QPoint()).x(), 4) << "a margin beside the column";
    // Both pixels are taken at the same height, 20 px above the list's lower end and below its
    // single row. A list with a background of its own would differ from the margin.
    EXPECT_EQ(shot.pixelColor(under).name(), shot.pixelColor(2, under.y()).name());
    // The call is started and not awaited; the wait after it runs the event loop until the change
    // has reached the page.
    async::detach(places.unarchive(archived), u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return page->emptyView()->isVisible(); }));
    // The row has to leave the model too; an empty view laid over a remaining row is not enough.
    EXPECT_EQ(page->rows()->model().size(), 0);
}

// The section tabs share the width of a narrow window; in the wide layout they take their own
// widths, centred. Each section page runs its own 30 fps cosmetic clock.
TEST(ChatSectionsTabs, ShareANarrowWidthAndSitCentredWhenWide) {
    testing::ControlsWindow window;
    auto* groups = new QWidget;
    auto* direct = new QWidget;
    auto* sections = new ChatSections(groups, direct, nullptr, window.home());
    window.add(sections);
    EXPECT_EQ(CosmeticClockScope::of(groups)->framesPerSecond(), 30);
    // Two clocks rather than a shared one, so each page's cosmetics can run apart from the
    // other's.
    EXPECT_NE(CosmeticClockScope::of(groups), CosmeticClockScope::of(direct));
    auto* chats = sections->findChild<QToolButton*>(u"chats-section-tab"_s);
    auto* messages = sections->findChild<QToolButton*>(u"dm-section-tab"_s);
    ASSERT_TRUE(chats && messages);
    // Each tab wears the unread badges' label: the text, and the count in a pill while there is one.
    auto* chatsLabel = chats->findChild<ChatsTabLabel*>();
    auto* messagesLabel = messages->findChild<MessagesTabLabel*>();
    ASSERT_TRUE(chatsLabel && messagesLabel);
    EXPECT_EQ(chatsLabel->text(), u"Chats"_s);
    EXPECT_EQ(messagesLabel->text(), u"Messages"_s);
    EXPECT_TRUE(chatsLabel->badge()->isHidden());
    EXPECT_TRUE(chats->text().isEmpty()) << "no second text beside the label";
    // One width on each side of the 600 that picks the expectations below.
    for (const int width : {500, 1100}) {
        SCOPED_TRACE(width);
        window.window()->resize(width, 700);
        QCoreApplication::processEvents();
        // A resize may reach the window late, so the geometry is read once the window reports the
        // new width.
        ASSERT_TRUE(testing::spinUntil([&] { return window.window()->width() == width; }));
        const int bar = chats->parentWidget()->width();
        const int left = chats->geometry().left();
        // `QRect::right()` is left + width - 1, which makes this gap one pixel wider than the true
        // one. The tolerance of 4 below takes that in, along with the rounding of an odd
        // remainder.
        const int right = bar - messages->geometry().right();
        if (width < 600) {
            // With a bar of 500 px the two tabs must take more than 375 together; in the wide
            // case, with 1100, they must stay under 550 and leave equal gaps.
            EXPECT_GT(chats->width() + messages->width(), bar * 3 / 4);
        } else {
            EXPECT_LT(chats->width() + messages->width(), bar / 2);
            EXPECT_LE(std::abs(left - right), 4);
        }
    }
}

// A repository kept in memory: `getCachedMessages` hands out `messages`, while the other reads
// answer empty and the writes do nothing. Its counters let a test tell whether opening the search
// page read anything again.
class MemoryMessages final : public MessagesRepository {
public:
    QCoro::Task<QList<Message>> getMessages(QString, int, std::optional<QDateTime>,
                                            std::optional<QDateTime>) override {
        // Counted although it returns nothing, so a needless request to the server still shows up
        // in the tests.
        ++serverReads;
        co_return QList<Message>{};
    }
    QCoro::Task<MessagePage> getCachedPage(QString, std::optional<QDateTime>, std::optional<QDateTime>,
                                           std::optional<int>) override {
        co_return MessagePage{};
    }
    QCoro::Task<QList<Message>> getCachedMessages(QString) override {
        ++cacheReads;
        const QList<Message> copy = messages;
        co_return copy;
    }
    QCoro::Task<QList<Message>> getCachedByIds(QString, QStringList) override { co_return QList<Message>{}; }
    QCoro::Task<std::optional<Message>> getMessageById(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString) override {
        co_return QMap<QString, qint64>{};
    }
    QCoro::Task<QMap<QString, qint64>> getCachedReadReceipts(QString) override {
        co_return QMap<QString, qint64>{};
    }
    QCoro::Task<void> cacheReadReceipt(QString, QString, qint64) override { co_return; }
    QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString) override { co_return std::nullopt; }
    QCoro::Task<void> setSyncedUpTo(QString, QDateTime) override { co_return; }
    // Says that the cache reaches back to the chat's first message, so there is no older history
    // to ask the server for.
    QCoro::Task<bool> hasFetchedBeginning(QString) override { co_return true; }
    QCoro::Task<void> setFetchedBeginning(QString) override { co_return; }
    QCoro::Task<void> clearChatCache(QString) override { co_return; }
    QCoro::Task<void> deleteMessageFromCache(QString, QString) override { co_return; }
    QCoro::Task<void> updateMessageInCache(Message) override { co_return; }
    QCoro::Task<QList<ReactionChange>> syncReactions(QString) override { co_return QList<ReactionChange>{}; }
    std::unique_ptr<MessageStream> messageStream() override { return std::make_unique<MessageStream>(); }
    std::unique_ptr<MessageStatusStream> messageStatusStream() override {
        return std::make_unique<MessageStatusStream>();
    }

    QList<Message> messages;  // newest first
    // Moved by `getCachedMessages`, as `serverReads` is by `getMessages`; the other methods leave
    // both counters alone.
    int cacheReads = 0;
    int serverReads = 0;
};

// Holds what a search page needs: a fake clock, the repository, a window and the outcome of the
// opened page. A test opens the page with `open`, filters with `type`, and then reads `closed_`
// and `result_`. The cubit belongs to the test and must live while the page uses it, unless its
// loss is what is tested.
class ChatSearchPageTest : public ::testing::Test {
protected:
    ChatSearchPageTest() {
        // The remembered searches outlive any one cubit, so they are cleared before and after each
        // test. Otherwise a query left by one test would fill the field in the next.
        ChatSearchStateCache::clearAll();
        // Newest first, as the repository promises. "dragon" is in m3 and m1 whatever the case,
        // giving 2 results; "wakes" is in m3 alone, giving 1.
        for (const auto& [id, text] : QList<QPair<QString, QString>>{{u"m3"_s, u"The DRAGON wakes"_s},
                                                                     {u"m2"_s, u"no match here"_s},
                                                                     {u"m1"_s, u"a dragon sleeps"_s}}) {
            Message m;
            m.messageId = id;
            m.chatId = u"c"_s;
            m.content = text;
            m.createdAt = clock_.now();
            repo_.messages.append(m);
        }
    }
    ~ChatSearchPageTest() override { ChatSearchStateCache::clearAll(); }

    // Opens the page and returns once it is on top, while the task that ends with the page goes on
    // in the background. When the page closes, that task stores the picked message, or nullopt,
    // and then sets `closed_`, so a test that sees `closed_` can read the result. Gives null if
    // the top content is no search page.
    ChatSearchScreen* open(ChatSearchCubit& holder) {
        // A fresh holder for each opening, shared with the coroutine. The outcome of an earlier
        // page cannot show up as that of a later one.
        auto pending = std::make_shared<std::optional<Message>>();
        // The lambda captures nothing and gets all it needs as parameters. Parameters are moved
        // into the coroutine's frame, whereas captures would be gone with the temporary lambda
        // after this statement.
        async::detach(
            [](QCoro::Task<std::optional<Message>> task, std::shared_ptr<std::optional<Message>> out,
               bool* done) -> QCoro::Task<> {
                *out = co_await std::move(task);
                *done = true;
            }(openChatSearch(window_.home(), u"Skyship"_s, &holder, &clock_), pending, &closed_),
            u"test"_s);
        result_ = pending;
        EXPECT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
        return qobject_cast<ChatSearchScreen*>(window_.topContent());
    }
    // Searches through the cubit, not through the field. The filter waits for a pause in typing on
    // the fake clock, so nothing would happen until the clock is moved, here 1 ms past that pause.
    void type(ChatSearchCubit& holder, const QString& query) {
        holder.search(query);
        clock_.advance(ChatSearchCubit::kFilterPauseMs + 1);
        testing::spinUntil([&] { return holder.state().status == ChatSearchStatus::ready; });
    }
    QString countText(ChatSearchScreen* page) {
        return page->findChild<QLabel*>(u"chat-search-count"_s)->text();
    }

    async::FakeClock clock_;
    MemoryMessages repo_;
    testing::ControlsWindow window_;
    // Empty both while the page is open and after it closed without a pick; `closed_` tells the
    // two apart. Set `closed_` back to false before opening a second page in one test, or the wait
    // for it ends at once.
    std::shared_ptr<std::optional<Message>> result_;
    bool closed_ = false;
};

TEST_F(ChatSearchPageTest, ReopeningKeepsTheQueryAndResultsWithoutLoading) {
    {
        ChatSearchCubit holder(u"c"_s, repo_, clock_);
        ChatSearchScreen* page = open(holder);
        ASSERT_NE(page, nullptr);
        // The messages are loaded before a query is typed, so the counts below are of the whole
        // chat. Until there is a query the page shows its empty view.
        ASSERT_TRUE(testing::spinUntil([&] { return holder.state().hasLoadedAllMessages; }));
        EXPECT_EQ(page->shownView(), u"empty"_s);
        type(holder, u"dragon"_s);
        EXPECT_EQ(page->shownView(), u"results"_s);
        EXPECT_EQ(countText(page), u"2 results"_s);
        EXPECT_EQ(page->results()->model()->size(), 2);
        type(holder, u"wakes"_s);
        EXPECT_EQ(countText(page), u"1 result"_s);
        window_.navigator()->pop();
        ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
        // The first cubit is closed and, with the end of the block, destroyed. Whatever the second
        // one knows must come from the remembered state, not from a shared object.
        holder.close();
    }
    // Taken after the first visit, which has to load. The second visit must leave the sum at
    // exactly this value.
    const int reads = repo_.cacheReads + repo_.serverReads;
    closed_ = false;
    ChatSearchCubit again(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(again);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->field()->text(), u"wakes"_s);
    EXPECT_EQ(page->shownView(), u"results"_s);
    EXPECT_EQ(repo_.cacheReads + repo_.serverReads, reads) << "nothing is loaded again";
}

// Below the results the page shows through, the colour of the margin beside the capped column.
TEST_F(ChatSearchPageTest, TheResultsStandOnThePage) {
    // Wide enough for the results' column to reach its cap and leave a margin to compare with.
    window_.window()->resize(1300, 800);
    ChatSearchCubit holder(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(holder);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return holder.state().hasLoadedAllMessages; }));
    type(holder, u"dragon"_s);
    ASSERT_EQ(page->shownView(), u"results"_s);
    QApplication::processEvents();
    const QImage shot = page->grab().toImage();
    QWidget* list = page->results();
    const QPoint under = list->mapTo(page, QPoint(list->width() / 2, list->height() - 20));
    ASSERT_GT(list->mapTo(page, QPoint()).x(), 4) << "a margin beside the column";
    EXPECT_EQ(shot.pixelColor(under).name(), shot.pixelColor(2, under.y()).name());
    // The page works on the cubit declared in this test, so it is left, and its task finished,
    // before the cubit goes out of scope.
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
}

// The message search's field: 56 high with the 8 below it, a box with corners for 12 (not the lists'
// pill) and no border line.
TEST_F(ChatSearchPageTest, TheFieldIsABoxOfTwelve) {
    ChatSearchCubit holder(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(holder);
    ASSERT_NE(page, nullptr);
    auto* field = page->findChild<SearchField*>(u"chat-search-field"_s);
    ASSERT_NE(field, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(field->height(), 56);
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With no render flags neither the window background nor child widgets are drawn, leaving what
    // the field paints itself. The point probed is 4 px into the box both ways: 11.3 px from the
    // centre of a corner of 12, so inside it, but 25.5 px from that of a corner of 22, so outside.
    field->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // 4 px into the box's corner: inside a corner of 12, outside the pill's 22.
    EXPECT_GT(qAlpha(image.pixel(16 + 4, 4)), 0);
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
}

TEST_F(ChatSearchPageTest, OpenedFromAChatThePageWearsThatChatsTheme) {
    // The scope is on the home widget before the page is opened, as it is when a search starts
    // from a themed chat.
    new ChatThemeScope(window_.home(), u"c"_s, nullptr);
    ChatSearchCubit holder(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(holder);
    ASSERT_NE(page, nullptr);
    const ChatThemeScope* marker = ChatThemeScope::markerOf(page);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent(), page) << "the page carries a scope of its own, not the chat's";
    EXPECT_EQ(marker->chatId(), u"c"_s);
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
}

TEST_F(ChatSearchPageTest, ATapClosesOnlyAPageStillShown) {
    ChatSearchCubit holder(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(holder);
    ASSERT_TRUE(testing::spinUntil([&] { return holder.state().hasLoadedAllMessages; }));
    type(holder, u"dragon"_s);
    page->resultTapped(u"m1"_s);
    // 90 of the 100 ms have passed on the fake clock, so the page must still be there.
    clock_.advance(ChatSearchScreen::kCloseDelayMs - 10);
    // The condition is never met, so this just runs the event loop for 20 ms of real time. A close
    // that came too early gets the chance to show itself before the check.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(closed_) << "not before 100 ms";
    // Brings the total to 110 ms, past the delay.
    clock_.advance(20);
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
    ASSERT_TRUE(result_->has_value());
    EXPECT_EQ((*result_)->messageId, u"m1"_s);

    closed_ = false;
    page = open(holder);
    page->resultTapped(u"m3"_s);
    window_.navigator()->pop();  // left before the delay ran out
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
    // Leaving by hand counts as no choice, even though a result was tapped: m3 must not be
    // delivered.
    EXPECT_FALSE(result_->has_value());
    // Lets the tapped result's delay run out after its page has gone. A close that did not check
    // for its own page would now pop whatever lies beneath.
    clock_.advance(ChatSearchScreen::kCloseDelayMs * 2);
    EXPECT_EQ(window_.navigator()->depth(), 1) << "the late tap closes nothing else";
}

TEST_F(ChatSearchPageTest, ThePageLeavesWhenTheChatScreenTakesItsHolderAway) {
    // Held by pointer so that the test can destroy the cubit while the page is still open.
    auto holder = std::make_unique<ChatSearchCubit>(u"c"_s, repo_, clock_);
    ChatSearchScreen* page = open(*holder);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return holder->state().hasLoadedAllMessages; }));
    type(*holder, u"dragon"_s);
    page->resultTapped(u"m1"_s);  // its short delay still runs when the chat pane closes
    // From here the page has no cubit to read. It must close by itself and end its task with
    // nullopt, although m1 was tapped and its delay has not run out.
    holder.reset();
    ASSERT_TRUE(testing::spinUntil([&] { return closed_; }));
    EXPECT_FALSE(result_->has_value());
    // The delay of the tap ends only now, after both the cubit and the page are gone, and must not
    // pop the remaining page.
    clock_.advance(ChatSearchScreen::kCloseDelayMs * 2);
    EXPECT_EQ(window_.navigator()->depth(), 1);
}

}  // namespace
}  // namespace zt
