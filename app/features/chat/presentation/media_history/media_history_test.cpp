// The media history: which items each tab lists and their keys (two pictures and a PDF), the size
// texts, paging (a sticker-only page loads the next at once, a refresh while loading does nothing,
// further pages append only new messages, a page repeating its cursor ends the paging), the links
// tab asking for one preview per message, show in chat only where allowed, and the settings card's
// count ("60+", 5). Then the screen over the stand-in in a window: every tab pages to its end and a
// video opens full screen; and a look at 500 and 1300 px written for the eye.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QTest>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/presentation/media_history/media_history_row.h"
#include "features/chat/presentation/media_history/media_history_rows.h"
#include "features/chat/presentation/media_history/media_history_screen.h"
#include "features/chat/video/video_full_screen.h"
#include "features/chat/video/video_playback.h"
#include "features/chat/voice/voice_message_bubble.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::await;
using testing::spinUntil;

// The address follows from the id, the file name falls back to it, and only a video gets a
// thumbnail. The size is fixed at 2048 bytes.
Attachment attachment(const QString& id, AttachmentType type, const QString& name = {}) {
    Attachment a;
    a.id = id;
    a.type = type;
    a.url = u"https://cdn.example/"_s + id;
    a.fileName = name.isEmpty() ? id : name;
    a.fileSize = 2048;
    if (type == AttachmentType::video) {
        a.thumbnailUrl = u"https://cdn.example/"_s + id + u".jpg"_s;
    }
    return a;
}

// Chat, sender and time are the same for each message, so a test varies only the id, the
// attachments and the text. The paging tests pass no attachments, because they count messages and
// not items.
MessageModel message(const QString& id, QList<Attachment> attachments, QString content = {}) {
    MessageModel m;
    m.messageId = id;
    m.chatId = u"c1"_s;
    m.userId = u"u1"_s;
    m.username = u"mira"_s;
    m.content = std::move(content);
    m.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    m.attachments = std::move(attachments);
    return m;
}

// A loader answering from a script of pages per kind; records what it was asked.
struct ScriptedLoader {
    std::map<MediaHistoryKind, QList<MediaHistoryPage>> pages;
    QList<std::pair<MediaHistoryKind, std::optional<qint64>>> asked;
    // Points at an optional owned by the test, which can therefore start and stop holding answers
    // after the loader was handed over. While the pointer is null or the optional empty, the
    // loader answers at once.
    std::optional<async::Completer<void>>* hold = nullptr;

    // The function keeps a pointer to this script, so the script has to outlive the tab that loads
    // through it. It is also a coroutine that reads its capture after the wait, so the function
    // object itself must live until a held load is done.
    MediaHistoryTabState::Loader loader() {
        return [this](MediaHistoryKind kind, std::optional<qint64> before,
                      int) -> QCoro::Task<MediaHistoryPage> {
            // Recorded before the wait, so a load that is still held already counts as asked.
            asked.append({kind, before});
            if (hold && *hold) {
                // The result is kept in a local, because the test empties the optional right after
                // completing it, while this coroutine may still have to resume.
                async::SharedResult<void> wait = (*hold)->result();
                co_await wait;
            }
            QList<MediaHistoryPage>& list = pages[kind];
            if (list.isEmpty()) {
                co_return MediaHistoryPage{};
            }
            // Earlier pages are used up one by one, and the last one stays to answer further asks.
            // With pages A and B, three asks give A, B, B. A kind without a script answers an
            // empty page with no cursor, which ends its paging.
            co_return list.size() == 1 ? list.front() : list.takeFirst();
        };
    }
};

