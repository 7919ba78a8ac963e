#include "host/main_window.h"

#include <QVBoxLayout>

#include "host/host_log.h"
#include "host/plugin_registrant.h"

namespace zt::host {

MainWindow::MainWindow(zt::engine::EngineProject project, QWidget* parent)
    : QWidget(parent), project_(std::move(project)) {}

MainWindow::~MainWindow() {
    engine_.reset();
}

bool MainWindow::Open(const QString& title, const QPoint& origin, const QSize& size, QString* error) {
    if (engine_) {
        if (error) {
            *error = QStringLiteral("the main window is already open");
        }
        return false;
    }
    setWindowTitle(title);
    move(origin);
    resize(size);

    auto engine = std::make_unique<zt::engine::Engine>(project_);
    if (!engine->start(error)) {
        return false;
    }
    engine_ = std::move(engine);
    RegisterAllPlugins(*engine_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(engine_->view());
    engine_->view()->setFocus();
    connect(engine_.get(), &zt::engine::Engine::firstFrame, this, &MainWindow::Reveal);
    return true;
}

void MainWindow::Reveal() {
    show();
    qCInfo(lcHost) << "window shown";
    Q_EMIT revealed();
}

}  // namespace zt::host
