// Paint cost per frame of the shop: the shop screen over the seeded shop scrolling by 24 px a frame,
// and the theme shop during its featured reveal (the page scrolling towards the featured card), each
// painted into an image and set against a plain fill of the same area. The shop answer comes from
// the stand-in once; nothing else goes on the network.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "bench/app_theme.h"
#include "bench/paint_floor.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/theme_shop_service.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_cubit.h"
#include "features/shop/presentation/shop_screen.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "l10n/localizations.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace {

// Measures painting by moving a scroll bar and rendering the whole screen into an image, with no
// wait for the window system. One fixture, made on the first call, starts the fake service, loads
// the catalogues, registers the services and puts both screens side by side in one window. All the
// benchmarks share that fixture and its image, so the screens and the fill work on the same
// pixels. The QApplication has to exist before the first benchmark runs, because the fixture holds
// widgets.
constexpr QSize kArea(900, 800);

struct Fixture {
    Fixture() {
        zt::bench::useAppTheme();
        service.start();
        zt::fake::seedCosmetics(service);
        tokens.token = QStringLiteral("me");
        preferences = std::make_unique<zt::prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        http = std::make_unique<zt::HttpService>(tokens);
        credits = std::make_shared<zt::CreditsService>(*http, *preferences,
                                                       service.url(zt::fake::base::credits).toString());
        catalog = zt::testing::await(zt::CosmeticsCatalog::load());
        shop = std::make_shared<zt::CosmeticsShopService>(*catalog, *credits, *http, *preferences);
        // Waits for the answer here, so the request is over before the screens are made and timed.
        zt::testing::await(shop->refresh());
        themeCatalog = zt::testing::await(zt::ThemeCatalog::load());
        cubit = std::make_shared<zt::ThemeCubit>(*themeCatalog, *preferences, QStringLiteral("me"));
        themes = std::make_shared<zt::ThemeShopService>(*themeCatalog, *credits, *http, *preferences, *cubit);
        // Registered before the page is pushed: the screens are given no services through their
        // constructors.
        zt::locator::Locator& registry = zt::locator::locator();
        registry.registerSingleton<zt::CosmeticsCatalog>(catalog);
        registry.registerSingleton<zt::CreditsService>(credits);
        registry.registerSingleton<zt::CosmeticsShopService>(shop);
        registry.registerSingleton<zt::ThemeCubit>(cubit);
        registry.registerSingleton<zt::ThemeShopService>(themes);

        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* navigator = new zt::Navigator;
        layout->addWidget(navigator);
        // The builder sets shopScreen and themeScreen, so it must have run before the search for
        // the scroll area below and before the first frame.
        navigator->push(std::make_unique<zt::ShownAtOncePageRoute>(
            zt::RouteSettings{QStringLiteral("home"), QVariant()}, [this] {
                auto* pages = new QWidget;
                new zt::LocalizationScope(u"en", pages);
                auto* column = new QHBoxLayout(pages);
                column->setContentsMargins(0, 0, 0, 0);
                shopScreen = new zt::ShopScreen(QStringLiteral("bench"), pages);
                // Passes the last paid theme, or nothing when there is none, since last() must not
                // be called on an empty list.
                themeScreen = new zt::ThemeShopScreen(themeCatalog->paid().isEmpty()
                                                          ? std::nullopt
                                                          : std::optional(themeCatalog->paid().last().id),
                                                      std::nullopt, pages);
                column->addWidget(shopScreen);
                column->addWidget(themeScreen);
                return pages;
            }));
        // Twice the image's width, 1800 by 800, so each of the two screens has room for its own
        // 900.
        window.resize(kArea.width() * 2, kArea.height());
        window.show();
        // The condition never holds, so this runs for its whole limit of 300 and lets the screens
        // settle before they are timed.
        zt::testing::spinUntil([] { return false; }, 300);
        // Found by object name, so the name must match the one set inside the shop screen;
        // findChild gives null otherwise, and scrollFrame needs a real area.
        shopScroll = shopScreen->findChild<QScrollArea*>(QStringLiteral("shop-home"));
    }
    zt::fake::FakeService service;
    QTemporaryDir dir;
    zt::testing::FakeIdTokenSource tokens;
    std::unique_ptr<zt::prefs::Preferences> preferences;
    std::unique_ptr<zt::HttpService> http;
    std::shared_ptr<zt::CreditsService> credits;
    std::shared_ptr<zt::CosmeticsCatalog> catalog;
    std::shared_ptr<zt::CosmeticsShopService> shop;
    std::optional<zt::ThemeCatalog> themeCatalog;
    std::shared_ptr<zt::ThemeCubit> cubit;
    std::shared_ptr<zt::ThemeShopService> themes;
    QWidget window;
    zt::ShopScreen* shopScreen = nullptr;
    zt::ThemeShopScreen* themeScreen = nullptr;
    QScrollArea* shopScroll = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void scrollFrame(QWidget* screen, QScrollArea* area, QImage& frame) {
    QScrollBar* bar = area->verticalScrollBar();
    const int next = bar->value() + 24;
    // Starts again from the top once a step would pass the end: with a maximum of 100 the values
    // go 24, 48, 72, 96, then 0. A page too short to scroll stays at 0 and is still painted.
    bar->setValue(next > bar->maximum() ? 0 : next);
    screen->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

void BM_ShopScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        scrollFrame(f.shopScreen, f.shopScroll, f.frame);
    }
}
// Counts the processor time of all the process's threads, so painting handed to another thread is
// included.
BENCHMARK(BM_ShopScrollFrame)->MeasureProcessCPUTime();

// Moves the page by hand in equal steps instead of following an animation, so the frames don't
// depend on a timer.
void BM_FeaturedRevealFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A reveal frame: the page moves towards the featured card and is painted.
        scrollFrame(f.themeScreen, f.themeScreen->scrollArea(), f.frame);
    }
}
BENCHMARK(BM_FeaturedRevealFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, because Qt picks its platform plug-in in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::timeByCpu();
    // Both screens are set against the same fill. The names are plain strings, so renaming a
    // benchmark function means changing them here too.
    return zt::bench::runWithRatiosSlowestLast(
        argc, argv, {{"BM_ShopScrollFrame", "BM_PlainFill"}, {"BM_FeaturedRevealFrame", "BM_PlainFill"}});
}
