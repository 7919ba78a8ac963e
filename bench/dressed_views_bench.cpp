// Paint cost per frame of 200 dressed rows (an avatar at r 24 with its border and a 300 × 48 bubble
// in its decoration, through the row helpers, the clock stepping 1/30 s a frame), and of the
// customize screen at 1300 × 800 with its animated tile and card preview, each against a plain fill
// of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include "bench/app_theme.h"
#include "bench/paint_floor.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/dressed_views.h"
#include "features/auth/domain/user.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace {

constexpr int kRows = 200;
constexpr QSize kRow(450, 60);
// Two columns of 450 px and 100 lines of 60 px, so 900 × 6000. Changing kRow means changing this
// too.
constexpr QSize kRowsArea(900, kRows / 2 * 60);
constexpr QSize kScreen(1300, 800);

const QStringList kBorders = {QStringLiteral("border.thornrose"), QStringLiteral("border.sakura"),
                              QStringLiteral("border.prism"), QStringLiteral("border.gold")};
const QStringList kBubbles = {QStringLiteral("bubble.vines"), QStringLiteral("bubble.lace"),
                              QStringLiteral("bubble.frost")};

// Everything both benchmarks paint, built once. The looks are applied before any row is painted,
// and the customize screen comes last because it needs the catalogue.
struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &root);
        QList<zt::CosmeticItem> items;
        for (const QString& id : kBorders) {
            items.append({id, zt::CosmeticKind::border, id, 10});
        }
        for (const QString& id : kBubbles) {
            items.append({id, zt::CosmeticKind::bubble, id, 10});
        }
        catalog = std::make_unique<zt::CosmeticsCatalog>(items);
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{}, &clock);
        appearance = std::make_unique<zt::AppearanceService>([] {}, QStringLiteral("http://127.0.0.1:9"),
                                                             *http, preferences, &clock);
        // Four borders against three bubbles give 12 different pairs before they repeat: row 13
        // wears border 1 and bubble 1, as row 1 does.
        for (int i = 0; i < kRows; ++i) {
            zt::AppearanceUpdatedResponse event;
            event.userId = QStringLiteral("u%1").arg(i);
            event.border = kBorders[i % kBorders.size()];
            event.hasBubble = true;
            event.bubble = kBubbles[i % kBubbles.size()];
            appearance->apply(event);
        }
        rows = std::make_unique<zt::DressedRows>(zt::DressedLooks(appearance.get(), catalog.get()));
        // On the fake clock, so the rows' time does not run by itself; paintRows() sets it frame
        // by frame.
        scope = new zt::CosmeticClockScope(&root, 30, clock);
        root.resize(kRowsArea);

        zt::CustomizeServices services;
        services.catalog = catalog.get();
        services.user = [] {
            return std::optional<zt::User>(
                zt::User{QStringLiteral("me"), {}, QStringLiteral("Wren"), {}, {}, false});
        };
        // Built under root, which already has a localization scope, then detached to become a
        // window of its own. From there it no longer sits below root, so it gets a scope of its
        // own. setParent() hides a widget, so show() has to come after it.
        customize = new zt::CustomizeScreen(services, std::nullopt, zt::CosmeticKind::border, &root);
        customize->setParent(nullptr);
        new zt::LocalizationScope(u"en", customize);
        customize->resize(kScreen);
        // byId() is dereferenced unchecked: this holds because the catalogue above was filled from
        // kBorders.
        customize->pick(zt::CosmeticKind::border, *catalog->byId(kBorders[0]));
        customize->show();
        // Delivers the events that showing the screen has queued, so they do not fall into a
        // measured frame.
        QCoreApplication::processEvents();
    }

    QWidget root;
    zt::async::FakeClock clock;
    zt::testing::FakeIdTokenSource tokens;
    QTemporaryDir dir;
    // Takes its path from dir, which must stay declared above it.
    zt::prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<zt::CosmeticsCatalog> catalog;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::AppearanceService> appearance;
    std::unique_ptr<zt::DressedRows> rows;
    zt::CosmeticClockScope* scope = nullptr;
    zt::CustomizeScreen* customize = nullptr;
    // About 21.6 MB (900 × 6000 pixels of 4 bytes), far more than the screen's 4.2 MB, so each
    // benchmark has a fill of its own size to compare with.
    QImage rowsFrame{kRowsArea, QImage::Format_ARGB32_Premultiplied};
    QImage screenFrame{kScreen, QImage::Format_ARGB32_Premultiplied};
    // Seconds reached so far. It carries over between calls, so the clock moves only forward
    // through warm-up and measured runs alike.
    double t = 0;
};

