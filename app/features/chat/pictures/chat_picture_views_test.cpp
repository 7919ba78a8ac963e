// The picture sheet and the image viewer on screen (offscreen): the create button's readiness, the
// credits check before any request, a failure that returns to the form with the text kept, the stages
// and the surfaces (a dialog at 900 px, a sheet at 500 px); the viewer's download extensions, one
// download at a time into the folder, its zoom and tilt limits and the taps that close it. When
// ZT_LOOK_DIR is set, each look is also written there as a PNG for reading by eye.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/images/app_images.h"
#include "core/images/image_viewer_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/pictures/chat_picture_sheet.h"
#include "features/chat/pictures/picture_reveal.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/cache_manager.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Both the scripted answer and the cache entries of the fixtures are built from this address, so
// the picture a view asks for is already in memory and a test needs no network for it.
const QString kPictureUrl = u"https://cdn.example/painted.png"_s;

// One decoded frame: a top-to-bottom gradient with a pale disc. At 200 × 200 the disc is centred
// on (140, 60) with radius 24, so the middle pixel (100, 100) is plain gradient, which the reveal
// test samples. The fill covers the whole rect because a new QImage starts with undefined pixels.
std::shared_ptr<const image_cache::DecodedImage> scene(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x3a, 0x2f, 0x6b));
    sky.setColorAt(1, QColor(0xf0, 0x8a, 0x5d));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(0xff, 0xf4, 0xd6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.width() * 0.12, size.width() * 0.12);
    // Painting ends before the image goes into the frame list: a QImage copied while a painter is
    // active on it is deep-copied instead of shared.
    p.end();
    auto decoded = std::make_shared<image_cache::DecodedImage>();
    decoded->frames.append(image);
    // One delay for the one frame; the two lists run in step.
    decoded->delaysMs.append(100);
    return decoded;
}

// Callers pass the window and not the sheet, so the surface around the sheet is in the picture
// too. It asserts nothing, and an unset variable counts the same as an empty one.
void look(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(dir);
    widget->grab().save(dir + u"/"_s + name + u".png"_s);
}

// A client whose answers are steered through its public fields. create() records the request,
// waits at the gate if there is one, and only then looks at the failure flags, so a test can still
// choose the outcome while a run is held.
class ScriptedClient : public ChatPictureClient {
public:
    // The balance is read when the sheet asks for its prices, so a test that wants another one
    // sets it before open().
    QCoro::Task<ChatPicturePrice> price(QString) override { co_return ChatPicturePrice{15, 60, balance}; }
    QCoro::Task<ChatPictureResult> create(ChatPictureRequest request) override {
        // Recorded before the wait and before any throw, so refused attempts count as well: one
        // failure and one success leave two entries.
        sent.append(request);
        if (hold) {
            // A gate parks the run here until the test completes it, which is what keeps the
            // painting stage on screen long enough to be checked.
            async::SharedResult<void> wait = hold->result();
            co_await wait;
        }
        // Looked at before failOther, so this one wins when both are set.
        if (fail) {
            throw ChatPictureException(ChatPictureFailureKind::rateLimited);
        }
        if (failOther) {
            // Deliberately not a ChatPictureException: it takes the sheet through its handling of
            // errors it has no kind for.
            throw std::runtime_error("the connection went away");
        }
        Attachment a;
        a.id = u"pic-1"_s;
        a.url = kPictureUrl;
        a.generated = true;
        a.width = 512;
        a.height = 512;
        // The balance after the run is a fixed 485, that is 500 less the standard price of 15. It
        // does not follow the balance field, so it only adds up for tests that keep the default.
        co_return ChatPictureResult{a, 485};
    }
    QList<ChatPictureRequest> sent;
    std::optional<int> balance = 500;
    // Null means create() answers without waiting.
    std::shared_ptr<async::Completer<void>> hold;
    bool fail = false;
    bool failOther = false;
};

