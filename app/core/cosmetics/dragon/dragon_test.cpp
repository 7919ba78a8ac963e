// The pocket dragon: reading the sheet (times, hulls, the checks on names, indices and times), the
// loader and its page cache, the shared frame pacer, the passes and the fallback class, the contact
// shadow, the smoke ring, the keep-clear region, and the shipped sheet.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/dragon/dragon_sprites.h"
#include "core/cosmetics/dragon/pocket_dragon_effect.h"
#include "core/cosmetics/head_room.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

using dragon::Sheet;

using MapSource = zt::testing::MapAssetSource;

// One flat colour is enough, since the tests ask whether a page decoded and how large a sprite is
// drawn, not what it shows.
QByteArray png(QSize size) {
    return zt::testing::pictureFile(size, 0xFF336699, "png");
}

// The numbers follow the field order of dragon::Moment: seat x and y, flight x and y, settle, in
// front, mouth x and y, breath x and y, shadow. Only settle, front and shadow vary between the
// moments, because the tests tell the moments apart by them.
QJsonArray moment(double settle, bool front, double shadow) {
    return {0, 0, 1.8, 0, settle, front ? 1 : 0, 0.5, -0.6, 1, 0, shadow};
}

// Two classes ("small" with one page, "large" with two), four moments at 1 s apart.
QJsonObject fixture() {
    // Each row is a page index, the source rectangle as x, y, width and height, then the pivot.
    // The pivot (4, 8) is the bottom middle of an 8 by 8 sprite.
    auto frames = [](std::vector<int> pages) {
        QJsonArray a;
        for (int p : pages) {
            a.append(QJsonArray{p, 0, 0, 8, 8, 4, 8});
        }
        return a;
    };
    // QJsonObject keeps its keys sorted, so "large" comes before "small" here while the parsed
    // sheet must put ppu 16 before ppu 64. The large class changes page between moments 1 and 2,
    // which gives the page tests a second page to decode.
    QJsonObject classes{
        {QStringLiteral("large"),
         QJsonObject{
             {QStringLiteral("ppu"), 64},
             {QStringLiteral("pages"),
              QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("l0.png")}},
                         QJsonObject{{QStringLiteral("file"), QStringLiteral("l1.png")}}}},
             {QStringLiteral("frames"), QJsonObject{{QStringLiteral("routine"), frames({0, 0, 1, 1})}}}}},
        {QStringLiteral("small"),
         QJsonObject{
             {QStringLiteral("ppu"), 16},
             {QStringLiteral("pages"),
              QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("s0.png")}}}},
             {QStringLiteral("frames"), QJsonObject{{QStringLiteral("routine"), frames({0, 0, 0, 0})}}}}}};
    // At 1 fps the moments start at 0, 1, 2 and 3 s. Moment 1 is the one behind the avatar, and
    // the shadows 0.01 and 0.011 sit on either side of the painter's threshold. The ring starts at
    // 12 s, long after the last start, so its mouth is read from moment 3.
    QJsonObject routine{{QStringLiteral("fps"), 1},
                        {QStringLiteral("frames"), QJsonArray{moment(1, true, 0.5), moment(0, false, 0),
                                                              moment(0, true, 0.01), moment(1, true, 0.011)}},
                        {QStringLiteral("events"),
                         QJsonObject{{QStringLiteral("ring_at"), 12}, {QStringLiteral("ring_life"), 2}}}};
    // Still frame 0 uses page 0 of both classes, which is why the load test expects l0 and s0 to
    // be decoded without a request.
    return {{QStringLiteral("classes"), classes},
            {QStringLiteral("clips"), QJsonObject{{QStringLiteral("routine"), routine}}},
            {QStringLiteral("still"), QJsonObject{{QStringLiteral("frame"), 0}}}};
}

