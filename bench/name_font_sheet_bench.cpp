// The name font sheet while it scrolls: each frame moves the list by 7 px and paints the whole sheet
// (38 fonts and 17 frames, a price on the rows not owned); against a plain fill of the same area.
// Prints "ratio=<ours/baseline>" last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/cosmetics/name_frames.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/cosmetics/presentation/name_font_picker.h"
#include "features/shop/commerce_services.h"
#include "l10n/localizations.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace {

// Both benchmarks paint this size, so the ratio compares equal numbers of pixels.
constexpr QSize kArea(500, 700);

// The services the sheet runs with, filled from the full font and frame lists. Member order
// matters: preferences needs the path from dir, and http is built on tokens, so each is declared
// after what it uses and destroyed before it.
struct World {
    QTemporaryDir dir;
    zt::prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    zt::testing::FakeIdTokenSource tokens;
    zt::HttpService http{tokens};
    std::shared_ptr<zt::CosmeticsCatalog> catalog;
    std::shared_ptr<zt::CreditsService> credits;
    std::shared_ptr<zt::CosmeticsShopService> shop;

    World() {
        QList<zt::CosmeticItem> items;
        for (const zt::NameFont& font : zt::NameFonts::all()) {
            // The item's name is its id without the first five characters; frames below drop six.
            items.append({font.id, zt::CosmeticKind::nameFont, font.id.mid(5), 60});
        }
        for (const zt::NameFrame& frame : zt::NameFrames::all()) {
            items.append({frame.id, zt::CosmeticKind::nameFrame, frame.id.mid(6), 40});
        }
        catalog = std::make_shared<zt::CosmeticsCatalog>(items);
        credits = std::make_shared<zt::CreditsService>(http, preferences, QString());
        // Built last, since it takes the catalog and the credits by dereferencing their pointers.
        shop = std::make_shared<zt::CosmeticsShopService>(*catalog, *credits, http, preferences);
        auto& registry = zt::locator::locator();
        registry.registerSingleton<zt::CosmeticsCatalog>(catalog);
        registry.registerSingleton<zt::CreditsService>(credits);
        registry.registerSingleton<zt::CosmeticsShopService>(shop);
    }
};

void BM_SheetScrollFrame(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the singletons are then registered once, on the first call.
    static World world;
    QWidget window;
    new zt::LocalizationScope(u"en", &window);
    window.resize(kArea);
    zt::NameStyling styling;
    auto* sheet = new zt::NameFontSheet(QStringLiteral("Kim Lee"), styling.partsOf(QStringLiteral("Kim Lee")),
                                        {}, &window);
    sheet->resize(kArea);
    window.show();
    // Lets the pending show and layout events run, so that the scroll bar has its range before the
    // loop reads it.
    QCoreApplication::processEvents();
    // Looked up by object name, so a rename in the sheet must be repeated here.
    auto* list = sheet->findChild<QScrollArea*>(QStringLiteral("name-fonts-list"));
    QScrollBar* bar = list->verticalScrollBar();
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    int step = 7;
    for (auto _ : state) {
        // Turns round at either end instead of letting setValue clamp, which would repaint an
        // unmoved list. With a maximum of 100, a bar at 98 would reach 105, so the step becomes -7
        // and the bar goes to 91.
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) {
            step = -step;
        }
        bar->setValue(bar->value() + step);
        QPainter painter(&frame);
        sheet->render(&painter);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_SheetScrollFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    int shade = 0;
    for (auto _ : state) {
        QPainter painter(&frame);
        // The blue channel cycles from 244 down to 237, so successive fills differ in colour.
        painter.fillRect(frame.rect(), QColor(240, 240, 244 - (shade++ & 7)));
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // The strings are the names of the benchmark functions above and must change with them; the
    // sheet comes first because the ratio is ours over the baseline.
    return zt::bench::runWithRatio(argc, argv, "BM_SheetScrollFrame", "BM_PlainFill");
}