// Runs the sheet in a real window against the scripted client. Reduced motion, the picture dialogs
// and the image cache are process-wide, so whatever SetUp changes in them TearDown has to put
// back, or later tests in the same binary would inherit it.
class PictureViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PictureMotion::setReduced(true);  // the looks stand still for the pictures taken of them
        // The picture is stored both as an attachment at 400 and in its raw form, since each way
        // of asking makes its own key.
        image_cache::ImageMemoryCache::instance().put(
            *AppImages::keyOf(AppImages::attachment(kPictureUrl, 400)), scene({400, 400}));
        image_cache::ImageMemoryCache::instance().put(*AppImages::keyOf(AppImages::raw(kPictureUrl)),
                                                      scene({512, 512}));
        // Stands in for the credits dialog: it notes the amount asked for and answers false at
        // once, so a run that reaches it ends without anyone pressing a button.
        ChatPictureDialogs::current().insufficientCredits = [this](QWidget*,
                                                                   int needed) -> QCoro::Task<bool> {
            creditsAsked.append(needed);
            co_return false;
        };
    }
    // The dialog hook captures this fixture by pointer, so it must be replaced before the fixture
    // is destroyed.
    void TearDown() override {
        PictureMotion::setReduced(false);
        ChatPictureDialogs::current() = ChatPictureDialogs::defaults();
        image_cache::ImageMemoryCache::instance().clear();
    }

    // Opens the sheet through the public entry point and returns it once it is on top and has
    // settled. The width decides the surface: 900 gives the dialog, 500 the bottom sheet. The
    // result is null when no sheet came up, hence the ASSERT_TRUE after each call.
    ChatPictureSheet* open(std::optional<Message> message, int windowWidth, int windowHeight = 800) {
        window_.window()->resize(windowWidth, windowHeight);
        // The predicate is never true, so this just runs the event loop for the given time. The
        // resize has to be processed before the sheet picks its surface by width.
        testing::spinUntil([] { return false; }, 20);
        // Detached, because the task finishes only when the sheet closes; awaiting it here would
        // block the test.
        async::detach(showChatPictureSheet(window_.home(), u"c1"_s, client_, std::move(message)), u"sheet"_s);
        testing::spinUntil(
            [this] { return qobject_cast<ChatPictureSheet*>(window_.topContent()) != nullptr; });
        auto* sheet = qobject_cast<ChatPictureSheet*>(window_.topContent());
        testing::spinUntil([] { return false; }, 300);  // the route's way in
        return sheet;
    }

    testing::ControlsWindow window_;
    std::shared_ptr<ScriptedClient> client_ = std::make_shared<ScriptedClient>();
    QList<int> creditsAsked;
};

TEST_F(PictureViewsTest, WithoutAMessageSpacesAreNotADescriptionAndTheSheetPaintsThenShows) {
    ChatPictureSheet* sheet = open(std::nullopt, 900);
    ASSERT_TRUE(sheet);
    // The prices have arrived by the time open() returns, so the 485 seen further down can only
    // come from the finished run.
    EXPECT_EQ(sheet->price().balance, 500);
    // The field is not empty here, so a check for emptiness alone would wrongly enable the button.
    sheet->textField()->setPlainText(u"   "_s);
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    sheet->textField()->setPlainText(u"Mira and Kael on the balcony at night"_s);
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    look(window_.window(), u"sheet_dialog_900_form"_s);

    // The gate must be in place before create() starts. A QCoro task runs at once up to its first
    // real suspension, so the stage is already painting on the line after the call, with no event
    // loop in between.
    client_->hold = std::make_shared<async::Completer<void>>();
    async::detach(sheet->create(), u"create"_s);
    EXPECT_EQ(sheet->stage(), ChatPictureSheet::Stage::painting);
    testing::spinUntil([] { return false; }, 50);
    look(window_.window(), u"sheet_dialog_900_painting"_s);
    client_->hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->stage() == ChatPictureSheet::Stage::picture; }));
    // The balance that came with the picture has replaced the loaded 500.
    EXPECT_EQ(sheet->price().balance, 485);
    testing::spinUntil([] { return false; }, 50);
    look(window_.window(), u"sheet_dialog_900_picture"_s);

    // A failure while painting returns to the form with the text kept.
    client_->fail = true;
    // With the gate gone, the second run goes straight to the failure. It starts from the picture
    // stage, as Try again does.
    client_->hold.reset();
    async::detach(sheet->create(), u"again"_s);
    // Waits for the run to end, not for a stage, so the checks below tell which stage it ended on.
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->stage(), ChatPictureSheet::Stage::form);
    EXPECT_EQ(sheet->textField()->toPlainText(), u"Mira and Kael on the balcony at night"_s);
    EXPECT_EQ(window_.said().last(),
              u"That's a lot of pictures at once. Wait a minute and try again. Nothing was charged."_s);
}

