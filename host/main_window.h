#pragma once
// The host's main window: runs the engine, makes the engine's view its content, registers the
// plug-ins, and shows itself when the engine has drawn its first frame.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "engine/engine.h"

namespace zt::host {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(zt::engine::EngineProject project, QWidget* parent = nullptr);
    // The engine goes first: it takes the view (and the application's widgets) down before the
    // plug-ins and the channels.
    ~MainWindow() override;

    // Creates the engine and its view, registers the plug-ins and places the (still hidden) window at
    // `origin` with `size`, in logical units. False, with the reason in `error`, when the engine
    // cannot start. Called once per window.
    bool Open(const QString& title, const QPoint& origin, const QSize& size, QString* error = nullptr);

    zt::engine::Engine* engine() const { return engine_.get(); }

Q_SIGNALS:
    // The window has been shown after the engine's first frame.
    void revealed();

private:
    void Reveal();

    zt::engine::EngineProject project_;
    std::unique_ptr<zt::engine::Engine> engine_;
};

}  // namespace zt::host