// Edits the value at a path of keys in a copy of `json`.
QJsonObject edited(QJsonObject json, const QStringList& path,
                   const std::function<void(QJsonValueRef)>& edit) {
    // The path must hold at least one key. Indexing a non-const QJsonObject adds a missing key
    // with a null value, so an edit can also add keys the fixture lacks, such as "times" or
    // "hulls".
    if (path.size() == 1) {
        edit(json[path.front()]);
        return json;
    }
    // toObject() returns a copy, so the edited inner object has to be stored back at each level or
    // the change would be lost.
    QJsonObject inner = json.value(path.front()).toObject();
    json[path.front()] = edited(inner, path.mid(1), edit);
    return json;
}

// Sets one key of the routine and leaves the rest of the fixture valid.
QJsonObject withRoutine(const QString& key, QJsonValue value) {
    return edited(fixture(), {QStringLiteral("clips"), QStringLiteral("routine"), key},
                  [&](QJsonValueRef v) { v = value; });
}

// Covers where the start times come from: 30 per second without a rate, the given fps, or a
// "times" array, which wins over the fixture's fps. It also pins how momentAt treats seconds
// outside the clip.
TEST(DragonSheet, TimesFromTheRateOrSnappedToSixtieths) {
    QJsonObject noRate = fixture();
    noRate = edited(noRate, {QStringLiteral("clips"), QStringLiteral("routine")}, [](QJsonValueRef v) {
        QJsonObject o = v.toObject();
        o.remove(QStringLiteral("fps"));
        v = o;
    });
    EXPECT_EQ(Sheet::parse(noRate).times, (std::vector<double>{0, 1 / 30.0, 2 / 30.0, 3 / 30.0}));
    EXPECT_EQ(Sheet::parse(withRoutine(QStringLiteral("fps"), 24)).times,
              (std::vector<double>{0, 1 / 24.0, 2 / 24.0, 3 / 24.0}));
    // 0.51 s is 30.6 sixtieths, which rounds to 31, so the moment starts at 31/60 s and falls
    // exactly on a frame of the pacer.
    const Sheet snapped = Sheet::parse(withRoutine(QStringLiteral("times"), QJsonArray{0, 0.51, 1, 1.2}));
    EXPECT_EQ(snapped.times[1], 31 / 60.0);
    // A "times" value that is not an array is passed over, and the fixture's 1 fps puts the last
    // of four moments at 3 s.
    EXPECT_EQ(Sheet::parse(withRoutine(QStringLiteral("times"), QStringLiteral("soon"))).times.back(), 3.0);
    const Sheet plain = Sheet::parse(fixture());
    EXPECT_TRUE(plain.hulls.empty());
    EXPECT_EQ(plain.classes.front().name, QStringLiteral("small"));  // by ascending ppu
    // Before the first start the answer is moment 0 and past the last it stays at moment 3.
    // momentAt does not wrap, so callers bring the time into the loop first.
    EXPECT_EQ(plain.momentAt(-1), 0);
    EXPECT_EQ(plain.momentAt(2.5), 2);
    EXPECT_EQ(plain.momentAt(99), 3);
}

