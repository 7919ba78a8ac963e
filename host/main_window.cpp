#include "host/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "host/badge_painter.h"
#include "host/host_log.h"
#include "host/plugin_registrant.h"
#include "host/qt_host_platform.h"
#include "host/window_channel_handler.h"

namespace zt::host {

MainWindow::MainWindow(zt::engine::EngineProject project, QtHostPlatform& platform, QWidget* parent)
    : QWidget(parent), project_(std::move(project)), platform_(platform) {
    platform_.attachWindow(this);
    connect(&platform_, &QtHostPlatform::destroyRequested, this, &MainWindow::Destroy);
}

MainWindow::~MainWindow() {
    platform_.setEvents(nullptr);
    handler_.reset();
    engine_.reset();
    platform_.attachWindow(nullptr);
}

bool MainWindow::Open(const QString& title, const QPoint& origin, const QSize& size, QString* error) {
    if (engine_) {
        if (error) {
            *error = QStringLiteral("the main window is already open");
        }
        return false;
    }
    setWindowTitle(title);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    move(origin);
    resize(size);

    auto engine = std::make_unique<zt::engine::Engine>(project_);
    // The application reads the system's animation setting from its view at its start; the read
    // is taken after the library has loaded, so a reading begun earlier overlaps the load. A reading
    // that has not ended by then is not waited for: the view starts with animations on, and the
    // answer reaches it as a change through the window channel's handler once it comes.
    engine->setAnimationsDisabledSource(
        [&platform = platform_] { return platform.animationsDisabledIfRead().value_or(false); });
    if (!engine->start(error)) {
        return false;
    }
    engine_ = std::move(engine);
    RegisterAllPlugins(*engine_);
    // After the plug-ins, so the window channel is the last one installed.
    handler_ = std::make_unique<WindowChannelHandler>(engine_->messenger(), platform_);
    // Later changes of the system's animation setting reach the running application through the view.
    handler_->setAnimationSettingSink(
        [engine = engine_.get()](bool disabled) { engine->setAnimationsDisabled(disabled); });
    platform_.setEvents(handler_.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(engine_->view());
    engine_->view()->setFocus();
    connect(engine_.get(), &zt::engine::Engine::firstFrame, this, &MainWindow::Reveal);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (destroyed_) {
        event->accept();
        return;
    }
    if (handler_ && handler_->closeRequested()) {
        event->ignore();
        return;
    }
    event->accept();
    Destroy();
}

void MainWindow::Reveal() {
    if (destroyed_) {
        return;
    }
    show();
    qCInfo(lcHost) << "window shown";
    Q_EMIT revealed();
    // Painted after the first frame (seven sizes of lettered art): the desktop takes a window's icon
    // whenever it changes, and the window should not wait for it.
    QTimer::singleShot(0, this, [this] { setWindowIcon(programIcon()); });
}

void MainWindow::Destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    hide();
    if (exitOnDestroy_) {
        // Queued: the channel call or event that got here returns first, as it would from a window
        // destroyed under it.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

}  // namespace zt::host