// Built at the first call, which must come after main() has made the QApplication, since it
// creates widgets. It is never deleted, so no widget is destroyed after the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void paintRows(Fixture& f) {
    const zt::DressedRowTime time{f.scope, true, true, 1, std::nullopt};
    {
        // A new time for every frame, so that animated art cannot be repainted as it was; 30 calls
        // make one second.
        f.t += 1.0 / 30;
        f.scope->shared().clock().setSeconds(f.t);
        QPainter painter(&f.rowsFrame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(f.rowsFrame.rect(), QColor(30, 30, 36));
        for (int i = 0; i < kRows; ++i) {
            // Even rows go left, odd ones right. Row 7 is at (450, 180): its avatar starts at
            // (458, 186), and its bubble spans x 530 to 830, inside the column that ends at 900.
            const QPointF at((i % 2) * kRow.width(), (i / 2) * kRow.height());
            const QString user = QStringLiteral("u%1").arg(i);
            const QRectF avatar(at + QPointF(8, 6), QSizeF(48, 48));
            // The name must match the ids the fixture applied, or the row has no look. The
            // callback draws in the frame's coordinates.
            f.rows->paintAvatar(painter, avatar, user, 24, time, [&](QPainter& p) {
                p.setBrush(QColor(200, 120, 60));
                p.drawEllipse(avatar);
            });
            const QRectF bubble(at + QPointF(80, 6), QSizeF(300, 48));
            // The row's key is its own and the same in every frame. The text's position is the
            // same for all rows, as it is given relative to the bubble and not to the frame.
            f.rows->paintBubble(painter, QStringLiteral("row-%1").arg(i), bubble, user, std::nullopt, false,
                                QColor(240, 240, 250), 18, false, time, 1, [](QPainter& p) {
                                    p.drawText(QPointF(12, 28), QStringLiteral("The caravan leaves at dawn"));
                                });
        }
        painter.end();
        benchmark::DoNotOptimize(f.rowsFrame.constBits());
    }
}

void BM_DressedRowsFrame(benchmark::State& state) {
    Fixture& f = fixture();
    // The first frames build each art's geometry, sprites and the bubbles' still layers; sprites are
    // made on worker threads, and each one that arrives redraws what was drawn without it, so the
    // warm-up waits for them before the frames are counted.
    for (int i = 0; i < 4; ++i) {
        paintRows(f);
        // Waiting comes before processEvents() so that what the finished jobs have posted to this
        // thread is delivered in the same round, ready for the next paint.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        paintRows(f);
    }
}
// Counts the CPU time of every thread, so work handed to the workers is part of the frame's
// figure.
BENCHMARK(BM_DressedRowsFrame)->MeasureProcessCPUTime();

void BM_RowsPlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // Fills the very image the rows are painted into, so both figures cover the same pixels and
    // format.
    zt::bench::plainFillFrames(state, f.rowsFrame, kRowsArea);
}
BENCHMARK(BM_RowsPlainFill)->MeasureProcessCPUTime();

void BM_CustomizeScreenFrame(benchmark::State& state) {
    Fixture& f = fixture();
    // On one core (countOnOneCore() says why: the frame read 0.67 to 1.6 ms), after the sprites and
    // renders the rows' frames left on the workers.
    const zt::bench::OnOneCore oneCore({&zt::cosmetics::ahead::pool()});
    // One uncounted render takes the first-paint work, and the events it queued are handled before
    // the loop starts.
    f.customize->render(&f.screenFrame);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        f.customize->render(&f.screenFrame);
        benchmark::DoNotOptimize(f.screenFrame.constBits());
    }
}
BENCHMARK(BM_CustomizeScreenFrame)->MeasureProcessCPUTime();

void BM_ScreenPlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.screenFrame, kScreen);
}
BENCHMARK(BM_ScreenPlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application is constructed, so this must come first. It
    // replaces a value set from outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // Each pair names a benchmark and then its plain fill. The names are plain strings, so
    // renaming a function above means renaming it here.
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_CustomizeScreenFrame", "BM_ScreenPlainFill"}, {"BM_DressedRowsFrame", "BM_RowsPlainFill"}});
}