// Each case changes one thing in a sheet that is otherwise valid. The closing check that the
// untouched fixture parses shows that the throws come from the edits and not from the fixture.
TEST(DragonSheet, RefusesNamesIndicesAndTimesThatDoNotFit) {
    // The small class still has exactly one page after this edit and its frames still point at
    // page 0, so only the name can be the reason for a refusal.
    auto pageFile = [](const QString& file) {
        return edited(fixture(),
                      {QStringLiteral("classes"), QStringLiteral("small"), QStringLiteral("pages")},
                      [&](QJsonValueRef v) {
                          v = QJsonArray{QJsonObject{{QStringLiteral("file"), file}}};
                      });
    };
    auto smallClass = [](const QString& key, QJsonValue value) {
        return edited(fixture(), {QStringLiteral("classes"), QStringLiteral("small"), key},
                      [&](QJsonValueRef v) { v = value; });
    };
    // These cases sit just past a limit where there is one: with four moments the valid hull keys
    // are 0 to 3, so "4" is the first to be refused, and page 1 is the first that the small class
    // lacks.
    const struct {
        const char* name;
        QJsonObject json;
    } cases[] = {
        {"a page up a folder", pageFile(QStringLiteral("../s0.png"))},
        {"a page in a folder", pageFile(QStringLiteral("a/s0.png"))},
        {"a page behind a backslash", pageFile(QStringLiteral("a\\s0.png"))},
        {"an empty page name", pageFile(QString())},
        {"fewer frames than moments",
         smallClass(QStringLiteral("frames"),
                    QJsonObject{{QStringLiteral("routine"), QJsonArray{QJsonArray{0, 0, 0, 8, 8, 4, 8}}}})},
        {"a frame on a page the class lacks",
         smallClass(
             QStringLiteral("frames"),
             QJsonObject{{QStringLiteral("routine"),
                          QJsonArray{QJsonArray{0, 0, 0, 8, 8, 4, 8}, QJsonArray{1, 0, 0, 8, 8, 4, 8},
                                     QJsonArray{0, 0, 0, 8, 8, 4, 8}, QJsonArray{0, 0, 0, 8, 8, 4, 8}}}})},
        {"a ppu of 0", smallClass(QStringLiteral("ppu"), 0)},
        {"a hull of no moment",
         withRoutine(QStringLiteral("hulls"),
                     QJsonObject{{QStringLiteral("4"), QJsonArray{QJsonArray{0, 0}}}})},
        {"a hull keyed by a word",
         withRoutine(QStringLiteral("hulls"),
                     QJsonObject{{QStringLiteral("one"), QJsonArray{QJsonArray{0, 0}}}})},
        {"no moments", withRoutine(QStringLiteral("frames"), QJsonArray())},
        {"times of another length", withRoutine(QStringLiteral("times"), QJsonArray{0, 1, 2})},
        {"times going back", withRoutine(QStringLiteral("times"), QJsonArray{0, 1, 0.5, 2})},
        {"an fps of 0", withRoutine(QStringLiteral("fps"), 0)},
        {"no events", withRoutine(QStringLiteral("events"), 3)},
        {"no classes",
         edited(fixture(), {QStringLiteral("classes")}, [](QJsonValueRef v) { v = QJsonObject(); })},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Sheet::parse(c.json), std::runtime_error) << c.name;
    }
    EXPECT_NO_THROW(Sheet::parse(fixture()));
}

// Runs the real loader against files held in memory. DragonSprites keeps its state in statics, so
// each test starts and ends with a reset; otherwise the one load per run would already be spent
// for the next test.
class DragonLoad : public ::testing::Test {
protected:
    void SetUp() override {
        DragonSprites::reset();
        source_.files.insert(QStringLiteral("assets/cosmetics/dragon/dragon.json"),
                             QJsonDocument(fixture()).toJson());
        for (const char* name : {"l0.png", "l1.png", "s0.png"}) {
            source_.files.insert(QStringLiteral("assets/cosmetics/dragon/") + QLatin1String(name),
                                 png(QSize(8, 8)));
        }
        DragonSprites::useSource(&source_);
    }
    void TearDown() override {
        // The source belongs to this fixture and only its address was handed over, so it is
        // withdrawn before the fixture is destroyed.
        DragonSprites::useSource(nullptr);
        DragonSprites::reset();
    }
    // Loads and returns the log lines.
    QStringList load() {
        // A Qt message handler is a plain function pointer, so the lambda cannot capture. It
        // reaches the local list through this static pointer, which is only followed while the
        // handler is installed.
        static QStringList* lines = nullptr;
        QStringList log;
        lines = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines->append(text); });
        DragonSprites::load();
        // The load completes through the event loop. The limit of 20 rounds makes a load that
        // never finishes fail the checks instead of hanging the test.
        for (int i = 0; i < 20 && !DragonSprites::finished(); ++i) {
            QCoreApplication::processEvents();
        }
        // The old handler goes back before the local list goes out of scope, since a later message
        // would otherwise be written through a dangling pointer.
        qInstallMessageHandler(previous);
        return log.filter(QStringLiteral("Pocket Dragon sprites: "));
    }
    MapSource source_;
};

