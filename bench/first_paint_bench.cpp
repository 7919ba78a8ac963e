// How long a user waits for dressed art to show, and what the UI thread spends of that wait:
//   card   the profile tab's own card (MyProfileCard) wearing the heaviest card frame to bake
//          (card.grimoire) and the heaviest scene (profile.sunbeams) with the demo account's border,
//          shown under a clock scope, as the profile page has, in a window already on screen; from the show
//          to the last bake adopted (the frame, its instance that draws ahead, the scene: all through
//          the one serial bake queue) with every sprite it asked for arrived, and the repaint that
//          follows;
//   chat   the dressed The Long Road (dressed_chat_support.h) shown in a window of 1400 × 900 already
//          on screen, as a chat opens in the app's main window, to the rows' first stills: every
//          bubble still, avatar border and effect still and nameplate bake of the rows on screen
//          adopted, every sprite and picture load arrived, repainted.
// Each is measured in a process of its own, started cold (the sprite and still caches empty, as at a
// user's first look) after a plain window was shown once so the toolkit itself is warm; five such
// processes give the median and the spread. "<case>/wall" is the wait in ms, "<case>/ui_thread" the
// UI thread's CPU time over it; the floor of each is the same widget with nothing worn (the plain
// card, the undressed chat), measured the same way. Both run at device pixel ratios 1 and 2
// (QT_SCALE_FACTOR); the last ratio is the card's wall time at 2.
//
// The wait crosses threads (the UI thread, the bake queue, Qt's pool for the sprites and a bake's
// bands), and on a machine shared with other work each of their hand-offs also waited for a core:
// the card's wait at ratio 1 read 140 to 250 ms at a load of 37, the chat's 75 to 109 ms at loads of
// 12 to 22. Each process therefore runs ahead of the machine's other work where the system allows it
// (bench::runAheadOfNeighbours()): the card then read 70 to 87 ms at that load of 37, and the
// medians of five processes agreed within 15 % over three runs at loads of 22 to 28. "realtime
// info=" is the share of the processes that ran so (0 where the system refused: the figures then
// hold the neighbours' load too).

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "bench/dressed_chat_support.h"
#include "core/cosmetics/appearance.h"
#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/shader_images.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/profile_card.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/profile/presentation/my_profile_card.h"
#include "l10n/localizations.h"

namespace {

using namespace zt;
using namespace Qt::Literals::StringLiterals;

constexpr const char* kCaseVariable = "ZT_FIRST_PAINT_CASE";
constexpr QSize kChatWindow(1400, 900);
constexpr int kTimeoutMs = 20000;
const QString kFrame = u"card.grimoire"_s;
const QString kScene = u"profile.sunbeams"_s;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Sees the first paint of `shown`, and counts the paints of the widget measured (`counts`).
class PaintSeen : public QObject {
public:
    PaintSeen(QWidget* shown, std::function<bool(QObject*)> counts)
        : shown_(shown), counts_(std::move(counts)) {}
    bool seen = false;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            seen |= watched == shown_;
            paints += counts_(watched) ? 1 : 0;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* shown_;
    std::function<bool(QObject*)> counts_;
};

// Shows `content` in `window`, which is already shown and painted without it, as a screen opens in
// the app's main window, and runs the event loop until its first paint is done and `settled` holds
// with no bake out and no sprite pending, then lets the repaint that follows run. Prints the wall time
// and the UI thread's CPU time from the show, in ms, and how often the widget `counts` picks was
// painted meanwhile, as "wall=<ms> ui=<ms> paints=<n> bakes=<n> realtime=<0 or 1>" (`ahead`: whether the
// process runs ahead of the machine's other work).
int timeFirstPaint(QWidget& window, QWidget& content, const std::function<bool()>& settled,
                   const std::function<bool(QObject*)>& counts, bool ahead) {
    // The window's own first show (its surface made and first touched, its backing store filled) is
    // what the app's start pays once, not what opening a screen costs.
    content.hide();
    {
        PaintSeen windowPaint(&window, [](QObject*) { return false; });
        qApp->installEventFilter(&windowPaint);
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!windowPaint.seen && waited.elapsed() < kTimeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        qApp->removeEventFilter(&windowPaint);
        bench::spin(100);
    }
    PaintSeen paint(&content, counts);
    qApp->installEventFilter(&paint);
    const auto done = [&] {
        return paint.seen && cosmetics::bakesOut() == 0 &&
               cosmetics::ShaderImages::instance().pendingCount() == 0 && settled();
    };
    QElapsedTimer wall;
    const double ui0 = threadCpuMs();
    wall.start();
    content.show();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || wall.elapsed() > kTimeoutMs) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    poll.stop();
    // What the last arrival marked dirty is painted now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    const double ui = threadCpuMs() - ui0;
    if (!done()) {
        std::fprintf(stderr, "the first paint did not settle in %d ms (bakes out %d, sprites pending %d)\n",
                     kTimeoutMs, cosmetics::bakesOut(), cosmetics::ShaderImages::instance().pendingCount());
        return 1;
    }
    std::printf("wall=%.3f ui=%.3f paints=%d bakes=%d realtime=%d\n", ms, ui, paint.paints,
                cosmetics::bakesSent(), ahead ? 1 : 0);
    return 0;
}

