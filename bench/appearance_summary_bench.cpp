// Paint cost of two chat settings views, each against a plain fill of the same area into the same
// frame image:
// - BM_SummaryStreamingFrame: the chat summary sheet at 640 × 800 while a summary streams in: every
//   frame moves the clock 33 ms (the cursor fades), a new piece arrives every third frame, and the
//   sheet is painted. Each repetition streams a summary of its own from the start: the sheet lays out
//   the whole text at every piece, so a summary that kept growing across repetitions would make each
//   one dearer than the last. A repetition is 150 frames (5 s of streaming, 50 pieces), so every
//   repetition and every run paints the same summary;
// - BM_BackdropPickerFrame: the backdrop picker of a channel at 520 px with eight owned backdrops,
//   their plates baked, the clock moved 33 ms (the chosen sample animates) and the picker painted. The
//   summary and its services run on a clock of their own, moved only in the sheet's frames: its pieces and
//   its layout are not the picker's cost.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "bench/paint_floor.h"
#include "core/ai_features/model_settings.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/services/ai/ai_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "features/chat/presentation/settings/chat_backdrop_picker.h"
#include "features/chat/presentation/summary/chat_summary_sheet.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QSize kSheet(640, 800);
constexpr QSize kPicker(520, 420);

// A summary that keeps arriving: one sentence every 100 ms of fake time, without end.
class EndlessSummaries : public zt::ChatSummaryService {
public:
    using ChatSummaryService::ChatSummaryService;
    QCoro::Task<void> startSummaryGeneration(QString, QString, qint64, QList<zt::Message>, ChunkSink onChunk,
                                             std::shared_ptr<bool> cancelled) override {
        for (int i = 0;; ++i) {
            QCoro::Task<> pause = zt::async::sleep(*clock, 100);
            co_await std::move(pause);
            if (cancelled && *cancelled) {
                co_return;
            }
            onChunk(zt::AiStreamChunk{i % 6 == 5 ? u"\n\n## Chapter %1\n\n"_s.arg(i / 6 + 2)
                                                 : u"The lanterns swing as the tide rolls in, and the crew "
                                                   "argues over the map. "_s,
                                      false, std::nullopt});
        }
    }
    zt::async::Clock* clock = nullptr;
};

struct Fixture {
    Fixture() : connectivity(std::make_unique<zt::testing::FakeReachabilitySource>()) {
        zt::async::setDefaultClock(&clock);
        new zt::LocalizationScope(u"en", &window);
        zt::dotenv::env().loadFromString(u"WEBSOCKET_URL=ws://127.0.0.1:9"_s);
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{}, &sheetClock);
        ai = std::make_unique<zt::AiService>(*http, u"http://127.0.0.1:9"_s, &sheetClock);
        zt::WebSocketService::Options options;
        options.clock = &sheetClock;
        socket = std::make_unique<zt::WebSocketService>(tokens, connectivity, nullptr, nullptr, options);
        store = std::make_unique<zt::SqliteSummaryStore>(zt::cache_testing::memoryDatabase());
        summaries = std::make_unique<EndlessSummaries>(*store, *ai, *socket, &sheetClock);
        summaries->clock = &sheetClock;
        credits = std::make_unique<zt::CreditsService>(*http, prefs.preferences, u"http://127.0.0.1:9"_s);

        zt::ChatSummaryBottomSheet::Services s;
        s.summaries = summaries.get();
        s.credits = credits.get();
        s.modelSettings = [] {
            zt::ModelSettings own;
            own.key = zt::SavedModelKey{u"openrouter"_s, u"some-model"_s, u"…abcd"_s};
            return own;
        };
        s.consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        s.clock = &sheetClock;
        zt::SummaryMessages messages;
        zt::Message line;
        line.content = u"The door creaks open."_s;
        messages.loaded = [line]() -> std::optional<QList<zt::Message>> { return QList<zt::Message>{line}; };
        sheet = new zt::ChatSummaryBottomSheet(u"c1"_s, 1, messages, s, &window);
        sheet->resize(kSheet);

        zt::Chat main;
        main.id = u"main"_s;
        main.title = u"The Lantern Inn"_s;
        main.nameplate = u"nameplate.aurora"_s;
        zt::Chat channel = main;
        channel.id = u"lore"_s;
        channel.title = u"lore"_s;
        channel.description = u"Where the old stories are kept."_s;
        zt::ChannelInfo info;
        info.parentId = u"main"_s;
        info.name = u"lore"_s;
        info.nameplate = u"nameplate.meadow"_s;
        channel.channel = info;
        zt::BackdropServices b;
        const QStringList ids{u"nameplate.aurora"_s,   u"nameplate.cloudsea"_s, u"nameplate.dragonhide"_s,
                              u"nameplate.glacier"_s,  u"nameplate.hearth"_s,   u"nameplate.hollow"_s,
                              u"nameplate.inkpeaks"_s, u"nameplate.meadow"_s};
        QList<zt::CosmeticItem> items;
        for (const QString& id : ids) {
            items.append(zt::CosmeticItem{id, zt::CosmeticKind::nameplate, id.section(u'.', 1), 10});
        }
        b.backdrops = [items] { return items; };
        b.owned = [ids] { return QSet<QString>(ids.cbegin(), ids.cend()); };
        picker = new zt::ChatBackdropPicker(channel, u"nameplate.aurora"_s, b, {}, &window);
        picker->resize(kPicker);

