// What the client costs while nobody touches it: the real host window (engine, application library,
// plug-ins) at 1400 × 900, against the stand-in started as its own process with the seeded world
// (as scripts/run starts it, its people kept quiet), signed in as the demo account through the
// sign-in page. On each screen, once it has settled, the process's CPU time over all its threads is
// read five times over 8 s each (a job that comes back within 8 s is in every reading):
//   chat_list         the chat list, no chat open
//   lantern_inn       The Lantern Inn open (a voice message and a video among its rows)
//   lantern_inn_sent  the same after the demo account sent one line (its worn bubble and border show)
//   minimised         that chat with the window minimised
//   hidden            that chat with the window hidden (as to the tray)
//   long_road         The Long Road open (the demo account's worn bubbles and borders)
//   world_guidelines  the World's guidelines, shown over the tab at the first visit
//   world             the World tab (those guidelines read and closed)
//   characters        the Characters tab
//   profile           the Profile tab (the card's animated border)
// Each prints "<name> ratio=<CPU seconds per second>" (0.05 is 5 % of one core), the median of its
// readings with their spread, and the UI thread's share as "<name>/ui_thread info="; the floor is one
// core over the same time. The dressed chat's ratio is printed last.
// The benchmark needs a keyring, as the application keeps its session nowhere else: scripts/bench
// provides one. ZT_IDLE_SECONDS shortens each reading (to look at the steps, not to line them);
// ZT_IDLE_ONLY=<name> reads that screen alone (the others are passed through, not read), to watch it
// with a profiler: the screen's name and the process id go to the error output as its reading starts.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "bench/bench_support.h"
#include "core/navigation/app_tab.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/home/main_navigation_screen.h"
#include "host/main_window.h"
#include "host/qt_host_platform.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QSize kWindow(1400, 900);
constexpr int kSettleMs = 4000;

double idleSeconds() {
    bool ok = false;
    const double s = qEnvironmentVariable("ZT_IDLE_SECONDS").toDouble(&ok);
    return ok && s > 0 ? s : 8.0;
}

// Runs the event loop for `ms`.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (checked every 50 ms) or `ms` passed.
bool spinUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        spin(50);
    }
    return true;
}

// CPU time of a clock in seconds: the process's (all its threads, those ended too) or the calling
// thread's. Exact to the nanosecond, where /proc's ticks are a hundredth of a second, which a reading
// of a screen idling at 1 % of a core would hold only a few of.
double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Reading {
    zt::bench::Repeated process;  // CPU seconds per second, all threads
    zt::bench::Repeated ui;       // the UI thread's
};

// Read on the UI thread, whose own clock is the calling thread's.
Reading readIdle() {
    std::vector<double> process;
    std::vector<double> ui;
    for (int i = 0; i < zt::bench::kRepetitions; ++i) {
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double u0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        spin(int(idleSeconds() * 1000));
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        process.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0) / seconds);
        ui.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - u0) / seconds);
    }
    return Reading{zt::bench::repeated(process), zt::bench::repeated(ui)};
}

// "<name> ratio=<median> spread=<x>% runs=<n>" (no name: the last line).
void printReading(const QString& name, const zt::bench::Repeated& r) {
    if (!name.isEmpty()) {
        std::printf("%s ", qPrintable(name));
    }
    std::printf("ratio=%.4g spread=%.1f%% runs=%d\n", r.median, r.spread * 100, r.runs);
}

template <typename T>
T* find(const QString& name = {}) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* w : top->findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
    }
    return nullptr;
}

void click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

int fail(const char* what) {
    std::fprintf(stderr, "idle_cost_bench: %s\n", what);
    return 1;
}

// The stand-in as scripts/run starts it: its own process, a state folder of its own (a new, seeded
// world), the environment file where the application reads it.
struct Service {
    QProcess process;
    QString email;
    QString password;

    bool start(const QString& folder) {
        const QString bin = QCoreApplication::applicationDirPath();
        const QString portFile = folder + u"/service.port"_s;
        process.setProgram(bin + u"/zt_fake_service"_s);
        process.setArguments({u"--port-file"_s, portFile, u"--env-file"_s, bin + u"/data/assets/.env.prod"_s,
                              u"--state-dir"_s, folder + u"/world"_s, u"--quiet"_s});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(10000)) {
            return false;
        }
        QByteArray out;
        const QRegularExpression demo(u"demo account: (\\S+)\\s+password: (\\S+)"_s);
        const bool ready = spinUntil(
            [&] {
                out += process.readAllStandardOutput();
                const QRegularExpressionMatch m = demo.match(QString::fromUtf8(out));
                if (m.hasMatch()) {
                    email = m.captured(1);
                    password = m.captured(2);
                }
                return !email.isEmpty() && QFileInfo(portFile).size() > 0;
            },
            30000);
        return ready;
    }
    ~Service() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
};

// Types into the line edit inside a field of the sign-in page.
bool typeInto(const QString& fieldName, const QString& text) {
    QWidget* field = find<QWidget>(fieldName);
    QLineEdit* edit = field ? field->findChild<QLineEdit*>() : nullptr;
    if (!edit) {
        return false;
    }
    edit->setFocus();
    QTest::keyClicks(edit, text);
    return true;
}

