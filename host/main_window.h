#pragma once
// The host's main window: runs the engine, makes the engine's view its content, registers the
// plug-ins, then creates the window channel handler, and shows itself when the engine has drawn its
// first frame. A close request goes to the handler first, which may hide the window to the tray.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "engine/engine.h"

namespace zt::host {

class QtHostPlatform;
class WindowChannelHandler;

// The smallest size the user can drag the window to, in logical units.
inline constexpr int kMinimumWidth = 360;
inline constexpr int kMinimumHeight = 560;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(zt::engine::EngineProject project, QtHostPlatform& platform, QWidget* parent = nullptr);
    // The handler goes first (it removes the tray icon), then the engine, which takes the view (and the
    // application's widgets) down before the plug-ins and the channels.
    ~MainWindow() override;

    // Creates the engine and its view, registers the plug-ins, creates the window channel handler and
    // places the (still hidden) window at `origin` with `size`, in logical units. False, with the
    // reason in `error`, when the engine cannot start. Called once per window.
    bool Open(const QString& title, const QPoint& origin, const QSize& size, QString* error = nullptr);

    // When set, the window going for good (a close the handler lets through, or the handler's
    // destroyMainWindow) ends the event loop.
    void SetExitOnDestroy(bool exit) { exitOnDestroy_ = exit; }

    zt::engine::Engine* engine() const { return engine_.get(); }
    WindowChannelHandler* handler() const { return handler_.get(); }

Q_SIGNALS:
    // The window has been shown after the engine's first frame.
    void revealed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Reveal();
    void Destroy();

    zt::engine::EngineProject project_;
    QtHostPlatform& platform_;
    std::unique_ptr<zt::engine::Engine> engine_;
    std::unique_ptr<WindowChannelHandler> handler_;
    bool exitOnDestroy_ = false;
    bool destroyed_ = false;
};

}  // namespace zt::host