// A stage change fades the old page out over the new one in 280 ms; with reduced motion it is at once.
TEST_F(PictureViewsTest, StagesCrossFadeUnlessMotionIsReduced) {
    // The fade takes its time from the clock of the jobs singleton, so the test moves it by hand
    // and sees exact moments of it.
    async::FakeClock clock;
    ChatPictureJobs::instance().setClock(&clock);
    ChatPictureSheet* sheet = open(std::nullopt, 900);
    ASSERT_TRUE(sheet);
    sheet->textField()->setPlainText(u"A lighthouse in the fog"_s);
    // Switched on only after open(), so the first stage change that can fade is the one from form
    // to painting.
    PictureMotion::setReduced(false);
    client_->hold = std::make_shared<async::Completer<void>>();
    async::detach(sheet->create(), u"create"_s);
    ASSERT_EQ(sheet->stage(), ChatPictureSheet::Stage::painting);
    ASSERT_NE(sheet->leavingStage(), nullptr) << "the form fades out over the painting";
    // The fake clock has not moved since the change, so the new stage is still fully transparent.
    EXPECT_EQ(sheet->stageOpacity(), 0);
    // 140 of the 280 ms. A linear fade would stand at exactly 0.5 here; the second step of 140
    // lands on the end.
    clock.advance(ChatPictureSheet::kStageFadeMs / 2);
    EXPECT_GT(sheet->stageOpacity(), 0.5) << "ease-out: more than half in at half time";
    EXPECT_LT(sheet->stageOpacity(), 1);
    clock.advance(ChatPictureSheet::kStageFadeMs / 2);
    EXPECT_EQ(sheet->leavingStage(), nullptr);
    // stageOpacity() also gives 1 when there is no effect on the stage any more, so this holds
    // whether or not the effect outlives the fade.
    EXPECT_EQ(sheet->stageOpacity(), 1);

    // Set before the gate opens, so it applies to the change from painting to picture. The clock
    // is not advanced again: if a fade did start, it would stay at opacity 0 and the checks below
    // would fail.
    PictureMotion::setReduced(true);
    client_->hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->stage() == ChatPictureSheet::Stage::picture; }));
    EXPECT_EQ(sheet->leavingStage(), nullptr) << "no fade with reduced motion";
    EXPECT_EQ(sheet->stageOpacity(), 1);
    // The clock is a local of this test, so the singleton must drop its pointer before the test
    // returns.
    ChatPictureJobs::instance().setClock(nullptr);
}

TEST_F(PictureViewsTest, WithAMessageTheSheetIsReadyAtOnceAndALowBalanceAsksForCreditsFirst) {
    Message m = cache_testing::message(u"c1"_s, u"m1"_s, 1, u"_waves_ Look at the city lights!"_s);
    // 10 is below the standard price of 15, and it has to be set before the sheet loads its
    // prices.
    client_->balance = 10;
    ChatPictureSheet* sheet = open(m, 500);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    look(window_.window(), u"sheet_bottom_500_form"_s);
    // Awaited directly, unlike the held runs: the credits hook answers at once, so the task ends
    // by itself.
    testing::await(sheet->create());
    // The hook is given the whole cost of 15, not the 5 that are missing.
    EXPECT_EQ(creditsAsked, QList<int>{15});
    EXPECT_TRUE(client_->sent.isEmpty());
    EXPECT_EQ(sheet->stage(), ChatPictureSheet::Stage::form);
}