// All the page bytes are in memory at publication, but only the still moment's pages are decoded.
// l1 is used by moments 2 and 3 alone, so it stays a null image until something requests it.
TEST_F(DragonLoad, PublishesTheSheetWithEveryPageAndDecodesTheStillPages) {
    EXPECT_TRUE(load().isEmpty());
    const Sheet* sheet = DragonSprites::sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->files.size(), 3u);
    EXPECT_FALSE(DragonSprites::page(QStringLiteral("s0.png")).isNull());
    EXPECT_FALSE(DragonSprites::page(QStringLiteral("l0.png")).isNull());
    EXPECT_TRUE(DragonSprites::page(QStringLiteral("l1.png")).isNull());
}

// The first name is refused when the sheet is parsed; the second is a plain name that the source
// has no file for. Both must end the same way: one log line, no sheet, and an effect that can
// still be called but draws nothing.
TEST_F(DragonLoad, AnUnsafePageNameOrAMissingPageLeavesNoSheet) {
    for (const QString& file : {QStringLiteral("../../secret.png"), QStringLiteral("gone.png")}) {
        SCOPED_TRACE(qPrintable(file));
        // Without a fresh start the second name would never be tried, because load() does nothing
        // after its first call.
        DragonSprites::reset();
        QJsonObject json =
            edited(fixture(), {QStringLiteral("classes"), QStringLiteral("small"), QStringLiteral("pages")},
                   [&](QJsonValueRef v) {
                       v = QJsonArray{QJsonObject{{QStringLiteral("file"), file}}};
                   });
        source_.files.insert(QStringLiteral("assets/cosmetics/dragon/dragon.json"),
                             QJsonDocument(json).toJson());
        EXPECT_EQ(load().size(), 1);
        EXPECT_EQ(DragonSprites::sheet(), nullptr);
        PocketDragonEffect effect;
        canvas::CallLogCanvas log;
        effect.paintBack(log, QPointF(0, 0), 40, 0);
        effect.paintFront(log, QPointF(0, 0), 40, 0);
        EXPECT_TRUE(log.calls().empty());
        // headRoom must return an object even without a sheet, as the result is dereferenced here
        // without a check.
        EXPECT_TRUE(effect.headRoom(40)->crossings.empty());
    }
}

// The bytes of l1 are present, so the sheet is still published; the failure only shows when the
// page is decoded. Thirty requests then have to give one log line and one entry in failed().
TEST_F(DragonLoad, APageThatDoesNotDecodeFailsOnceForTheRun) {
    source_.files.insert(QStringLiteral("assets/cosmetics/dragon/l1.png"), QByteArray("not a picture"));
    load();
    const Sheet* sheet = DragonSprites::sheet();
    ASSERT_NE(sheet, nullptr);
    // Classes are in ascending ppu, so the last one is "large".
    const dragon::Class& large = sheet->classes.back();
    // Static so that the captureless handler can reach it, and cleared because it keeps its
    // content if the test is run again in the same process.
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { captured << text; });
    for (int i = 0; i < 30; ++i) {
        DragonSprites::request(large, 1);
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(captured.filter(QStringLiteral("Pocket Dragon sprites: page l1.png")).size(), 1);
    EXPECT_EQ(DragonSprites::failed(), QStringList{QStringLiteral("l1.png")});
}

// Gives each class four pages, one more than it may keep. The class name is part of the page name
// because the sheet's files are keyed by page name alone, across all classes.
Sheet pagesSheet() {
    Sheet sheet = Sheet::parse(fixture());
    for (dragon::Class& c : sheet.classes) {
        c.pages = {c.name + "A", c.name + "B", c.name + "C", c.name + "D"};
    }
    for (dragon::Class& c : sheet.classes) {
        for (const QString& name : c.pages) {
            sheet.files.emplace(name, png(QSize(4, 4)));
        }
    }
    return sheet;
}