// Both tabs are served the same whole message, so the split has to come from the tab's own filter
// by attachment type. The sticker belongs to neither and must not show up in the keys.
TEST(MediaHistoryItemsTest, TwoPicturesAndAPdfGiveTwoTilesAndOneFileRow) {
    ScriptedLoader script;
    const MessageModel m = message(
        u"m1"_s, {attachment(u"a1"_s, AttachmentType::image), attachment(u"a2"_s, AttachmentType::image),
                  attachment(u"a3"_s, AttachmentType::file, u"map.pdf"_s),
                  attachment(u"a4"_s, AttachmentType::sticker)});
    script.pages[MediaHistoryKind::media] = {MediaHistoryPage{{m}, std::nullopt}};
    script.pages[MediaHistoryKind::files] = {MediaHistoryPage{{m}, std::nullopt}};
    MediaHistoryTabState media(MediaHistoryKind::media, script.loader());
    MediaHistoryTabState files(MediaHistoryKind::files, script.loader());
    await(media.load(true));
    await(files.load(true));
    QStringList keys;
    for (const MediaHistoryItem& i : media.items()) {
        keys << i.key;
    }
    EXPECT_EQ(keys, (QStringList{u"media-m1-a1"_s, u"media-m1-a2"_s}));
    ASSERT_EQ(files.items().size(), 1);
    EXPECT_EQ(files.items().front().key, u"file-m1-a3"_s);
}

// A voice message's row plays in its own bubble, which keeps clear of the show-in-chat button on a
// narrow list and is never wider than a bubble in the chat.
TEST(MediaHistoryItemsTest, AVoiceRowsBubbleFitsBesideTheShowInChatButton) {
    const std::shared_ptr<PaintedRowDelegate> kind = makeMediaFileKind(u"Show in chat"_s);
    const MessageModel m = message(u"m1"_s, {attachment(u"a1"_s, AttachmentType::audio)});
    MediaHistoryItem item;
    item.key = u"file-m1-a1"_s;
    item.message = m;
    item.attachment = m.attachments.front();
    testing::ControlsWindow window;
    const ZtTokens tokens = zt(window.home());
    // With the button, the bubble gets what the row leaves after 16 and 60 px, up to its own
    // maximum: 300 - 16 - 60 = 224. Without the button the same 300 px have room for the full
    // maximum, and at 1000 px the button no longer matters.
    const struct {
        int width;
        bool showInChat;
        double bubble;
    } cases[] = {{300, true, 300 - 16 - 60},
                 {300, false, VoiceMessageBubble::kMaxWidth},
                 {1000, true, VoiceMessageBubble::kMaxWidth}};
    for (const auto& c : cases) {
        auto data = std::make_shared<MediaFileRow>();
        data->item = item;
        data->showInChat = c.showInChat;
        const PaintedRow row{item.key, kMediaFileKind, data};
        const std::shared_ptr<PaintedRowLayout> layout =
            kind->layout(row, RowLayoutContext{c.width, &tokens, 1});
        // The kind number answered here is the one createEmbed is given below. The bubble is
        // created empty and gets its content and place only from bindEmbed.
        ASSERT_EQ(kind->embedKind(row), 1);
        std::unique_ptr<QWidget> bubble(kind->createEmbed(1, window.home()));
        const QRectF at = kind->bindEmbed(bubble.get(), row, *layout, layout->height);
        EXPECT_EQ(at.width(), c.bubble) << c.width;
        if (c.showInChat) {
            // The 60 px kept free are 52 for the button and 8 for the gap, so at 300 px the bubble
            // has to end at 240 or before.
            EXPECT_LE(at.right(), c.width - 52 - 8) << "clear of the button at " << c.width;
        }
        // The name carries the message id and the attachment id, which shows that the bubble was
        // bound to this row's voice message.
        EXPECT_EQ(bubble->objectName(), u"voice-bubble-media-history/m1/a1"_s);
    }
}