int runCase(int argc, char** argv, const QString& name) {
    // Before the application starts its threads, which inherit it.
    const bool ahead = bench::runAheadOfNeighbours();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Drawn in the app's own style and theme, as every window of the app is: the chat list's scroll
    // bar is the style's thin thumb, not the toolkit's default bar.
    bench::useAppTheme();
    // The toolkit warm, as in a running app: a window with text shown and painted once.
    {
        QWidget plain;
        new LocalizationScope(u"en", &plain);
        auto* layout = new QVBoxLayout(&plain);
        layout->addWidget(new QLabel(u"The caravan leaves at dawn"_s, &plain));
        plain.resize(400, 300);
        plain.show();
        bench::spin(200);
    }
    if (name == u"card"_s || name == u"plain_card"_s) {
        const bool dressed = name == u"card"_s;
        std::unique_ptr<CosmeticsCatalog> catalog = bench::builtInCatalog();
        if (!catalog) {
            std::fprintf(stderr, "no catalogue\n");
            return 1;
        }
        // Left to the process's end: its widgets must not outlive the application object.
        auto* window = new QWidget;
        new LocalizationScope(u"en", window);
        // The profile page's own clock scope, which its card's border and frame step on.
        new CosmeticClockScope(window);
        auto* layout = new QVBoxLayout(window);
        auto* card = new MyProfileCard(catalog.release(), window);
        layout->addWidget(card);
        layout->addStretch();
        MyProfileCard::Inputs in;
        ProfileAppearance look;
        look.bio = u"Courier of the eastern roads. Ask me about maps."_s;
        if (dressed) {
            look.border = u"border.gold"_s;
            look.cardFrame = kFrame;
            look.profileEffect = kScene;
        }
        in.appearance = look;
        in.displayName = u"demo"_s;
        in.name = u"demo"_s;
        in.email = u"demo@example.com"_s;
        in.onCustomize = [] {};
        in.onShop = [] {};
        card->setInputs(in);
        window->resize(420, 760);
        return timeFirstPaint(
            *window, *card,
            [card, dressed] {
                ProfileCard* shown = card->card();
                if (!dressed) {
                    return shown != nullptr;
                }
                return shown != nullptr && shown->frame() != nullptr && shown->effectLayer() != nullptr &&
                       !shown->frame()->waitingForBake() && !shown->effectLayer()->waitingForBake() &&
                       cosmetics::bakesSent() > 0;
            },
            [](QObject* widget) { return qobject_cast<ProfileCard*>(widget) != nullptr; }, ahead);
    }
    auto* chat = new bench::LongRoadChat(kChatWindow, name == u"chat"_s);
    if (!chat->complete()) {
        std::fprintf(stderr, "no catalogue or no seeded rows\n");
        return 1;
    }
    chat->window.resize(kChatWindow);
    QWidget* rows = chat->view->list().viewport();
    // The list lays its rows out and paints them after its own first paint: the wait is for the
    // rows' first paint and what it sent out.
    auto rowPaints = std::make_shared<int>(0);
    return timeFirstPaint(
        chat->window, *chat->view, [rowPaints] { return *rowPaints > 0; },
        [rows, rowPaints](QObject* widget) {
            *rowPaints += widget == rows ? 1 : 0;
            return widget == rows;
        },
        ahead);
}