// Asking for A, B, C, D leaves B, C, D. Asking for A again decodes it anew from the sheet's bytes
// and drops B, the oldest. No events are processed in between, so a requested page must be ready
// when request() returns.
TEST(DragonPages, EachClassKeepsTheThreeItAskedForLast) {
    DragonSprites::reset();
    DragonSprites::publish(pagesSheet());
    // These references point into the published sheet, so they must not be used after the reset at
    // the end.
    const dragon::Class& small = DragonSprites::sheet()->classes[0];
    const dragon::Class& large = DragonSprites::sheet()->classes[1];
    for (int i = 0; i < 4; ++i) {
        DragonSprites::request(small, i);
    }
    EXPECT_EQ(DragonSprites::recent(QStringLiteral("small")), (QStringList{"smallB", "smallC", "smallD"}));
    EXPECT_TRUE(DragonSprites::page(QStringLiteral("smallA")).isNull());
    EXPECT_FALSE(DragonSprites::page(QStringLiteral("smallB")).isNull());
    DragonSprites::request(small, 0);
    EXPECT_EQ(DragonSprites::recent(QStringLiteral("small")), (QStringList{"smallC", "smallD", "smallA"}));
    EXPECT_TRUE(DragonSprites::page(QStringLiteral("smallB")).isNull());
    EXPECT_FALSE(DragonSprites::page(QStringLiteral("smallA")).isNull());
    // The other class evicts nothing of this one.
    for (int i = 0; i < 4; ++i) {
        DragonSprites::request(large, i);
    }
    EXPECT_EQ(DragonSprites::recent(QStringLiteral("small")), (QStringList{"smallC", "smallD", "smallA"}));
    EXPECT_FALSE(DragonSprites::page(QStringLiteral("smallC")).isNull());
    DragonSprites::reset();
}

// The gaps stand for display rates: 1/120 s is half a sixtieth and gives step 0.5, while 1/60 s
// and 1/30 s give step 1. A gap of 3.5 sixtieths or a step back in time says nothing about the
// rate, so the step in force stays.
TEST(DragonPacer, StepsFollowTheCallsAndTheLoopWraps) {
    const struct {
        double step;  // in force before
        double gap;   // seconds between two calls
        double after;
    } cases[] = {{1, 1 / 120.0, 0.5},  {0.5, 1 / 60.0, 1}, {0.5, 1 / 30.0, 1},
                 {0.5, 3.5 / 60, 0.5}, {1, 3.5 / 60, 1},   {0.5, -1 / 60.0, 0.5}};
    for (const auto& c : cases) {
        dragon::Pacer p;
        // The step is set before the first call, which has no earlier call to measure from and so
        // only records the time and the phase.
        p.tickStep = c.step;
        p.frameAt(5.0041);
        p.frameAt(5.0041 + c.gap);
        EXPECT_EQ(p.tickStep, c.after) << c.step << " " << c.gap;
        ASSERT_TRUE(p.tickPhase);
        if (c.after != c.step) {  // the phase was cleared and jumps to this call
            // 5.0041 s and the gaps stay inside the first loop, so this needs no wrapping to match
            // the pacer's own value.
            const double m = (5.0041 + c.gap) * 60;
            EXPECT_NEAR(*p.tickPhase, m / c.after - std::floor(m / c.after), 1e-9);
        }
    }
    dragon::Pacer a;
    a.frameAt(1.0041);
    a.frameAt(1.0041 + 1 / 60.0);
    // The copy carries the same step and phase. Both then jump to the same place in the loop, one
    // of them three loops of 19.1 s later, and must give the same frame.
    dragon::Pacer b = a;
    EXPECT_EQ(a.frameAt(3.2083), b.frameAt(3 * 19.1 + 3.2083));
    dragon::Pacer c;
    EXPECT_EQ(c.frameAt(19.1), 0);  // the loop restarts at frame 0
    // Repeated calls at one time (the two passes of a frame) keep the frame.
    dragon::Pacer d;
    // A repeated time gives the same phase, so there is no error to correct and nothing drifts
    // between the two passes.
    const int first = d.frameAt(7.3041);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d.frameAt(7.3041), first);
    }
}

