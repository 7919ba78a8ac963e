// What opening a chat screen costs its character cache: a CharacterInfoBloc built over a preferences
// store holding 2,000 cached characters, which reads every entry into memory before the first event.
// Measured:
//  - BM_InfoBlocPreload: constructing the holder (the preload reads, parses and turns each entry into
//    a Character);
//  - BM_DecodeTexts: parsing the same 2,000 stored JSON texts alone (the baseline).
// Prints "ratio=" of the first to the second last.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "bench/bench_support.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// Compares building a character holder from stored entries with just parsing the same JSON. World
// writes each entry to the preferences store and also keeps its text in a list, so both benchmarks
// work on identical strings. It is built on the first call to world(), before the timed loop,
// which keeps the setup out of the figures. main then reports the ratio of the two.
constexpr int kCharacters = 2000;

// Makes one entry's JSON from its index. Taking i modulo 40 spreads the 2,000 characters over 40
// creators, 50 each, and the largest timestamp, 1,700,101,999, still fits an int.
QJsonObject character(int i) {
    return {
        {"character_id"_L1, u"char_%1"_s.arg(i)},
        {"name"_L1, u"Character %1"_s.arg(i)},
        {"description"_L1, u"A traveller from the northern hills, number %1."_s.arg(i)},
        {"avatar_image_id"_L1, u"img_%1"_s.arg(i)},
        {"personality"_L1, u"Calm, curious and slow to anger."_s},
        {"tag"_L1, u"character-%1"_s.arg(i)},
        {"created_by"_L1, u"user_%1"_s.arg(i % 40)},
        {"created_at"_L1, 1'700'000'000 + i},
        {"updated_at"_L1, 1'700'100'000 + i},
        {"profile_sections"_L1,
         QJsonArray{QJsonObject{
             {"title"_L1, u"Facts"_s},
             {"kind"_L1, u"facts"_s},
             {"entries"_L1, QJsonArray{QJsonObject{{"label"_L1, u"Height"_s}, {"value"_L1, u"180 cm"_s}}}}}}},
        {"border"_L1, u"border.aurora"_s}};
}

// Members are initialised in declaration order, and each one refers to those above it: the store
// needs the directory, the cache needs the store and the HTTP service needs the tokens. Moving one
// up would hand out a reference to something not yet built.
struct World {
    QTemporaryDir dir;
    zt::prefs::Preferences prefs{dir.filePath(u"prefs.json"_s)};
    zt::CharacterCacheDataSource cache{prefs};
    zt::testing::FakeIdTokenSource tokens;
    zt::HttpService http{tokens};
    std::unique_ptr<zt::CharacterService> service;
    std::unique_ptr<zt::CharacterRepository> repository;
    QStringList texts;

    World() {
        zt::dotenv::env().loadFromString(u"CHARACTER_API_URL=http://127.0.0.1:1/character"_s);
        // Created here and not in the member list, so that the URL setting above is already
        // loaded.
        service = std::make_unique<zt::CharacterService>(zt::CharacterService::BalanceRefresher{}, http);
        repository = std::make_unique<zt::CharacterRepository>(*service, cache,
                                                               std::make_unique<zt::CharacterChanges>());
        for (int i = 0; i < kCharacters; ++i) {
            const QJsonObject entry{{"character"_L1, character(i)},
                                    {"cached_at"_L1, u"2026-12-01T10:00:00"_s}};
            const QString text = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
            // The key is built from the same id that character(i) puts inside the entry.
            prefs.setString(zt::CharacterCacheDataSource::infoKey(u"char_%1"_s.arg(i)), text);
            texts.append(text);
        }
    }
};

// A plain static, unlike a leaked pointer, is destroyed at exit, and the temporary directory is
// removed with it.
World& world() {
    static World w;
    return w;
}

void BM_InfoBlocPreload(benchmark::State& bench) {
    World& w = world();
    for (auto _ : bench) {
        // A new holder per iteration makes the preload run again each time. Its destruction at the
        // end of the scope is timed too.
        zt::CharacterInfoBloc info(*w.repository);
        benchmark::DoNotOptimize(info.knownCount());
    }
}
BENCHMARK(BM_InfoBlocPreload)->Unit(benchmark::kMillisecond);

void BM_DecodeTexts(benchmark::State& bench) {
    World& w = world();
    for (auto _ : bench) {
        int objects = 0;
        for (const QString& text : w.texts) {
            // Includes the conversion from UTF-16 to UTF-8, as fromJson takes bytes. Text that
            // fails to parse gives a null document and counts as 0.
            objects += QJsonDocument::fromJson(text.toUtf8()).isObject() ? 1 : 0;
        }
        benchmark::DoNotOptimize(objects);
    }
}
BENCHMARK(BM_DecodeTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Debug logging is turned off before anything runs, so that writing log lines does not add to
    // the measured time.
    QLoggingCategory::setFilterRules(u"zt.*.debug=false"_s);
    return zt::bench::runWithRatio(argc, argv, "BM_InfoBlocPreload", "BM_DecodeTexts");
}
