#include "host/host_main.h"

#include <QApplication>
#include <QTimer>

#include "host/host_log.h"
#include "host/main_window.h"
#include "host/qt_host_platform.h"

namespace zt::host {

int runHost(int argc, char** argv) {
    QApplication app(argc, argv);

    // The shipped layout: the application library and its assets in "data" beside the program.
    zt::engine::EngineProject project{QStringLiteral("data/assets"), QStringLiteral("data/app.so"),
                                      QCoreApplication::arguments().mid(1)};
    MainWindow window(project);

    QtHostPlatform platform;
    const PixelRect work = platform.primaryWorkArea();
    const WindowGeometry geometry = firstWindowGeometry(work, platform.dpiAt(work.left, work.top));
    QString error;
    if (!window.Open(QStringLiteral("Zantux"), QPoint(geometry.x, geometry.y),
                     QSize(geometry.width, geometry.height), &error)) {
        qCCritical(lcHost).noquote() << "cannot open the main window:" << error;
        return 1;
    }
    if (qEnvironmentVariableIsSet(kQuitAfterShowVariable)) {
        QObject::connect(&window, &MainWindow::revealed, &app,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    }
    return app.exec();
}

}  // namespace zt::host