// Publishes the sheet directly, so these tests depend on neither the loader nor the event loop.
class DragonPaint : public ::testing::Test {
protected:
    void SetUp() override {
        DragonSprites::reset();
        Sheet sheet = Sheet::parse(fixture());
        for (const char* name : {"l0.png", "l1.png", "s0.png"}) {
            sheet.files.emplace(QLatin1String(name), png(QSize(8, 8)));
        }
        DragonSprites::publish(std::move(sheet));
    }
    void TearDown() override { DragonSprites::reset(); }
    // Paints both passes at loop second `second` (the fixture's moments are one second apart).
    canvas::CallLogCanvas paint(double second, double radius = 40, double scale = 1) {
        canvas::CallLogCanvas log(scale);
        PocketDragonEffect effect;
        effect.paintBack(log, QPointF(0, 0), radius, second);
        effect.paintFront(log, QPointF(0, 0), radius, second);
        return log;
    }
};

// Between them the two passes draw the dragon exactly once. Circles are drawn only for the shadow
// and ovals only for the ring, so counting calls by name tells the parts apart.
TEST_F(DragonPaint, ShadowDragonAndPassesByMoment) {
    // The times lie in the middle of the moments, so the pacer's shift of about a frame cannot
    // select a neighbour.
    const struct {
        double second;
        int shadows;
        int sprites;
    } cases[] = {{0.5, 1, 1}, {1.5, 0, 1}, {2.5, 0, 1}, {3.5, 1, 1}};
    for (const auto& c : cases) {
        const auto log = paint(c.second);
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), c.shadows) << c.second;  // 0.01 none, 0.011 one
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), c.sprites) << c.second;
    }
    // Moment 1 is behind the avatar: drawn in the back pass only.
    canvas::CallLogCanvas back;
    PocketDragonEffect effect;
    effect.paintBack(back, QPointF(0, 0), 40, 1.5);
    EXPECT_EQ(back.count(QStringLiteral("drawImageRect")), 1);
    canvas::CallLogCanvas front;
    effect.paintFront(front, QPointF(0, 0), 40, 1.5);
    EXPECT_EQ(front.count(QStringLiteral("drawImageRect")), 0);
}

TEST_F(DragonPaint, ASmallerDecodedClassStandsInForTheChosenOne) {
    // At scale 4 the large class is chosen; moment 2 lies on its page l1, not yet decoded.
    auto log = paint(2.5, 40, 4);
    ASSERT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
    EXPECT_TRUE(DragonSprites::recent(QStringLiteral("large")).contains(QStringLiteral("l1.png")));
    // Once l1 is dropped from the large class's pages, the small class (ppu 16) is drawn instead.
    DragonSprites::reset();
    // The class still lists l1.png, but the sheet holds no bytes for it, so the page can never be
    // decoded.
    Sheet broken = Sheet::parse(fixture());
    broken.files.emplace(QStringLiteral("s0.png"), png(QSize(8, 8)));
    broken.files.emplace(QStringLiteral("l0.png"), png(QSize(8, 8)));
    DragonSprites::publish(std::move(broken));
    DragonSprites::request(DragonSprites::sheet()->classes[0], 0);
    log = paint(2.5, 40, 4);
    const auto drawn = log.named(QStringLiteral("drawImageRect"));
    ASSERT_EQ(drawn.size(), 1u);
    const double u = PocketDragonEffect::unitFor(40);
    // The sprite is 8 page pixels wide and the small class has 16 pixels per unit, so it covers
    // half a unit. The large class would give 8 * u / 64.
    EXPECT_NEAR(drawn[0].bounds.width(), 8 * u / 16, 1e-9);  // the small sprite, scaled up
}

