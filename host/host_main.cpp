#include "host/host_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "host/host_log.h"
#include "host/main_window.h"
#include "host/outline_fonts.h"
#include "host/qt_host_platform.h"
#include "host/resident_memory.h"
#include "host/shown_texts.h"
#include "host/termination_signals.h"
#include "host/window_channel_handler.h"
#include "host/window_placement.h"

#ifdef _WIN32
#include "host/show_request_window.h"
#include "host/win32/single_instance.h"
#include "host/win32/win32_text.h"
#else
#include "host/early_loads.h"
#include "host/instance_guard.h"
#endif

namespace zt::host {

QByteArray screenReport(QWidget& window) {
    QByteArray report;
    if (!window.isVisible()) {
        return report;
    }
    const auto shown = [](const QWidget* widget) {
        return widget->isVisible() && !widget->visibleRegion().isEmpty();
    };
    // Spelled out: with the string builder a deduced return type is the builder itself, holding
    // references to the numbers that die when the lambda returns.
    const auto place = [](const QWidget* widget) -> QByteArray {
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        return QByteArray::number(origin.x()) + ' ' + QByteArray::number(origin.y()) + ' ' +
               QByteArray::number(widget->width()) + ' ' + QByteArray::number(widget->height());
    };
    // A screen is on view where its middle is not under another page: its own visible region is empty
    // whenever its children cover it, as a page's content does.
    const auto onTop = [&window](const QWidget* widget) {
        const QWidget* hit = window.childAt(widget->mapTo(&window, widget->rect().center()));
        return hit != nullptr && (hit == widget || widget->isAncestorOf(hit));
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        QString name = QString::fromLatin1(widget->metaObject()->className());
        name = name.mid(name.lastIndexOf(u':') + 1);
        if (name.endsWith(QLatin1String("Screen")) && widget->isVisible() && onTop(widget)) {
            report += "screen " + name.toUtf8() + '\n';
        }
        if (!shown(widget)) {
            continue;
        }
        if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
            report += "check " + place(widget) + (box->isChecked() ? " 1\n" : " 0\n");
            continue;
        }
        QString placeholder;
        if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            placeholder = line->placeholderText();
        } else if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) {
            placeholder = edit->placeholderText();
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
            placeholder = plain->placeholderText();
        } else {
            continue;
        }
        report += "field " + place(widget) + ' ' + placeholder.simplified().toUtf8() + '\n';
    }
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    for (const ShownTexts::Placed& text : ShownTexts::placedIn(&window)) {
        report += "text " + QByteArray::number(origin.x() + qRound(text.at.x())) + ' ' +
                  QByteArray::number(origin.y() + qRound(text.at.y())) + ' ' + text.text.toUtf8() + '\n';
    }
    return report;
}

namespace {

void reportScreenTo(const QString& file, QWidget& window, QObject& owner) {
    auto* timer = new QTimer(&owner);
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, &owner, [file, &window, last] {
        const QByteArray report = screenReport(window);
        if (report == *last) {
            return;
        }
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(report) == report.size() && out.commit()) {
            *last = report;
        }
    });
    timer->start(200);
}

}  // namespace

int runHost(int argc, char** argv) {
    // Before anything else: take over from a copy that asked to be replaced, then make sure only one
    // instance runs. A second start only asks the running one to show its window, handing over its
    // arguments too: a link it was opened with goes to the running instance's links.
#ifdef _WIN32
    const Handoff handoff = win32::TakeHandoff();
    win32::Win32StartupSystem startup;
    const StartDecision decision = decideStart(startup, handoff);
    if (decision == StartDecision::AnotherInstance) {
        // From the wide command line: main's own arguments are in the system's code page.
        const bool asked = win32::SignalRunningInstance(win32::EntryArguments());
        qCInfo(lcHost) << "another instance runs;"
                       << (asked ? "asked it to show its window" : "its window was not found");
        return 0;
    }
#else
    // Ahead of everything the first screen waits for, beside the rest of the start.
    const EarlyLoads earlyLoads;
    const Handoff handoff = takeHandoff();
    LinuxStartupSystem startup(runtimeFolder());
    const StartDecision decision = decideStart(startup, handoff);
    if (decision == StartDecision::AnotherInstance) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i) {
            arguments.append(QString::fromLocal8Bit(argv[i]));
        }
        const bool asked = askRunningInstance(startup.socketPath(), startup.lockPath(), arguments);
        qCInfo(lcHost) << "another instance runs;"
                       << (asked ? "asked it to show its window" : "it did not answer");
        return 0;
    }
#endif

    QApplication app(argc, argv);
#ifdef _WIN32
    // Before the first text is laid out: Qt's GDI engine cannot take a bitmap-only face.
    useOutlineFontsOnly();
#endif
    // The window going for good ends the host, nothing else: hiding to the tray must not.
    app.setQuitOnLastWindowClosed(false);
    // A logout, a shutdown or Ctrl-C ends the run through the event loop, so pending writes are made.
    TerminationSignals terminationSignals;

    // The shipped layout: the application library and its assets in "data" beside the program.
    zt::engine::EngineProject project{QStringLiteral("data/assets"), QStringLiteral("data/app.so"),
                                      QCoreApplication::arguments().mid(1)};
    QtHostPlatform platform;
    platform.startReadingAnimationSetting();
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

    // A later start's request: the window comes forward, and what it was started with (a link, say)
    // goes on to the application.
    const auto showAndHandOver = [&window](const QStringList& arguments) {
        if (window.handler() != nullptr) {
            window.handler()->showRequested();
            window.handler()->argumentsArrived(arguments);
        }
    };
#ifdef _WIN32
    ShowRequestWindow showRequests;
    if (decision == StartDecision::RunGuarded && showRequests.create()) {
        QObject::connect(&showRequests, &ShowRequestWindow::showRequested, &window, showAndHandOver);
    }
#else
    ShowRequestServer showRequests;
    if (decision == StartDecision::RunGuarded && showRequests.listen(startup.socketPath())) {
        QObject::connect(&showRequests, &ShowRequestServer::showRequested, &window, showAndHandOver);
    }
#endif

    if (qEnvironmentVariableIsSet(kReportShownVariable)) {
        QObject::connect(&window, &MainWindow::revealed, &app, [] {
            std::printf("shown rss_kb=%ld\n", residentMemoryKb());
            std::fflush(stdout);
        });
    }
    if (const QString file = qEnvironmentVariable(kReportScreenVariable); !file.isEmpty()) {
        reportScreenTo(file, window, app);
    }
    if (qEnvironmentVariableIsSet(kQuitAfterShowVariable)) {
        QObject::connect(&window, &MainWindow::revealed, &app,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    }
    return app.exec();
}

}  // namespace zt::host
