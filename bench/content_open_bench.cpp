// Opening published content at start: ContentAssets::open over a kept manifest of 2,000 entries
// (the theme index and themes among them, stored with the same bytes the build packages), then the
// theme catalogue read through the start-up bundle; against reading the same theme files straight
// from the build's resources into the same catalogue. Prints "ratio=<ours/baseline>" last.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "bench/bench_support.h"
#include "core/content/content_assets.h"
#include "core/content/content_store.h"
#include "core/content/remote_content.h"
#include "core/errors/app_exception.h"
#include "core/theme/theme_catalog.h"
#include "libs/dotenv/dotenv.h"

namespace {

constexpr int kEntries = 2'000;

// The build's resources read afresh every time (the built-in source keeps texts once read).
class Resources final : public zt::AssetSource {
public:
    QCoro::Task<QString> loadString(QString path, bool) override {
        const std::optional<QByteArray> bytes = zt::BuiltInAssets::read(path);
        if (!bytes) {
            throw zt::Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(path));
        }
        co_return QString::fromUtf8(*bytes);
    }
};

QStringList themePaths() {
    QStringList paths{zt::ThemeCatalog::kIndexPath};
    const QJsonArray ids = QJsonDocument::fromJson(*zt::BuiltInAssets::read(zt::ThemeCatalog::kIndexPath))
                               .object()
                               .value(QStringLiteral("themes"))
                               .toArray();
    for (const QJsonValue& id : ids) {
        paths.append(QStringLiteral("assets/themes/") + id.toString() + QStringLiteral(".json"));
    }
    return paths;
}

// A folder holding a kept manifest of kEntries entries and the stored copies of the theme files.
QTemporaryDir& keptContent() {
    static QTemporaryDir dir;
    static const bool written = [] {
        std::shared_ptr<zt::ContentStore> store = zt::openContentStore(dir.path());
        QJsonObject files;
        for (const QString& path : themePaths()) {
            const QByteArray bytes = *zt::BuiltInAssets::read(path);
            const QString sha = zt::RemoteContent::sha256(bytes);
            store->write(sha, bytes);
            files.insert(path, QJsonObject{{"sha256", sha}, {"size", qint64(bytes.size())}});
        }
        for (int i = files.size(); i < kEntries; ++i) {
            const QByteArray bytes = QByteArray::number(i);
            files.insert(
                QStringLiteral("assets/art/sheet_%1.png").arg(i),
                QJsonObject{{"sha256", zt::RemoteContent::sha256(bytes)}, {"size", qint64(bytes.size())}});
        }
        store->write("manifest.json", QJsonDocument(QJsonObject{{"version", 1}, {"files", files}}).toJson());
        return true;
    }();
    Q_UNUSED(written);
    return dir;
}

// The catalogue's theme count (waitFor needs a value it can default-construct).
QCoro::Task<qsizetype> themeCount(zt::AssetSource* startup, zt::AssetSource* builtIn) {
    // The loading task is named: GCC 12 mishandles a catalogue initialised from an awaited temporary.
    QCoro::Task<zt::ThemeCatalog> loading =
        startup ? zt::ThemeCatalog::load(*startup, *builtIn) : zt::ThemeCatalog::load();
    zt::ThemeCatalog catalog = co_await std::move(loading);
    const qsizetype count = catalog.all().size();
    co_return count;
}

void BM_OpenThenThemesThroughStartup(benchmark::State& state) {
    zt::ContentOpening opening;
    opening.directory = keptContent().path();
    for (auto _ : state) {
        QCoro::waitFor(zt::ContentAssets::open(opening));
        benchmark::DoNotOptimize(QCoro::waitFor(themeCount(nullptr, nullptr)));
    }
    if (zt::ContentAssets::content()->fileCount() != kEntries) {
        state.SkipWithError("the kept manifest was not opened");
    }
    zt::ContentAssets::use(nullptr);
}
BENCHMARK(BM_OpenThenThemesThroughStartup)->Unit(benchmark::kMicrosecond);

void BM_ThemesFromResources(benchmark::State& state) {
    Resources resources;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(themeCount(&resources, &resources)));
    }
}
BENCHMARK(BM_ThemesFromResources)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zt::dotenv::env().loadFromString(QStringLiteral("ENVIRONMENT=bench\n"));
    return zt::bench::runWithRatio(argc, argv, "BM_OpenThenThemesThroughStartup", "BM_ThemesFromResources");
}