// The ring lives from 12 to 14 s. At both ends its fade is 0, so it is absent there as well as
// outside them.
TEST_F(DragonPaint, TheRingShowsOnlyInsideItsLifeAndLargerOnSmallAvatars) {
    const Sheet& sheet = *DragonSprites::sheet();
    for (double t : {11.9, 12.0, 14.0, 14.5}) {
        EXPECT_FALSE(PocketDragonEffect::ringAt(sheet, QPointF(0, 0), 40, t)) << t;
    }
    EXPECT_TRUE(PocketDragonEffect::ringAt(sheet, QPointF(0, 0), 40, 13));
    // One loop later the ring shows again, because the time is wrapped before it is compared.
    EXPECT_TRUE(PocketDragonEffect::ringAt(sheet, QPointF(0, 0), 40, 19.1 + 13));
    const auto small = PocketDragonEffect::ringAt(sheet, QPointF(0, 0), 29.9, 13);
    const auto large = PocketDragonEffect::ringAt(sheet, QPointF(0, 0), 30, 13);
    // The unit itself may differ between the two radii, so its ratio is taken out to leave only
    // the factor 1.3 for avatars below 30.
    const double unitRatio = PocketDragonEffect::unitFor(29.9) / PocketDragonEffect::unitFor(30);
    EXPECT_NEAR(small->radius / large->radius, 1.3 * unitRatio, 1e-12);
    EXPECT_NEAR(small->width / large->width, 1.3 * unitRatio, 1e-12);
    const auto log = paint(13);
    EXPECT_EQ(log.count(QStringLiteral("drawOval")), 2);  // two blurred strokes
}

// Fewer than three points come back unchanged. Of the six points around the square, (1, 1) lies
// inside and (1, 0) lies on an edge, so only the four corners remain.
TEST_F(DragonPaint, TheKeepClearRegionIsTheHullOfTheOutlines) {
    EXPECT_EQ(PocketDragonEffect::hull({{0, 0}, {1, 0}}), (std::vector<QPointF>{{0, 0}, {1, 0}}));
    const auto square = PocketDragonEffect::hull({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 0}});
    EXPECT_EQ(square.size(), 4u);
    PocketDragonEffect effect;
    EXPECT_TRUE(effect.hasHeadRoom());
    EXPECT_TRUE(effect.headRoom(40)->crossings.empty());  // the fixture has no hulls
    DragonSprites::reset();
    Sheet sheet = Sheet::parse(withRoutine(
        QStringLiteral("hulls"),
        QJsonObject{{QStringLiteral("0"),
                     QJsonArray{QJsonArray{-0.5, 0.1}, QJsonArray{0.5, 0.1}, QJsonArray{0, -1}}}}));
    // The empty room for radius 40 was cached from the earlier sheet. The new serial must make the
    // effect drop it, or the next check would still see no crossings.
    DragonSprites::publish(std::move(sheet));
    const auto room = effect.headRoom(40);
    EXPECT_FALSE(room->crossings.empty());
    // Compares pointers: the same radius must give the very same object.
    EXPECT_EQ(effect.headRoom(40), room);  // cached per radius
    EXPECT_NE(effect.headRoom(41), room);
}

// Uses no test source, so the files come from the startup bundle. Building the art starts the
// load, as the effect's constructor calls DragonSprites::load().
TEST(DragonShipped, TheShippedSheetLoadsAndTheRegistryBuildsTheDragon) {
    DragonSprites::reset();
    auto art = avatarEffectArtFor(QStringLiteral("avatar.dragon"));
    ASSERT_NE(dynamic_cast<PocketDragonEffect*>(art.get()), nullptr);
    for (int i = 0; i < 50 && !DragonSprites::finished(); ++i) {
        QCoreApplication::processEvents();
    }
    const Sheet* sheet = DragonSprites::sheet();
    ASSERT_NE(sheet, nullptr);
    // The last moment starts at 19.0 s, a tenth of a second before the 19.1 s loop ends.
    EXPECT_NEAR(sheet->times.back(), 19.0, 1e-9);
    EXPECT_GE(sheet->classes.size(), 2u);
    canvas::CallLogCanvas log;
    // Only the front pass is painted, so the sprite counted below also shows that the still moment
    // lies in front of the avatar.
    art->paintFront(log, QPointF(0, 0), 40, art->stillTime());
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);  // seated on the head
    EXPECT_FALSE(art->headRoom(40)->crossings.empty());
    DragonSprites::reset();
}

}  // namespace
}  // namespace zt::cosmetics