struct Runs {
    std::vector<double> wall;
    std::vector<double> ui;
    std::vector<double> paints;
    int realtime = 0;  // processes that ran ahead of the machine's other work
};

// Five cold processes of the case at the ratio.
bool runCold(const QString& name, const char* ratio, Runs* out) {
    for (int rep = 0; rep < bench::kRepetitions; ++rep) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_SCALE_FACTOR"_s, QString::fromLatin1(ratio));
        environment.insert(QString::fromLatin1(kCaseVariable), name);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        const bool finished = child.waitForFinished(120'000);
        const QString text = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(u"wall=([0-9.]+) ui=([0-9.]+) paints=([0-9]+) bakes=[0-9]+ realtime=([01])"_s)
                .match(text);
        if (!finished || child.exitCode() != 0 || !m.hasMatch()) {
            std::fprintf(stderr, "%s at ratio %s failed: %s\n", qPrintable(name), ratio, qPrintable(text));
            return false;
        }
        out->wall.push_back(m.captured(1).toDouble());
        out->ui.push_back(m.captured(2).toDouble());
        out->paints.push_back(m.captured(3).toDouble());
        out->realtime += m.captured(4).toInt();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kCaseVariable)) {
        // The figures are out: the process ends here, without taking down what may still be drawing
        // on the workers (frames drawn ahead of a card nobody waits for any more).
        const int status = runCase(argc, argv, qEnvironmentVariable(kCaseVariable));
        std::fflush(stdout);
        std::_Exit(status);
    }
    QCoreApplication app(argc, argv);
    std::map<std::string, Runs> runs;
    for (const char* ratio : {"1", "2"}) {
        for (const char* name : {"plain_card", "card", "plain_chat", "chat"}) {
            Runs r;
            if (!runCold(QString::fromLatin1(name), ratio, &r)) {
                return 1;
            }
            runs[std::string("dpr") + ratio + "/" + name] = r;
        }
    }
    int realtime = 0;
    int processes = 0;
    for (const auto& [name, r] : runs) {
        realtime += r.realtime;
        processes += int(r.wall.size());
    }
    bench::printInfo("realtime", 100.0 * realtime / std::max(1, processes), "%");
    for (const char* ratio : {"1", "2"}) {
        const std::string at = std::string("dpr") + ratio + "/";
        const Runs& card = runs[at + "card"];
        const Runs& plainCard = runs[at + "plain_card"];
        const Runs& chat = runs[at + "chat"];
        const Runs& plainChat = runs[at + "plain_chat"];
        bench::printMeasured(at + "card/wall", card.wall, plainCard.wall);
        bench::printMeasured(at + "card/ui_thread", card.ui, plainCard.ui);
        bench::printMeasured(at + "chat/wall", chat.wall, plainChat.wall);
        bench::printMeasured(at + "chat/ui_thread", chat.ui, plainChat.ui);
        // The floors' own figures, and how often the card and the rows were painted while waiting.
        bench::printInfo(at + "plain_card/wall", bench::repeated(plainCard.wall).median, "ms");
        bench::printInfo(at + "plain_card/ui_thread", bench::repeated(plainCard.ui).median, "ms");
        bench::printInfo(at + "plain_chat/wall", bench::repeated(plainChat.wall).median, "ms");
        bench::printInfo(at + "plain_chat/ui_thread", bench::repeated(plainChat.ui).median, "ms");
        bench::printInfo(at + "card/paints", bench::repeated(card.paints).median, "");
        bench::printInfo(at + "chat/paints", bench::repeated(chat.paints).median, "");
    }
    bench::printMeasured("", runs["dpr2/card"].wall, runs["dpr2/plain_card"].wall);
    return 0;
}