// Clicks the chat's row in the chat list; true once its screen shows its messages.
bool openChat(const QString& chatId) {
    zt::ChatListScreen* screen = find<zt::ChatListScreen>();
    if (!screen || !screen->rows() || !screen->list()) {
        return false;
    }
    const QString key = u"chat-row-"_s + chatId;
    zt::PaintedList* list = screen->list();
    if (!spinUntil([&] { return list->indexOf(key) >= 0; })) {
        return false;
    }
    list->jumpTo(list->indexOf(key), 0.3);
    list->layoutNow();
    click(list->viewport(), list->rowRect(list->indexOf(key)).center().toPoint());
    return spinUntil([&] {
        auto* chat = find<zt::ChatDetailScreen>();
        return chat && chat->currentChat().id == chatId;
    });
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        return fail("no temporary folder");
    }
    // The client's own folders, new, as for a user's first start on this machine.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    Service service;
    if (!service.start(home.path())) {
        return fail("the stand-in did not start");
    }

    zt::engine::EngineProject project{u"data/assets"_s, u"data/app.so"_s, {}};
    zt::host::QtHostPlatform platform;
    zt::host::MainWindow window(project, platform);
    QString error;
    if (!window.Open(u"Zantux"_s, QPoint(0, 0), kWindow, &error)) {
        return fail(qPrintable(u"the window did not open: "_s + error));
    }
    if (!spinUntil([&] { return window.isVisible(); })) {
        return fail("the window was not shown");
    }
    window.resize(kWindow);

    // Signing in as a user does.
    if (!spinUntil([] { return find<QWidget>(u"sign-in-email"_s) != nullptr; }) ||
        !typeInto(u"sign-in-email"_s, service.email) || !typeInto(u"sign-in-password"_s, service.password)) {
        return fail("no sign-in page");
    }
    // The terms are agreed to, as the page asks before it signs in.
    if (QCheckBox* terms = find<QCheckBox>(u"terms-box"_s)) {
        click(terms, terms->rect().center());
    }
    QPushButton* signIn = find<QPushButton>(u"sign-in-submit"_s);
    if (!signIn) {
        return fail("no sign-in button");
    }
    click(signIn, signIn->rect().center());
    if (!spinUntil([] { return find<zt::ChatListScreen>() != nullptr; }, 60000)) {
        // What stands on screen instead, for the one who reads the failure.
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (w->isVisible() && !w->objectName().isEmpty()) {
                std::fprintf(stderr, "  shown: %s\n", qPrintable(w->objectName()));
            }
        }
        return fail("the main screen did not come");
    }
    spin(kSettleMs);

    struct Figure {
        QString name;
        Reading reading;
    };
    QList<Figure> figures;
    const QString only = qEnvironmentVariable("ZT_IDLE_ONLY");
    const auto measure = [&](const QString& name) {
        spin(kSettleMs);
        if (!only.isEmpty() && only != name) {
            return;
        }
        std::fprintf(stderr, "idle_cost_bench: reading %s, pid %d\n", qPrintable(name), int(getpid()));
        const Reading r = readIdle();
        figures.append({name, r});
        printReading(name, r.process);
        zt::bench::printInfo(qPrintable(name + u"/ui_thread"_s), r.ui.median, "");
        std::fflush(stdout);
    };
    measure(u"chat_list"_s);

    if (!openChat(u"chat_lantern"_s)) {
        return fail("The Lantern Inn did not open");
    }
    measure(u"lantern_inn"_s);

    // One line from the demo account: its own bubble and border come on screen.
    auto* chat = find<zt::ChatDetailScreen>();
    zt::MentionTextField* composer = chat ? chat->findChild<zt::MentionTextField*>() : nullptr;
    if (!composer) {
        return fail("no composer");
    }
    composer->setFocus();
    QTest::keyClicks(composer, u"A round for the house."_s);
    QTest::keyClick(composer, Qt::Key_Return);
    if (!spinUntil([&] { return composer->toPlainText().isEmpty(); }, 10000)) {
        return fail("the line was not sent");
    }
    measure(u"lantern_inn_sent"_s);

    window.showMinimized();
    measure(u"minimised"_s);
    window.showNormal();
    window.resize(kWindow);
    spin(1000);
    window.hide();
    measure(u"hidden"_s);
    window.show();
    spin(1000);

    if (!openChat(u"chat_longroad"_s)) {
        return fail("The Long Road did not open");
    }
    measure(u"long_road"_s);

    auto* main = zt::MainNavigationScreen::globalKey();
    main->switchToTab(int(zt::AppTab::world));
    // The first visit greets with the World's guidelines over the tab; the user reads them (read
    // idle too: its animated cards are below them) and closes them, as one does before looking at
    // the tab (left open, they would stand over every screen after it).
    if (spinUntil([] { return find<QPushButton>(u"world-guidelines-ok"_s) != nullptr; }, 5000)) {
        measure(u"world_guidelines"_s);
        QPushButton* ok = find<QPushButton>(u"world-guidelines-ok"_s);
        click(ok, ok->rect().center());
        spinUntil([] { return find<QWidget>(u"world-guidelines-browse"_s) == nullptr; }, 5000);
    }
    measure(u"world"_s);
    main->switchToTab(int(zt::AppTab::characters));
    measure(u"characters"_s);
    main->switchToTab(int(zt::AppTab::profile));
    measure(u"profile"_s);

    for (const Figure& f : figures) {
        if (f.name == u"lantern_inn_sent"_s) {
            printReading({}, f.reading.process);
        }
    }
    return 0;
}
