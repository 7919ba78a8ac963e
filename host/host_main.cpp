#include "host/host_main.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "host/host_log.h"
#include "host/instance_guard.h"
#include "host/main_window.h"
#include "host/qt_host_platform.h"
#include "host/resident_memory.h"
#include "host/termination_signals.h"
#include "host/window_channel_handler.h"
#include "host/window_placement.h"

namespace zt::host {

int runHost(int argc, char** argv) {
    // Before anything else: take over from a copy that asked to be replaced, then make sure only one
    // instance runs. A second start only asks the running one to show its window, handing over its
    // arguments (a link it was opened with goes to the running instance's links).
    const Handoff handoff = takeHandoff();
    LinuxStartupSystem startup(runtimeFolder());
    const StartDecision decision = decideStart(startup, handoff);
    if (decision == StartDecision::AnotherInstance) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i) {
            arguments.append(QString::fromLocal8Bit(argv[i]));
        }
        const bool asked = sendShowRequest(startup.socketPath(), arguments);
        qCInfo(lcHost) << "another instance runs;"
                       << (asked ? "asked it to show its window" : "it did not answer");
        return 0;
    }

    QApplication app(argc, argv);
    // The window going for good ends the host, nothing else: hiding to the tray must not.
    app.setQuitOnLastWindowClosed(false);
    // A logout, a shutdown or Ctrl-C ends the run through the event loop, so pending writes are made.
    TerminationSignals terminationSignals;

    // The shipped layout: the application library and its assets in "data" beside the program.
    zt::engine::EngineProject project{QStringLiteral("data/assets"), QStringLiteral("data/app.so"),
                                      QCoreApplication::arguments().mid(1)};
    QtHostPlatform platform;
    MainWindow window(project, platform);

    const PixelRect work = platform.primaryWorkArea();
    const WindowGeometry geometry = firstWindowGeometry(work, platform.dpiAt(work.left, work.top));
    QString error;
    if (!window.Open(QStringLiteral("Zantux"), QPoint(geometry.x, geometry.y),
                     QSize(geometry.width, geometry.height), &error)) {
        qCCritical(lcHost).noquote() << "cannot open the main window:" << error;
        return 1;
    }
    // A saved placement replaces the computed geometry; the window stays hidden until the first frame.
    restorePlacement(platform);
    window.SetExitOnDestroy(true);

    ShowRequestServer showRequests;
    if (decision == StartDecision::RunGuarded && showRequests.listen(startup.socketPath())) {
        QObject::connect(&showRequests, &ShowRequestServer::showRequested, &window,
                         [&window](const QStringList& arguments) {
                             if (window.handler() != nullptr) {
                                 window.handler()->showRequested();
                                 window.handler()->argumentsArrived(arguments);
                             }
                         });
    }

    if (qEnvironmentVariableIsSet(kReportShownVariable)) {
        QObject::connect(&window, &MainWindow::revealed, &app, [] {
            std::printf("shown rss_kb=%ld\n", residentMemoryKb());
            std::fflush(stdout);
        });
    }
    if (qEnvironmentVariableIsSet(kQuitAfterShowVariable)) {
        QObject::connect(&window, &MainWindow::revealed, &app,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    }
    return app.exec();
}

}  // namespace zt::host