// A link's title, and a file's size and byline, take a second line when they do not fit on one
// (cut with an ellipsis after that), and the row grows by that line.
TEST(MediaHistoryItemsTest, ALongLinkTitleOrFileLineTakesASecondLine) {
    testing::ControlsWindow window;
    const ZtTokens tokens = zt(window.home());
    // The sentence has 61 characters, 366 after repeating. That is far more than two lines at 400
    // px, so the heights below also show that the text is cut after the second line and does not
    // keep growing.
    const QString longText =
        QString(u"A long evening on the harbour wall with the lights coming on "_s).repeated(6);
    const std::shared_ptr<PaintedRowDelegate> links = makeMediaLinkKind(u"Show in chat"_s);
    const std::shared_ptr<PaintedRowDelegate> files = makeMediaFileKind(u"Show in chat"_s);
    const MessageModel m = message(u"m1"_s, {attachment(u"a1"_s, AttachmentType::file)});
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer ? "long" : "short");
        auto link = std::make_shared<MediaLinkRow>();
        link->item.key = u"link-m1-0"_s;
        link->item.message = m;
        link->item.link = QUrl(u"https://example.org/a"_s);
        link->title = longer ? longText : u"example.org"_s;
        link->byline = u"mira · Jan 1, 2027"_s;
        const PaintedRow linkRow{link->item.key, kMediaLinkKind, link};
        const double linkHeight = links->layout(linkRow, RowLayoutContext{400, &tokens, 1})->height;
        // One more line adds 20 px: 76 becomes 96 here, and 72 becomes 92 for the file row below.
        EXPECT_EQ(linkHeight, longer ? 96 : 76);

        auto file = std::make_shared<MediaFileRow>();
        file->item.key = u"file-m1-a1"_s;
        file->item.message = m;
        file->item.attachment = m.attachments.front();
        // For a file the long text goes into the byline, which shares its line with the size,
        // while the link row above grows by its title.
        file->byline = longer ? longText : u"mira · Jan 1, 2027"_s;
        const PaintedRow fileRow{file->item.key, kMediaFileKind, file};
        const double fileHeight = files->layout(fileRow, RowLayoutContext{400, &tokens, 1})->height;
        EXPECT_EQ(fileHeight, longer ? 92 : 72);
    }
}