        window.resize(kSheet);
        window.show();
        QCoreApplication::processEvents();
        settlePicker();
    }
    // The picker's plates are baked on a worker at their first paint, and show their plain form until
    // the bake comes back through the event loop: the frames measured are those of the baked plates,
    // as the picker shows them once it has opened. The picker's own frames never run the event loop,
    // so without this a bake would arrive only with a summary frame, and the picker's repetitions
    // before the first of those (they run in a shuffled order) would read the plain plates.
    void settlePicker() {
        const QList<zt::NameplateDecoration*> plates = picker->findChildren<zt::NameplateDecoration*>();
        const auto waiting = [&] {
            return std::any_of(plates.cbegin(), plates.cend(),
                               [](const zt::NameplateDecoration* plate) { return plate->waitingForBake(); });
        };
        QDeadlineTimer deadline(30'000);
        do {
            picker->render(&pickerFrame);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        } while (waiting() && !deadline.hasExpired());
        if (plates.isEmpty() || waiting()) {
            std::fprintf(stderr, "the picker's %lld plates were not baked\n", qlonglong(plates.size()));
            std::exit(1);
        }
        picker->render(&pickerFrame);
    }
    // A new summary from its first pieces, the sheet streaming it (the last run is cancelled by the
    // new one; its task is kept until the end, as a detached one would be).
    void restartSummary() {
        runs.push_back(std::make_unique<QCoro::Task<>>(sheet->generateSummary()));
        for (int i = 0; i < 20; ++i) {
            clock.advance(33);
            sheetClock.advance(33);
            QCoreApplication::processEvents();
        }
    }
    QWidget window;
    zt::async::FakeClock clock;
    zt::async::FakeClock sheetClock;
    zt::testing::FakeIdTokenSource tokens;
    zt::ConnectivityService connectivity;
    zt::cache_testing::TempPreferences prefs;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::AiService> ai;
    std::unique_ptr<zt::WebSocketService> socket;
    std::unique_ptr<zt::SqliteSummaryStore> store;
    std::unique_ptr<EndlessSummaries> summaries;
    std::unique_ptr<zt::CreditsService> credits;
    std::vector<std::unique_ptr<QCoro::Task<>>> runs;
    zt::ChatSummaryBottomSheet* sheet = nullptr;
    zt::ChatBackdropPicker* picker = nullptr;
    QImage sheetFrame{kSheet, QImage::Format_ARGB32_Premultiplied};
    QImage pickerFrame{kPicker, QImage::Format_ARGB32_Premultiplied};
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_SummaryStreamingFrame(benchmark::State& state) {
    Fixture& f = fixture();
    f.restartSummary();
    for (auto _ : state) {
        f.clock.advance(33);
        f.sheetClock.advance(33);
        QCoreApplication::processEvents();
        f.sheet->render(&f.sheetFrame);
        benchmark::DoNotOptimize(f.sheetFrame.constBits());
    }
}
BENCHMARK(BM_SummaryStreamingFrame)->Iterations(150)->MeasureProcessCPUTime();

void BM_SheetPlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.sheetFrame, kSheet);
}
BENCHMARK(BM_SheetPlainFill)->MeasureProcessCPUTime();

void BM_BackdropPickerFrame(benchmark::State& state) {
    Fixture& f = fixture();
    // On one core: over every core the same frames read 1.8 to 2.8 ms of CPU within one run, as the
    // pools' hand-offs cost what the idle cores make them (countOnOneCore() says why). The chosen
    // sample still draws ahead: that was settled with every core, when the plates were first painted,
    // and the workers drawing ahead start again on the one core.
    const zt::bench::OnOneCore oneCore({&zt::cosmetics::ahead::pool()});
    for (auto _ : state) {
        f.clock.advance(33);
        f.picker->render(&f.pickerFrame);
        benchmark::DoNotOptimize(f.pickerFrame.constBits());
    }
}
BENCHMARK(BM_BackdropPickerFrame)->MeasureProcessCPUTime();

void BM_PickerPlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.pickerFrame, kPicker);
}
BENCHMARK(BM_PickerPlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    // The picker's frame first; the streaming sheet's frame is the ratio printed last.
    zt::bench::timeByCpu();
    return zt::bench::runWithRatios(argc, argv,
                                    {{"BM_BackdropPickerFrame", "BM_PickerPlainFill"},
                                     {"BM_SummaryStreamingFrame", "BM_SheetPlainFill"}});
}
