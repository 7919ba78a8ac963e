// What a frame of a dressed chat costs the whole process: the seeded The Long Road on the chat
// screen's message list, dressed in 49 looks (dressed_chat_support.h), in a shown 1400 × 900 window,
// its cosmetic clock stepping from the window's display frames as the chat screen's does.
//
// A frame is one step of the chat's cosmetic clock: everything the process does from one step to the
// next (the events, the list's repaint, the frames drawn ahead on the workers, the sprites) is that
// frame's. Its CPU time is read at every step for the whole process (CLOCK_PROCESS_CPUTIME_ID, every
// thread summed) and for the UI thread alone; late steps (a frame that missed its display frame
// steps the clock further, as in the app) are counted like the others. A repetition jumps to a place
// of its own in the chat, lets it settle for a second and reads 90 steps; its figure is their 90th
// percentile, and five repetitions give the median and the spread. The floor is a plain fill of the
// window's pixels, p90 of 90 fills.
//
// The device pixel ratio is the process's (QT_SCALE_FACTOR): the program runs itself again at 1,
// 1.25 and 2 and prints, for each, "dpr<r>/all_threads" and "dpr<r>/ui_thread" in ms per frame, and
// the same with drawing ahead turned off ("dpr<r>/no_ahead/...", read on one core: with every core
// the same frame's threads read 1.92 to 2.88 ms at ratio 1 as the idle cores made the pool's
// hand-offs cost); the last ratio is the 2x all-threads one.
//
// The UI thread's figure with drawing ahead moves with the state of the machine more than with the
// code: one build read 0.53 to 0.74 ms at ratio 1 and 0.77 to 0.95 ms at 1.25 with the other cores
// busy (loads of 9 to 36), steady from run to run, where the same code had read 1.04 and 1.28 ms
// with the machine idle. Its steps are alike (no share of slow steps for a p90 to fall either side
// of), run ahead of every other process it reads what it reads under the load (so it is not the
// wait for a core), and builds of the code before and after those readings, run side by side, read
// the same. What moves it is the other cores being awake: with ten busy loops at the lowest
// priority keeping them so, the same binary read 0.39, 0.49 and 0.68 ms at ratios 1, 1.25 and 2
// within a minute of reading 1.03, 1.13 and 1.28 ms idle, its floor unchanged; on this virtual
// machine the UI thread pays for waking an idle core at each of its hand-offs. Its lines hold the
// idle readings. The frames without drawing ahead go the other way
// (3.80 and 5.59 ms idle at 1.25 and 2, up to 4.40 and 7.28 under load): their lines, and those of
// all threads, hold the loaded readings.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "bench/dressed_chat_support.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/message_list_view.h"

namespace {

using namespace zt;
using bench::LongRoadChat;
using bench::spin;
using namespace Qt::Literals::StringLiterals;

constexpr QSize kWindow(1400, 900);
constexpr int kSteps = 90;
constexpr int kSettleMs = 1000;
constexpr const char* kRatioVariable = "ZT_DRESSED_CHAT_RATIO";

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double p90(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(double(values.size()) * 0.9)];
}

struct Steps {
    std::vector<double> all;  // ms per step, every thread
    std::vector<double> ui;   // ms per step, the UI thread
    int late = 0;             // steps that moved the clock by more than one step
};