TEST_F(PictureViewsTest, AFailureOfAnyOtherKindStillEndsTheRun) {
    ChatPictureSheet* sheet = open(std::nullopt, 900);
    ASSERT_TRUE(sheet);
    sheet->textField()->setPlainText(u"A harbour at dawn"_s);
    client_->failOther = true;
    async::detach(sheet->create(), u"create"_s);
    // An error of an unknown kind must clear the busy state too. If it stayed set, the sheet would
    // ignore the next press and the second run below would never reach the client.
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->stage(), ChatPictureSheet::Stage::form);
    EXPECT_EQ(sheet->textField()->toPlainText(), u"A harbour at dawn"_s);
    client_->failOther = false;
    async::detach(sheet->create(), u"again"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->stage() == ChatPictureSheet::Stage::picture; }));
    EXPECT_EQ(client_->sent.size(), 2) << "the second press was taken";
}

TEST_F(PictureViewsTest, TheQuoteStopsAtFourLinesWithAnEllipsis) {
    QWidget host;
    // The scope is put on the host before the quotes are made, so they find their language through
    // the parent.
    new LocalizationScope(u"en", &host);
    // The quotes live on the stack after their host, so they are destroyed first and leave its
    // child list; the other way round the host would delete them itself. The trailing underscores
    // are there because short and long are keywords.
    const ChatPictureQuote short_(u"_waves_ Look at the city lights!"_s, &host);
    ASSERT_EQ(short_.shownLines(320).size(), 1);
    EXPECT_FALSE(short_.shownLines(320).first().text.endsWith(u'\u2026'));
    QString words;
    // 40 times 33 characters make 1320, far more than four lines at either width checked below.
    for (int i = 0; i < 40; ++i) {
        words += u"the lanterns sway over the water "_s;
    }
    const ChatPictureQuote long_(u"_leans on the rail_ "_s + words, &host);
    const QList<ChatPictureQuote::Line> lines = long_.shownLines(320);
    ASSERT_EQ(lines.size(), ChatPictureQuote::kLines);
    EXPECT_TRUE(lines.last().text.endsWith(u'\u2026'));
    // Only the last line drawn carries the ellipsis, not every line that is followed by more text.
    EXPECT_FALSE(lines[2].text.endsWith(u'\u2026'));
    // The text wraps differently at 320 and 600, but both are cut to the same number of lines, so
    // the heights agree.
    EXPECT_EQ(long_.heightForWidth(320), long_.heightForWidth(600)) << "never more than four lines";
}

TEST_F(PictureViewsTest, TheDescriptionCountsCharactersAsAPersonDoesAndAnInsertIntoAFullFieldCutsNothing) {
    ChatPictureSheet* sheet = open(std::nullopt, 900);
    ASSERT_TRUE(sheet);
    QPlainTextEdit* field = sheet->textField();
    auto* counter = sheet->findChild<QLabel*>(u"chat-picture-count"_s);
    ASSERT_NE(counter, nullptr);
    // A thumb with a skin tone: four UTF-16 units, one character.
    const QString thumb = u"\U0001F44D\U0001F3FD"_s;
    // 498 letters, the thumb and a z are 500 characters but 503 UTF-16 units, so a limit on
    // QString::size() would cut this text.
    const QString full = QString(498, u'a') + thumb + u"z"_s;
    field->setPlainText(full);
    EXPECT_EQ(field->toPlainText(), full) << "500 characters fit, however many units they take";
    EXPECT_EQ(counter->text(), u"500/500"_s);
    // textCursor() returns a copy, so a move takes effect only once the cursor is handed back. The
    // caret goes to the middle because a limiter that cuts the tail would accept the b there and
    // drop the z.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(10);
    field->setTextCursor(cursor);
    QTest::keyClicks(field, u"b"_s);
    EXPECT_EQ(field->toPlainText(), full) << "the 501st is not taken and the end stays";
    EXPECT_EQ(field->textCursor().position(), 10);
    // One place is left. Replacing the text also moves the caret, so it is set again before the
    // insert.
    field->setPlainText(QString(499, u'a'));
    cursor.setPosition(5);
    field->setTextCursor(cursor);
    field->insertPlainText(u"xyz"_s);
    // Only the x fits: 5 + 1 + 494 is 500. The y and z are dropped, and the 494 letters after the
    // caret stay.
    EXPECT_EQ(field->toPlainText(), QString(5, u'a') + u"x"_s + QString(494, u'a')) << "what fits of a paste";
    EXPECT_EQ(counter->text(), u"500/500"_s);
}