// The cases sit on both sides of each unit's border. 1048575 is still below a megabyte, and
// 1023.999 KB rounds up to "1024.0 KB" with one decimal.
TEST(MediaHistoryItemsTest, SizeTexts) {
    const std::pair<qint64, const char*> cases[] = {{0, ""},
                                                    {-5, ""},
                                                    {1, "1 B"},
                                                    {1023, "1023 B"},
                                                    {1024, "1.0 KB"},
                                                    {1048575, "1024.0 KB"},
                                                    {1048576, "1.0 MB"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(mediaHistorySizeText(bytes), QString::fromLatin1(text)) << bytes;
    }
    EXPECT_EQ(mediaHistoryHost(QUrl(u"https://www.example.com/a"_s)), u"example.com"_s);
}

TEST(MediaHistoryPagingTest, FreshReplacesFurtherAppendsOnlyNewAndLoadsDoNotOverlap) {
    ScriptedLoader script;
    std::optional<async::Completer<void>> hold;
    script.hold = &hold;
    // The first page repeats m2 within itself and the second brings m2 once more, so both kinds of
    // repeat are covered. The third page answers the fresh load at the end.
    script.pages[MediaHistoryKind::media] = {
        MediaHistoryPage{{message(u"m3"_s, {}), message(u"m2"_s, {}), message(u"m2"_s, {})}, 2},
        MediaHistoryPage{{message(u"m2"_s, {}), message(u"m1"_s, {})}, std::nullopt},
        MediaHistoryPage{{message(u"m9"_s, {})}, std::nullopt}};
    MediaHistoryTabState tab(MediaHistoryKind::media, script.loader());
    await(tab.load(true));
    // Three messages came, but the second m2 was dropped: m3 and m2 are left.
    EXPECT_EQ(tab.messages().size(), 2);
    EXPECT_EQ(tab.cursor(), 2);
    // Armed only now, so the first load above ran through and the next one stops inside the
    // loader.
    hold.emplace();
    // Started without waiting for it, since it cannot end before the hold is completed; awaiting
    // it here would never return. It runs up to the loader's wait at once, so loading() is already
    // true on the next line.
    async::detach(tab.load(false), u"t"_s);
    EXPECT_TRUE(tab.loading());
    await(tab.load(true));  // dropped: a load runs
    // The dropped load returned before it reached the loader: the two asks are the first load and
    // the held one.
    EXPECT_EQ(script.asked.size(), 2);
    // Completing lets the held load go on, and emptying the optional keeps the later fresh load
    // from being held.
    hold->complete();
    hold.reset();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    // m2 was held already, so the second page added only m1: m3, m2, m1.
    EXPECT_EQ(tab.messages().size(), 3);
    // The further page was asked with the cursor that the first page named.
    EXPECT_EQ(script.asked[1].second, 2);
    EXPECT_FALSE(tab.cursor());
    // The cursor is gone by now, which stops wantsMore() but not a fresh load: that one asks from
    // the newest without a cursor. Its page replaces all three messages with m9.
    await(tab.load(true));
    ASSERT_EQ(tab.messages().size(), 1);
    EXPECT_EQ(tab.messages().front().messageId, u"m9"_s);
}

// The first load leaves m1 and cursor 7. The second asks with 7 and gets m1 and 7 again: nothing
// new and the same cursor, so the cursor is cleared. Both conditions are needed, since a page that
// brings new messages does not end the paging, whatever cursor it names.
TEST(MediaHistoryPagingTest, APageRepeatingItsCursorEndsThePaging) {
    ScriptedLoader script;
    script.pages[MediaHistoryKind::links] = {MediaHistoryPage{{message(u"m1"_s, {})}, 7},
                                             MediaHistoryPage{{message(u"m1"_s, {})}, 7}};
    MediaHistoryTabState tab(MediaHistoryKind::links, script.loader());
    await(tab.load(true));
    EXPECT_TRUE(tab.wantsMore(0));
    await(tab.load(false));
    EXPECT_FALSE(tab.cursor());
    EXPECT_FALSE(tab.wantsMore(0));
    EXPECT_EQ(script.asked.size(), 2);
}

// The second page throws after the first one left m1 and cursor 1. A failed load does not touch
// the cursor, so wantsMore(0) is false at the end because of the failed flag alone.
TEST(MediaHistoryPagingTest, AFailedPageKeepsWhatWasLoaded) {
    int calls = 0;
    MediaHistoryTabState tab(
        MediaHistoryKind::media,
        [&](MediaHistoryKind, std::optional<qint64>, int) -> QCoro::Task<MediaHistoryPage> {
            if (++calls == 2) {
                throw std::runtime_error("Media page failed: 500");
            }
            co_return MediaHistoryPage{{message(u"m1"_s, {})}, 1};
        });
    await(tab.load(true));
    await(tab.load(false));
    EXPECT_TRUE(tab.failed());
    EXPECT_EQ(tab.messages().size(), 1);
    EXPECT_FALSE(tab.wantsMore(0));
}

// Runs the real screen in a window over scripted pages, without a service. The scripts are set
// before show(), because the media tab starts to load as soon as it is visible.
class MediaHistoryScreenTest : public ::testing::Test {
protected:
    testing::ControlsWindow window;
    ScriptedLoader script;
    // No preview service, launcher or clock is given: the tests on this fixture depend only on the
    // pages.
    MediaHistorySources sources() {
        MediaHistorySources s;
        // The loader is a temporary that ends with the return statement. This works because the
        // script has no hold here, so the coroutine runs to its end within the call and does not
        // need its capture later.
        s.load = [this](QString, MediaHistoryKind kind, std::optional<qint64> before, int limit) {
            return script.loader()(kind, before, limit);
        };
        return s;
    }
    MediaHistoryScreen* show(bool canShowInChat) {
        auto* screen = new MediaHistoryScreen(u"c1"_s, canShowInChat, sources(), window.home());
        window.add(screen);
        QApplication::processEvents();
        return screen;
    }
};

// The first page holds only a sticker, so the tab has no item to list and nothing to scroll. The
// next page has to follow without the reader doing anything. Its cursor is 0, which still counts
// as a cursor: only an absent one ends the paging.
TEST_F(MediaHistoryScreenTest, AStickerOnlyPageLoadsTheNextAtOnce) {
    script.pages[MediaHistoryKind::media] = {
        MediaHistoryPage{{message(u"m2"_s, {attachment(u"s1"_s, AttachmentType::sticker)})}, 0},
        MediaHistoryPage{{message(u"m1"_s, {attachment(u"p1"_s, AttachmentType::image)})}, std::nullopt}};
    MediaHistoryScreen* screen = show(true);
    MediaHistoryTabView* tab = screen->tab(MediaHistoryKind::media);
    // Waits for the end of the load as well as for the item, so that the count of asks below is
    // final.
    ASSERT_TRUE(spinUntil([&] { return tab->items().size() == 1 && !tab->state().loading(); }));
    EXPECT_EQ(script.asked.size(), 2);
    EXPECT_EQ(tab->centreShown(), QString());
    // Links and files load only when their tab is first shown.
    EXPECT_EQ(script.asked.count({MediaHistoryKind::links, std::nullopt}), 0);
    screen->showTab(MediaHistoryKind::links);
    // Links have no script, so the loader answers an empty page and the tab has to say that there
    // is nothing yet.
    ASSERT_TRUE(spinUntil([&] { return screen->tab(MediaHistoryKind::links)->centreShown() == u"empty"_s; }));
}

TEST_F(MediaHistoryScreenTest, ShowInChatOnlyWhereAllowed) {
    const MessageModel m = message(u"m1"_s, {attachment(u"f1"_s, AttachmentType::file, u"notes.txt"_s)},
                                   u"see https://a.example/x"_s);
    for (const bool allowed : {true, false}) {
        script.pages[MediaHistoryKind::files] = {MediaHistoryPage{{m}, std::nullopt}};
        MediaHistoryScreen* screen = show(allowed);
        std::optional<Message> picked;
        // The connection has no context object and writes to a local of this round, so it must not
        // outlive the round; deleting the screen at the end cuts it.
        QObject::connect(screen, &MediaHistoryScreen::pickedForChat, [&](const Message& p) { picked = p; });
        screen->showTab(MediaHistoryKind::files);
        MediaHistoryTabView* tab = screen->tab(MediaHistoryKind::files);
        ASSERT_TRUE(spinUntil([&] { return tab->items().size() == 1; }));
        const PaintedRow& row = tab->model()->at(0);
        EXPECT_EQ(dataAs<MediaFileRow>(row).showInChat, allowed);
        // Called directly, past the row's button: the screen itself has to refuse when showing in
        // chat is not allowed, not just leave the button out.
        screen->showInChat(m);
        EXPECT_EQ(picked.has_value(), allowed);
        delete screen;
    }
}

// The row asks once for each kind and counts the items of those first pages. A page that names a
// further cursor means that there are more, which becomes the "+": 60 pictures with cursor 59 read
// "60+". Three media items and two links give 5, because the count is of items and not of
// messages.
TEST(MediaHistoryRowTest, CountsItemsAndMarksMore) {
    struct Case {
        const char* name;
        QList<MediaHistoryPage> media, links, files;
        QString shown;
        int previews;
    };
    QList<MessageModel> sixty;
    for (int i = 0; i < 60; ++i) {
        sixty.append(message(u"p%1"_s.arg(i), {attachment(u"a%1"_s.arg(i), AttachmentType::image)}));
    }
    const MessageModel three = message(
        u"m1"_s, {attachment(u"a"_s, AttachmentType::image), attachment(u"b"_s, AttachmentType::video),
                  attachment(u"c"_s, AttachmentType::gif)});
    const MessageModel twoLinks = message(u"m2"_s, {}, u"https://a.example and https://b.example"_s);
    // The last number is how many previews the row shows: four at most out of the 60 pictures, and
    // three in the second case, where the two links add to the count but not to the previews.
    const Case cases[] = {
        {"60 pictures and more", {MediaHistoryPage{sixty, 59}}, {}, {}, u"60+"_s, 4},
        {"3 pictures and 2 links",
         {MediaHistoryPage{{three}, std::nullopt}},
         {MediaHistoryPage{{twoLinks}, std::nullopt}},
         {},
         u"5"_s,
         3},
        {"empty", {}, {}, {}, QString(), 0},
    };
    for (const Case& c : cases) {
        testing::ControlsWindow window;
        ScriptedLoader script;
        script.pages[MediaHistoryKind::media] = c.media;
        script.pages[MediaHistoryKind::links] = c.links;
        script.pages[MediaHistoryKind::files] = c.files;
        MediaHistorySources s;
        s.load = [&script](QString, MediaHistoryKind kind, std::optional<qint64> before, int limit) {
            return script.loader()(kind, before, limit);
        };
        auto* row = new MediaHistoryRow(u"c1"_s, s, {}, window.home());
        window.add(row);
        ASSERT_TRUE(spinUntil([&] { return row->loaded(); })) << c.name;
        // A count that is absent or 0 gives no text at all, which is what the empty case expects.
        const QString shown = row->count() && *row->count() >= 1
                                  ? QString::number(*row->count()) + (row->more() ? u"+"_s : QString())
                                  : QString();
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(row->previews().size(), c.previews) << c.name;
        // One ask for each of the three kinds: the row does not page on, even when a cursor says
        // that more is there.
        EXPECT_EQ(script.asked.size(), 3) << c.name;
    }
    EXPECT_EQ(MediaHistoryRow::thumbSide(100), 40);
    EXPECT_EQ(MediaHistoryRow::thumbSide(800), 96);
}

// The screen over the stand-in, in a window: pages of 30 to the end of every tab, one preview per
// message of the links tab, and a video opened full screen.
class MediaHistoryStandInTest : public ::testing::Test {
protected:
    // The service starts first, because the preview service and the attachment addresses below are
    // built from its url().
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        previews_ = std::make_unique<LinkPreviewService>(*http_, stub_.url(fake::base::chat).toString());
        auto& h = stub_.state<fake::MediaState>().chats[u"c1"_s];
        // Runs from 100 down to 1 so that the lists are newest first: the time grows with the
        // number, and m100 leads each tab. Each message has two links, which makes 200 link rows.
        for (int i = 100; i > 0; --i) {
            QJsonObject m{
                {"message_id"_L1, u"m%1"_s.arg(i)},
                {"chat_id"_L1, u"c1"_s},
                {"user_id"_L1, u"u1"_s},
                {"username"_L1, u"mira"_s},
                {"message_type"_L1, u"ooc"_s},
                {"created_at"_L1, 1'700'000'000 + i},
                {"content"_L1, u"two links https://a.example/%1 and https://b.example/%1"_s.arg(i)}};
            // Even numbers are videos, so m100, the first item of the media tab, is the one that
            // can be opened full screen.
            const bool video = i % 2 == 0;
            m.insert("attachments"_L1,
                     QJsonArray{QJsonObject{
                         {"id"_L1, u"a%1"_s.arg(i)},
                         {"url"_L1, video ? stub_.url(u"/files/video/clip.mp4"_s).toString()
                                          : stub_.url(u"/files/seed/picture_dusk.png"_s).toString()},
                         {"file_type"_L1, video ? u"video"_s : u"image"_s},
                         {"file_name"_L1, u"item%1"_s.arg(i)},
                         {"thumbnail_url"_L1, stub_.url(u"/files/seed/picture_dusk.png"_s).toString()}}});
            h.media.append(m);
            h.links.append(m);
            // Every tenth message gives a file, ten in all. The object is copied and its
            // attachments replaced, so the entries already put into media and links keep their
            // picture or video.
            if (i % 10 == 0) {
                QJsonObject f = m;
                f.insert("attachments"_L1,
                         QJsonArray{QJsonObject{{"id"_L1, u"f%1"_s.arg(i)},
                                                {"url"_L1, u"https://files.example/f.pdf"_s},
                                                {"file_type"_L1, u"file"_s},
                                                {"file_name"_L1, u"f%1.pdf"_s.arg(i)},
                                                {"file_size"_L1, 1024}}});
                h.files.append(f);
            }
        }
    }
    MediaHistorySources sources() {
        MediaHistorySources s;
        const QString base = stub_.url(fake::base::chat).toString();
        // The address is captured by value, as the function is called long after this method has
        // returned and its local is gone.
        s.load = [this, base](QString chatId, MediaHistoryKind kind, std::optional<qint64> before,
                              int limit) {
            return loadMediaPage(*http_, base, std::move(chatId), kind, before, limit);
        };
        s.previews = previews_.get();
        return s;
    }
    // Scrolls the tab's list to its end until its pages end.
    void pageToTheEnd(MediaHistoryTabView* tab) {
        // The offset is set again on each turn, because each page that arrives moves the end
        // further down. The check of loaded() matters: before the first load there is no cursor
        // either, and the wait would end at once. A failed assertion leaves only this helper, and
        // the test then goes on to its item count.
        ASSERT_TRUE(spinUntil(
            [&] {
                tab->list()->setOffset(tab->list()->maxOffset());
                return tab->state().loaded() && !tab->state().cursor() && !tab->state().loading();
            },
            15000));
    }

    // The order of these members matters. The preview service is built on the HTTP service, and
    // that one on the token source; members are destroyed in reverse, so each goes before what it
    // was built on.
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<LinkPreviewService> previews_;
};

TEST_F(MediaHistoryStandInTest, EveryTabPagesToItsEndAndAVideoOpensFullScreen) {
    testing::ControlsWindow window;
    window.window()->resize(500, 800);
    // The outer optional tells whether the history has closed, the inner one whether a message was
    // picked. Closing without a pick would set only the outer one.
    std::optional<std::optional<Message>> result;
    // The lambda is a temporary, gone while its coroutine still waits for the history to close. It
    // therefore captures nothing and gets all it needs as parameters, which live with the
    // coroutine; the result is a reference to a local that outlasts the wait.
    async::detach(
        [](QWidget* at, MediaHistorySources s, std::optional<std::optional<Message>>& out) -> QCoro::Task<> {
            out = co_await openMediaHistory(at, u"c1"_s, true, s);
        }(window.home(), sources(), result),
        u"t"_s);
    MediaHistoryScreen* screen = nullptr;
    // The screen is made inside openMediaHistory, so the test has to find it in the window once it
    // has been pushed.
    ASSERT_TRUE(
        spinUntil([&] { return (screen = window.window()->findChild<MediaHistoryScreen*>()) != nullptr; }));
    struct Expect {
        MediaHistoryKind kind;
        int items;
    };
    // 100 messages with one picture or video each, two links in each text, and a file in every
    // tenth message.
    for (const Expect e : {Expect{MediaHistoryKind::media, 100}, Expect{MediaHistoryKind::links, 200},
                           Expect{MediaHistoryKind::files, 10}}) {
        screen->showTab(e.kind);
        pageToTheEnd(screen->tab(e.kind));
        EXPECT_EQ(screen->tab(e.kind)->items().size(), e.items) << mediaHistoryKindName(e.kind).toStdString();
    }
    // One preview lookup per message, not per link.
    EXPECT_EQ(screen->tab(MediaHistoryKind::links)->previewLookups(), 100);
    // Pages of 30: 100 messages take four asks per tab.
    int mediaAsks = 0;
    // The full hundred comes as 30 + 30 + 30 + 10. The kind in the query is checked along with the
    // path, so that asks for other kinds are not counted.
    for (const auto& r : stub_.log().requests()) {
        mediaAsks += r.path.endsWith(u"/media"_s) && r.query.toString().contains(u"kind=media"_s) ? 1 : 0;
    }
    EXPECT_EQ(mediaAsks, 4);

    const MediaHistoryItem video = screen->tab(MediaHistoryKind::media)->items().front();
    ASSERT_EQ(video.attachment->type, AttachmentType::video);
    screen->showTab(MediaHistoryKind::media);
    // Not awaited, since the test has to go on and look at the player while the video is open.
    async::detach(screen->tab(MediaHistoryKind::media)->open(video), u"t"_s);
    VideoFullScreen* full = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (full = window.window()->findChild<VideoFullScreen*>()) != nullptr; }));
    // Waits until the position has moved past 300, so the video must really be playing and not
    // just have its view on the screen.
    ASSERT_TRUE(spinUntil([&] { return VideoPlayback::instance().position().count() > 300; }, 10000));
    EXPECT_TRUE(VideoPlayback::instance().isCurrent(u"media-history/m100/a100"_s));
    window.window()->grab().save(QDir::temp().filePath(u"zt_media_history_full_screen.png"_s));
    // The playback is one instance shared by the whole process, so it is stopped here and not left
    // running for what follows.
    await(VideoPlayback::instance().stop());
    const int depth = window.navigator()->depth();
    window.navigator()->pop();
    // One step back closes only the video. The history has to be still open below it for the next
    // part.
    EXPECT_EQ(window.navigator()->depth(), depth - 1);
    // Show in chat closes the history with the message.
    screen->showInChat(video.message);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->messageId, u"m100"_s);
}