// Reads `count` steps of the chat's clock as they come.
bool readSteps(LongRoadChat& chat, int count, Steps* out) {
    CosmeticClock& clock = chat.scope->shared().clock();
    QEventLoop loop;
    double lastAll = -1;
    double lastUi = 0;
    double lastSeconds = clock.value();
    const QMetaObject::Connection step = QObject::connect(&clock, &CosmeticClock::changed, [&] {
        const double all = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double ui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (lastAll >= 0) {
            out->all.push_back((all - lastAll) * 1e3);
            out->ui.push_back((ui - lastUi) * 1e3);
            out->late += clock.value() - lastSeconds > 1.5 / 30 ? 1 : 0;
        }
        lastAll = all;
        lastUi = ui;
        lastSeconds = clock.value();
        if (int(out->all.size()) >= count) {
            loop.quit();
        }
    });
    QTimer::singleShot(count * 100 + 3000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(step);
    return int(out->all.size()) >= count;
}

struct Figures {
    std::vector<double> all;
    std::vector<double> ui;
    int late = 0;
    int steps = 0;
};

// Five repetitions, each at its own place in the chat (from the newest lines back).
bool measure(LongRoadChat& chat, Figures* out) {
    PaintedList& list = chat.view->list();
    for (int rep = 0; rep < bench::kRepetitions; ++rep) {
        list.layoutNow();
        list.setOffset(list.maxOffset() * (1.0 - 0.15 * rep));
        spin(kSettleMs);
        Steps steps;
        if (!readSteps(chat, kSteps, &steps)) {
            std::fprintf(stderr, "the chat's clock did not step (%d steps)\n", int(steps.all.size()));
            return false;
        }
        out->all.push_back(p90(steps.all));
        out->ui.push_back(p90(steps.ui));
        out->late += steps.late;
        out->steps += int(steps.all.size());
    }
    return true;
}

int runAtRatio(int argc, char** argv, const QString& label) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    // Left to the process's end: its widgets must not outlive the application object.
    auto* chat = new LongRoadChat(kWindow, true);
    chat->show();
    if (!chat->complete()) {
        std::fprintf(stderr, "no catalogue or no seeded rows\n");
        return 1;
    }
    // The first paints make the rows' stills, bake the plates and ask for the sprites.
    spin(3000);
    const double ratio = chat->window.devicePixelRatioF();

    // The floor: a plain fill of the window's pixels.
    const QSize pixels = (QSizeF(kWindow) * ratio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> floor;
    for (int rep = 0; rep < bench::kRepetitions; ++rep) {
        std::vector<double> fills;
        for (int i = 0; i < kSteps; ++i) {
            QElapsedTimer timer;
            timer.start();
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(30, 30, 36));
            painter.end();
            fills.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        floor.push_back(p90(fills));
    }

    Figures ahead;
    if (!measure(*chat, &ahead)) {
        return 1;
    }
    cosmetics::ahead::setEnabled(false);
    Figures alone;
    bool aloneRead = false;
    {
        // With nothing drawn ahead, one core loses nothing the frame does, and the blends QPainter
        // hands to Qt's pool cost there what they cost at every load (countOnOneCore() says why).
        const bench::OnOneCore oneCore({&cosmetics::ahead::pool()});
        spin(kSettleMs);
        aloneRead = measure(*chat, &alone);
    }
    cosmetics::ahead::setEnabled(true);
    if (!aloneRead) {
        return 1;
    }
    const std::string prefix = "dpr" + label.toStdString();
    std::printf(
        "%s: device pixel ratio %.2f, %d looks in the chat (%d borders or effects, %d bubbles and %d "
        "nameplates worn that do not draw ahead), %lld rows\n",
        prefix.c_str(), ratio, int(chat->looks.size()), int(chat->stillAvatars.size()),
        int(chat->stillBubbles.size()), int(chat->stillPlates.size()),
        static_cast<long long>(chat->messages.size()));
    bench::printInfo(prefix + "/looks", double(chat->looks.size()), "");
    bench::printInfo(prefix + "/late_steps", 100.0 * ahead.late / std::max(1, ahead.steps), "%");
    bench::printInfo(prefix + "/no_ahead/late_steps", 100.0 * alone.late / std::max(1, alone.steps), "%");
    bench::printMeasured(prefix + "/ui_thread", ahead.ui, floor);
    bench::printMeasured(prefix + "/no_ahead/all_threads", alone.all, floor);
    bench::printMeasured(prefix + "/no_ahead/ui_thread", alone.ui, floor);
    bench::printMeasured(prefix + "/all_threads", ahead.all, floor);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kRatioVariable)) {
        // The figures are out: the process ends here, without taking down what may still be drawing
        // on the workers.
        const int status = runAtRatio(argc, argv, qEnvironmentVariable(kRatioVariable));
        std::fflush(stdout);
        std::_Exit(status);
    }
    // Each ratio in a process of its own: the scale factor is read once, as the application starts.
    QCoreApplication app(argc, argv);
    QString last;
    for (const char* ratio : {"1", "1.25", "2"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_SCALE_FACTOR"_s, QString::fromLatin1(ratio));
        environment.insert(QString::fromLatin1(kRatioVariable), QString::fromLatin1(ratio));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(600'000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0) {
            std::printf("%s", child.readAllStandardOutput().constData());
            std::fprintf(stderr, "the run at ratio %s failed\n", ratio);
            return 1;
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        std::printf("%s", qPrintable(out));
        const QRegularExpressionMatch whole =
            QRegularExpression(u"^dpr[0-9.]+/all_threads (ratio=.*)$"_s, QRegularExpression::MultilineOption)
                .match(out);
        if (whole.hasMatch()) {
            last = whole.captured(1);
        }
    }
    std::printf("%s\n", qPrintable(last));
    return last.isEmpty() ? 1 : 0;
}