TEST_F(PictureViewsTest, OnAShortWindowTheSheetScrollsToItsButton) {
    Message m = cache_testing::message(u"c1"_s, u"m1"_s, 1, u"_waves_ Look at the city lights!"_s);
    ChatPictureSheet* sheet = open(m, 500, 320);
    ASSERT_TRUE(sheet);
    QPushButton* create = sheet->createButton();
    QScrollArea* scroll = nullptr;
    // Climbs from the button to its nearest scroll area, which proves that the button itself is
    // inside the scrolled part and not pinned outside it.
    for (QWidget* w = create->parentWidget(); w && !scroll; w = w->parentWidget()) {
        scroll = qobject_cast<QScrollArea*>(w);
    }
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "too tall for the window: it scrolls";
    EXPECT_GE(create->height(), 48) << "nothing is squeezed";
    scroll->ensureWidgetVisible(create);
    // Checked against the window and then against the viewport, since a button can lie within the
    // window and still be clipped by the scroll area.
    const QRect onWindow(create->mapTo(window_.window(), QPoint(0, 0)), create->size());
    EXPECT_TRUE(window_.window()->rect().contains(onWindow));
    const QRect inView(create->mapTo(scroll->viewport(), QPoint(0, 0)), create->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    look(window_.window(), u"sheet_bottom_500x320_scrolled"_s);
}

TEST_F(PictureViewsTest, RevealFramesForLookingAt) {
    // Three cells 220 wide, each with a 200 × 200 picture and a margin of 10. The centre of cell i
    // is at x = i × 220 + 110, so the last one, (550, 110), matches pixel (100, 100) of the
    // picture.
    QImage canvas(3 * 220, 220, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0x20, 0x20, 0x28));
    QPainter p(&canvas);
    const QImage child = scene({200, 200})->frames.first();
    const double times[] = {0, 0.45, 1};
    for (int i = 0; i < 3; ++i) {
        paintRevealFrame(p, child, QRectF(10 + i * 220, 10, 200, 200), times[i]);
    }
    p.end();
    // At 1 the picture is itself: sharp, whole and unscaled.
    EXPECT_EQ(canvas.pixelColor(2 * 220 + 10 + 100, 110), child.pixelColor(100, 100));
    EXPECT_EQ(canvas.pixelColor(10 + 100, 110), QColor(0x20, 0x20, 0x28));  // at 0 nothing shows
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        canvas.save(dir + u"/reveal_frames_0_045_1.png"_s);
        QImage painting(240, 240, QImage::Format_ARGB32_Premultiplied);
        painting.fill(QColor(0xfa, 0xfa, 0xfa));
        QPainter q(&painting);
        PaintingColours colours{QColor(0xe6, 0xe0, 0xe9), QColor(0x67, 0x50, 0xa4), QColor(0x7d, 0x52, 0x60),
                                1};
        paintPaintingPicture(q, QRectF(20, 20, 200, 200), 200, paintingLookAt(900, false), colours);
        q.end();
        painting.save(dir + u"/painting_placeholder.png"_s);
    }
}

