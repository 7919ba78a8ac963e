// One frame of the dice studio at 1300 px with 24 spinning swatches (24 ready-made sets, each turning
// on its tile, below the dice grid of the ten built-ins and 12 own themes), rendered as the window
// paints it, against a plain fill of the same area. The face atlases are baked before the timing
// starts, as a visit leaves them once its first frames have come.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/auth/id_token_source.h"
#include "core/services/dice_service.h"
#include "core/services/http_service.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "l10n/localizations.h"

namespace {

using namespace zt;

// Both benchmarks size their image from this one constant, 1300 × 1400 or 1,820,000 pixels, so a
// change to it keeps the frame and its floor on equal areas.
constexpr QSize kWindow(1300, 1400);

// Hands out an empty token at once, which lets the HttpService in Studio be built without any
// sign-in.
class NoTokens : public IdTokenSource {
public:
    QCoro::Task<QString> getIdToken() override { co_return QString(); }
    void clearIdTokenCache() override {}
};

// A catalogue answered at once, without a request.
class ShelfDice : public DiceService {
public:
    ShelfDice(HttpService& http, DiceThemeCatalog catalog)
        : DiceService(http, QString()), catalog_(catalog) {}
    // The member is copied into each result, so repeated calls get the same catalogue.
    QCoro::Task<DiceThemeCatalog> getThemes() override { co_return catalog_; }

private:
    DiceThemeCatalog catalog_;
};

DiceThemeCatalog shelf() {
    DiceThemeCatalog catalog;
    catalog.builtIn = builtInDiceThemes();
    const QList<DiceThemeSpec>& looks = builtInDiceThemes();
    // The looks repeat once the built-ins run out: with ten of them, i = 10 and 11 take looks 0
    // and 1 again. Each copy gets its own id, name and seed.
    for (int i = 0; i < 12; ++i) {
        DiceThemeSpec own = looks[i % looks.size()];
        own.id = QStringLiteral("custom:own-%1").arg(i);
        own.name = QStringLiteral("Own dice %1").arg(i);
        own.custom = true;
        own.seed = 1000 + i;
        catalog.custom.append(own);
    }
    // The looks start three places further on than in the loop above: with ten built-ins, set 0
    // takes look 3 and set 7 wraps round to look 0.
    for (int i = 0; i < 24; ++i) {
        DiceThemeSpec theme = looks[(i + 3) % looks.size()];
        theme.id = QStringLiteral("custom:set-shelf-%1").arg(i);
        theme.custom = true;
        theme.seed = 5000 + i;
        catalog.sets.append(DiceSet{QStringLiteral("shelf-%1").arg(i), QStringLiteral("Shelf set %1").arg(i),
                                    theme, 20 + i, i % 3 == 0});
    }
    return catalog;
}

// Member order matters. Members are destroyed in reverse, so the window and the widgets parented
// to it go before the dice service the screen was handed, and that service goes before the
// HttpService it refers to. The two raw pointers own nothing.
struct Studio {
    NoTokens tokens;
    HttpService http{tokens};
    ShelfDice dice{http, shelf()};
    QWidget window;
    Navigator* navigator = nullptr;
    DiceThemeStudioScreen* screen = nullptr;

    Studio() {
        new LocalizationScope(u"en", &window);
        navigator = new Navigator(&window);
        // A home page has to be on the stack first, because open() below starts from the content
        // of the top route.
        navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), {}},
                                                               [] { return new QWidget; }));
        window.resize(kWindow);
        // No layout ties the navigator to the window, so it is given the size by hand.
        navigator->resize(kWindow);
        window.show();
        DiceStudioServices services;
        services.dice = &dice;
        auto open = DiceThemeStudioScreen::open(navigator->top()->content(), QString(), services);
        (void)open;
        // The screen appears through the event loop, so events are pumped until a route holds it.
        // After 200 rounds without one, screen stays null, which the code below checks for.
        for (int i = 0; i < 200 && !screen; ++i) {
            QApplication::processEvents();
            for (Route* route : navigator->routes()) {
                if (auto* s = qobject_cast<DiceThemeStudioScreen*>(route->content())) {
                    screen = s;
                }
            }
        }
        // Until every swatch has its atlas (baked on workers), a minute at most.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60'000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            // The pause leaves the processor to the workers between rounds.
            QThread::msleep(2);
            if (!screen) {
                break;
            }
            const auto swatches = screen->swatches().all();
            // The empty check is needed because all_of is true for an empty list, which would end
            // the wait before any swatch exists.
            if (!swatches.isEmpty() &&
                std::all_of(swatches.begin(), swatches.end(), [](const auto& s) { return s->hasAtlas(); })) {
                break;
            }
        }
    }
    // Needs a non-null screen. A swatch counts only if it both turns and has its atlas.
    int spinning() const {
        int n = 0;
        for (const auto& s : screen->swatches().all()) {
            n += s->spinning() && s->hasAtlas() ? 1 : 0;
        }
        return n;
    }
};

void BM_StudioFrame(benchmark::State& state) {
    // Built ahead of the loop, so opening the screen and waiting for the bakes stay out of the
    // reading, which covers the CPU time of every thread.
    Studio studio;
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        studio.window.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The null test comes first because spinning() dereferences the screen. A run in which the
    // wait ran out with too few atlases ends here as an error instead of giving a time for a
    // cheaper frame.
    if (!studio.screen || studio.spinning() < 24) {
        state.SkipWithError("the studio did not show 24 turning dice");
    }
}
BENCHMARK(BM_StudioFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The floor: the same area filled once.
void BM_PlainFill(benchmark::State& state) {
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xFFF4F1EA));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since that is when Qt picks its platform. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // The strings repeat the names of the benchmark functions, so renaming a function means
    // changing its string too.
    return zt::bench::runWithRatio(argc, argv, "BM_StudioFrame", "BM_PlainFill");
}