// A link whose card is already known (the chat showed it) answers at once and the tab builds its
// rows again while it is still building them: every row keeps its own message and byline.
TEST_F(MediaHistoryStandInTest, AKnownLinkCardKeepsEveryRowsMessage) {
    // Only the first link of m100 has a card here, so exactly one known title can be looked for at
    // the end.
    stub_.state<fake::ChatExtrasState>().previews[u"https://a.example/100"_s] =
        QJsonObject{{"url"_L1, u"https://a.example/100"_s}, {"title"_L1, u"Alpha"_s}};
    // Asked through the same preview service that the tab is given, so the card is known before
    // the tab builds its first rows.
    const std::optional<LinkPreview> known = await(previews_->preview(u"https://a.example/100"_s));
    ASSERT_TRUE(known && known->title == u"Alpha"_s);
    testing::ControlsWindow window;
    auto* screen = new MediaHistoryScreen(u"c1"_s, true, sources(), window.home());
    window.add(screen);
    screen->showTab(MediaHistoryKind::links);
    MediaHistoryTabView* tab = screen->tab(MediaHistoryKind::links);
    ASSERT_TRUE(spinUntil([&] { return tab->state().loaded() && !tab->state().loading(); }));
    const PaintedListModel& rows = *tab->list()->model();
    int links = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The model can hold rows of other kinds between the links, and reading those as link rows
        // would be wrong.
        if (rows.at(i).kind != kMediaLinkKind) {
            continue;
        }
        const auto& row = dataAs<MediaLinkRow>(rows.at(i));
        ++links;
        EXPECT_TRUE(row.byline.startsWith(u"mira · "_s)) << row.byline.toStdString();
        EXPECT_TRUE(row.item.message.username == u"mira"_s) << rows.at(i).key.toStdString();
        // The key has to name the same message that the row's data holds; a row mixed up while the
        // list was rebuilt would differ here.
        EXPECT_TRUE(rows.at(i).key.startsWith(u"link-"_s + row.item.message.messageId + u'-'));
    }
    // The first page only: 30 messages with two links each. The list is not scrolled, and 60 rows
    // reach far more than 600 px below the view, so no further page is asked for.
    EXPECT_EQ(links, 60);
    EXPECT_EQ(dataAs<MediaLinkRow>(rows.at(rows.indexOf(u"link-m100-0"_s))).title, u"Alpha"_s);
}