// A content type that is present decides alone: GIF wins over a .png path, and an unknown type
// gives png without falling back to the path. That is why the SVG and the upper-case IMAGE/GIF
// rows expect png although their paths say otherwise, the type being matched with its case.
TEST(DownloadExtensionTest, TheContentTypeAsSentElseTheUrlPath) {
    // Parameters after the semicolon are ignored, and both jpeg and jpg give jpg. With an empty
    // type the path decides, without regard to case: .JPEG gives jpg, no extension gives png, and
    // the query plays no part, so format=gif changes nothing.
    struct Case {
        const char* contentType;
        const char* url;
        const char* extension;
    } cases[] = {
        {"image/jpeg; charset=binary", "https://x/a", "jpg"},
        {"image/jpg", "https://x/a", "jpg"},
        {"image/gif", "https://x/a.png", "gif"},
        {"image/webp", "https://x/a", "webp"},
        {"image/svg+xml", "https://x/a.svg", "png"},
        {"IMAGE/GIF", "https://x/a.gif", "png"},
        {"", "https://x/a.JPEG", "jpg"},
        {"", "https://x/photo", "png"},
        {"", "https://x/a.png?format=gif", "png"},
        {"", "https://x/a.webp", "webp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadExtension(QString::fromLatin1(c.contentType), QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.extension))
            << c.contentType << " " << c.url;
    }
}

// Runs the viewer in the same kind of window. Motion is not reduced here, so open() has to wait
// out the pop-in before sizes and clicks mean anything.
class ImageViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_cache::ImageMemoryCache::instance().put(*AppImages::keyOf(AppImages::raw(kPictureUrl)),
                                                      scene({512, 512}));
    }
    void TearDown() override { image_cache::ImageMemoryCache::instance().clear(); }

    ImageViewerDialog* open(ImageViewerOptions options, Qt::LayoutDirection direction = Qt::LeftToRight) {
        // Set on the window before the viewer is made, so the viewer takes the direction from its
        // parent.
        window_.window()->setLayoutDirection(direction);
        async::detach(openImageViewer(window_.home(), std::move(options)), u"viewer"_s);
        testing::spinUntil(
            [this] { return qobject_cast<ImageViewerDialog*>(window_.topContent()) != nullptr; });
        auto* viewer = qobject_cast<ImageViewerDialog*>(window_.topContent());
        testing::spinUntil([] { return false; }, 500);  // the pop-in
        return viewer;
    }

    testing::ControlsWindow window_;
};

TEST_F(ImageViewerTest, ShowsTheCaptionAndTheMarkAndDownloadsOnceIntoTheFolder) {
    ImageViewerDialog* viewer =
        open({kPictureUrl, std::nullopt, u"The balcony at night, the city lit below"_s, nullptr, true,
              std::nullopt});
    ASSERT_TRUE(viewer);
    look(window_.window(), u"image_viewer_ltr"_s);
    // Its backdrop is the whole page's, to every edge, with nothing of the page showing around it.
    EXPECT_EQ(viewer->geometry(), window_.navigator()->rect());
    const QImage page = window_.navigator()->grab().toImage();
    // Points one or two pixels inside the edges, because width() and height() themselves are
    // already outside the image.
    for (const QPoint& edge : {QPoint(1, 1), QPoint(page.width() - 2, page.height() / 2),
                               QPoint(page.width() / 2, page.height() - 2)}) {
        EXPECT_LT(qGray(page.pixel(edge)), 30) << edge.x() << "," << edge.y();
    }
    QTemporaryDir dir;
    viewer->setFolderForTests(dir.path());
    int fetches = 0;
    // Holds the first download open, so the second click falls while it is still running; one
    // fetch is then the proof that the click was ignored.
    auto gate = std::make_shared<async::Completer<void>>();
    viewer->setFetchForTests([&fetches, gate](QUrl) -> QCoro::Task<image_cache::FetchAnswer> {
        ++fetches;
        async::SharedResult<void> wait = gate->result();
        co_await wait;
        co_return image_cache::FetchAnswer{200, QByteArray("GIF89a"), u"image/gif"_s, {}};
    });
    viewer->downloadButton()->click();
    viewer->downloadButton()->click();
    EXPECT_TRUE(viewer->downloading());
    gate->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return !viewer->downloading(); }));
    EXPECT_EQ(fetches, 1);
    const QStringList saved = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The address ends in .png, but the answer's content type is image/gif, so the file is saved
    // as .gif.
    EXPECT_TRUE(saved[0].startsWith(u"zantu_"_s) && saved[0].endsWith(u".gif"_s)) << saved[0].toStdString();
    EXPECT_EQ(window_.said().last(), u"Saved to "_s + dir.path());

    // An answer arrives but with status 404, so nothing counts as downloaded. The message then has
    // the fixed prefix followed by the reason, which here has the same wording.
    viewer->setFetchForTests([](QUrl) -> QCoro::Task<image_cache::FetchAnswer> {
        co_return image_cache::FetchAnswer{404, {}, {}, {}};
    });
    testing::await(viewer->downloadImage());
    EXPECT_EQ(window_.said().last(), u"Failed to download image: Failed to download image"_s);
}

