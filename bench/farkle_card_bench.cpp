// One frame of a Farkle card while six dice are thrown, in a 900 px chat: the clock moves 16 ms and
// the card (its widest, 440 px) is painted; every 1,200 ms throw a new roll is heard live, so the dice
// tumble again. Against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "features/games/data/games_service.h"
#include "features/games/presentation/farkle_card.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Fixture {
    Fixture() {
        window = new QWidget;
        new zt::LocalizationScope(u"en", window);
        window->resize(900, 700);
        games = new zt::GamesService(
            [](QString, QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; }, clock);
        zt::FarkleCardServices services;
        services.games = games;
        services.clock = &clock;
        card = new zt::FarkleCard(services, window);
        window->show();
        throwDice();
        canvas = QImage(card->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // A new roll heard live: the card claims it and its six dice tumble.
    void throwDice() {
        ++roll;
        QJsonObject game{
            {"kind"_L1, u"farkle"_s},
            {"rev"_L1, roll},
            {"status"_L1, u"turn"_s},
            {"roll"_L1, roll},
            {"seed"_L1, 1000 + roll},
            {"dice"_L1, QJsonArray{1, 5, 3, 3, 3, 6}},
            {"players"_L1, QJsonArray{QJsonObject{{"user_id"_L1, u"me"_s}, {"name"_L1, u"Ann"_s}},
                                      QJsonObject{{"user_id"_L1, u"bo"_s}, {"name"_L1, u"Bo"_s}}}}};
        games->heard(*zt::WebSocketResponse::fromJson(
            QJsonObject{{"action"_L1, u"gameUpdated"_s}, {"message_id"_L1, u"g1"_s}, {"game"_L1, game}}));
        zt::Message m;
        m.messageId = u"g1"_s;
        m.chatId = u"c1"_s;
        m.game = zt::FarkleGame::tryFromJson(game);
        card->setInputs(m, u"me"_s, {}, false);
        card->resize(zt::FarkleCard::kMaxWidth, card->heightForWidth(zt::FarkleCard::kMaxWidth));
        frames = 0;
        waitForTheThrow();
    }

    // The first throw waits for the dice atlas, which is baked on a worker and handed back through the
    // event loop; the frames measured are those of tumbling dice, so that wait is not one of them.
    // Later throws find the atlas ready and start at once.
    void waitForTheThrow() {
        QElapsedTimer waited;
        waited.start();
        const auto thrown = [this] {
            return card->throwClaimed() && card->rolledDice() && card->rolledDice()->throwStarted();
        };
        while (!thrown() && waited.elapsed() < 20'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    zt::async::FakeClock clock;
    QWidget* window = nullptr;
    zt::GamesService* games = nullptr;
    zt::FarkleCard* card = nullptr;
    QImage canvas;
    int roll = 0;
    int frames = 0;
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_FarkleCardThrowFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (++f.frames > 1200 / 16) {
            f.throwDice();
        }
        f.clock.advance(16);
        QPainter painter(&f.canvas);
        f.card->render(&painter);
    }
    if (!f.card->throwClaimed() || !f.card->rolledDice() || !f.card->rolledDice()->throwStarted()) {
        state.SkipWithError("the dice were not thrown");
    }
}
BENCHMARK(BM_FarkleCardThrowFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_FarkleCardAreaFill(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QPainter painter(&f.canvas);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(f.canvas.size())), QColor(0xf4, 0xf3, 0xfa));
    }
}
BENCHMARK(BM_FarkleCardAreaFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // QPainter hands the card's large blends to Qt's pool: countOnOneCore() says why one core.
    zt::bench::countOnOneCore();
    return zt::bench::runWithRatio(argc, argv, "BM_FarkleCardThrowFrame", "BM_FarkleCardAreaFill");
}