// Under the rows the tab shows the page, the colour of the margin beside the capped column.
TEST_F(MediaHistoryStandInTest, TheRowsStandOnThePage) {
    testing::ControlsWindow window;
    // Wider than the 1040 px the screen's content is capped at, so that a margin is left beside
    // the column to compare with.
    window.window()->resize(1300, 760);
    auto* screen = new MediaHistoryScreen(u"c1"_s, true, sources(), window.home());
    window.add(screen);
    static_cast<QVBoxLayout*>(window.home()->layout())->setStretchFactor(screen, 1);
    screen->showTab(MediaHistoryKind::files);
    MediaHistoryTabView* tab = screen->tab(MediaHistoryKind::files);
    ASSERT_TRUE(spinUntil([&] { return tab->state().loaded() && !tab->state().loading(); }));
    QApplication::processEvents();
    const QImage shot = screen->grab().toImage();
    QWidget* list = tab->list();
    // The picture is of the whole screen, so the point, in the middle of the list and 20 px above
    // its lower edge, is translated from the list to the screen.
    const QPoint under = list->mapTo(screen, QPoint(list->width() / 2, list->height() - 20));
    // The colour of the page is read at x = 2. The list has to start further in than that, or the
    // test would compare the list with itself.
    ASSERT_GT(list->mapTo(screen, QPoint()).x(), 4) << "a margin beside the column";
    EXPECT_EQ(shot.pixelColor(under).name(), shot.pixelColor(2, under.y()).name());
}

// Nothing is compared here: the test can fail only when a tab does not load. It leaves six
// pictures in the temporary directory, three tabs at two widths, named by width and tab.
TEST_F(MediaHistoryStandInTest, LooksAt500And1300) {
    for (const int width : {500, 1300}) {
        // A new window and screen for each width, so the second round lays out from the start and
        // is not a resized first one.
        testing::ControlsWindow window;
        window.window()->resize(width, 760);
        auto* screen = new MediaHistoryScreen(u"c1"_s, true, sources(), window.home());
        window.add(screen);
        static_cast<QVBoxLayout*>(window.home()->layout())->setStretchFactor(screen, 1);
        for (const MediaHistoryKind kind :
             {MediaHistoryKind::media, MediaHistoryKind::links, MediaHistoryKind::files}) {
            screen->showTab(kind);
            ASSERT_TRUE(spinUntil([&] { return screen->tab(kind)->state().loaded(); }));
            QTest::qWait(300);  // pictures arrive

            window.window()->grab().save(QDir::temp().filePath(
                u"zt_media_history_%1_%2.png"_s.arg(width).arg(mediaHistoryKindName(kind))));
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace zt