// A long caption stands on at most two lines, the second cut with an ellipsis.
TEST_F(ImageViewerTest, ALongCaptionIsCutAtTwoLinesWithAnEllipsis) {
    const QString caption =
        QString(u"The balcony at night, the city lit below and the harbour beyond it. "_s).repeated(8);
    ImageViewerDialog* viewer = open({kPictureUrl, std::nullopt, caption, nullptr, false, std::nullopt});
    ASSERT_TRUE(viewer);
    ClampedText* text = viewer->captionLabel();
    ASSERT_NE(text, nullptr);
    // Asks for the lines at the width the label really got in the card, so the count is that of
    // the lines on screen.
    const QStringList lines = text->linesAt(text->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    // Catches a layout that gives the label less height than its two lines need; one pixel is
    // allowed for rounding.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()) - 1) << "both lines are shown whole";
}

// Opened from where it stood, the picture flies from that place to its card and back on closing,
// whole (not faded) while the backdrop darkens; without a place it pops in as before.
TEST_F(ImageViewerTest, APictureWithItsPlaceFliesFromThereAndBack) {
    // Declared before the host, so it outlives the host and the viewers that are its children and
    // use this clock.
    async::FakeClock clock;
    QWidget host;
    new LocalizationScope(u"en", &host);
    host.resize(900, 700);
    host.show();
    ImageViewerOptions options{kPictureUrl, u"attachment_m1_p1"_s, std::nullopt, nullptr,
                               false,       std::nullopt};
    // The place is given in global coordinates; further down it is mapped back into the viewer for
    // comparison.
    options.heroFrom = QRect(host.mapToGlobal(QPoint(40, 500)), QSize(128, 128));
    auto* viewer = new ImageViewerDialog(options, &host, &clock);
    viewer->resize(900, 700);
    viewer->show();
    // The card gets its final width once the picture is in. The event loop may run for this, as
    // the flight follows the fake clock and has not moved.
    ASSERT_TRUE(testing::spinUntil([&] { return viewer->card()->width() == 512; }));
    // Where the card appears: its rect centred on the origin, put through the transform and moved
    // to the card's centre, so scaling is about the middle. A width of 512 at scale 0.25 appears
    // as 128.
    auto flown = [&] {
        const QRectF card(viewer->card()->geometry());
        return viewer->cardTransform()
            .mapRect(QRectF(-card.width() / 2, -card.height() / 2, card.width(), card.height()))
            .translated(card.center());
    };
    const QRectF from(viewer->mapFromGlobal(options.heroFrom->topLeft()), QSizeF(128, 128));
    auto near = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.left() - b.left()) < 1 && std::abs(a.top() - b.top()) < 1 &&
               std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
    };
    EXPECT_TRUE(near(flown(), from)) << "it starts where it stood";
    clock.advance(ImageViewerDialog::kPopMs / 2);
    const QRectF midway = flown();
    EXPECT_GT(midway.width(), 128);
    EXPECT_LT(midway.width(), 512);
    // Half the time was already spent, so this runs past the end; the card must rest at its own
    // geometry and not overshoot.
    clock.advance(ImageViewerDialog::kPopMs);
    EXPECT_TRUE(near(flown(), QRectF(viewer->card()->geometry())));
    viewer->close();
    clock.advance(ImageViewerDialog::kPopMs);
    EXPECT_TRUE(near(flown(), from)) << "and goes back there";

    ImageViewerOptions plain{kPictureUrl, std::nullopt, std::nullopt, nullptr, false, std::nullopt};
    plain.heroFrom = options.heroFrom;  // a place without a tag takes no flight
    auto* popping = new ImageViewerDialog(plain, &host, &clock);
    popping->resize(900, 700);
    popping->show();
    // At time zero the horizontal scale is 0. Had the place been used for a flight, it would start
    // at 128 / 512 = 0.25.
    EXPECT_NEAR(popping->cardTransform().m11(), 0, 0.01) << "it pops in from nothing";
}

TEST_F(ImageViewerTest, AFileAddressIsNeverFetchedAndGesturesStayWithinTheirLimits) {
    ImageViewerDialog* viewer =
        open({u"file:///etc/passwd"_s, std::nullopt, std::nullopt, nullptr, false, std::nullopt});
    ASSERT_TRUE(viewer);
    int fetches = 0;
    viewer->setFetchForTests([&fetches](QUrl) -> QCoro::Task<image_cache::FetchAnswer> {
        ++fetches;
        co_return image_cache::FetchAnswer{200, {}, {}, {}};
    });
    testing::await(viewer->downloadImage());
    // The address is refused before the fetch function is called, and the user still gets a
    // failure message.
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(window_.said().last().startsWith(u"Failed to download image: "_s));

    viewer->scaleStart({100, 100});
    // Zoom is held between 0.5 and 3: a factor of 5 gives 3, and 0.1 gives 0.5.
    viewer->scaleUpdate({100, 100}, 5, 2);
    EXPECT_EQ(viewer->zoom(), 3);
    EXPECT_EQ(viewer->tilt(), QPointF());  // two fingers zoom, never tilt
    viewer->scaleUpdate({100, 100}, 0.1, 2);
    EXPECT_EQ(viewer->zoom(), 0.5);
    // One finger has moved by (80, -40) from the start. Both parts end at a size of 30 although
    // the moves differ, as the tilt is cut off there on each axis.
    viewer->scaleUpdate({180, 60}, 1, 1);
    EXPECT_EQ(viewer->tilt(), QPointF(30, -30));
    // Letting go puts both zoom and tilt back to rest at once.
    viewer->scaleEnd();
    EXPECT_EQ(viewer->zoom(), 1);
    EXPECT_EQ(viewer->tilt(), QPointF());

    // A tap on the picture keeps it; a tap beside it closes.
    const QPoint onCard = viewer->card()->geometry().center();
    QTest::mouseClick(viewer, Qt::LeftButton, {}, onCard);
    // Leaves time for a closing viewer to be gone, so still finding it on top shows that the tap
    // was not taken as a close.
    testing::spinUntil([] { return false; }, 500);
    EXPECT_EQ(window_.topContent(), viewer);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(5, viewer->height() - 5));
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() == nullptr; }));
}

TEST_F(ImageViewerTest, RightToLeftForLookingAt) {
    ImageViewerDialog* viewer = open(
        {kPictureUrl, std::nullopt, u"The balcony at night"_s, nullptr, true, std::nullopt}, Qt::RightToLeft);
    ASSERT_TRUE(viewer);
    look(window_.window(), u"image_viewer_rtl"_s);
    // With the direction reversed, the part that holds the button must begin in the left half.
    EXPECT_LT(viewer->downloadButton()->parentWidget()->x(), viewer->width() / 2);
}

}  // namespace
}  // namespace zt
