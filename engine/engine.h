#pragma once
// The engine: loads the application library, runs its entry with the view and the messenger, and
// gives the host and its plug-ins the native end of the channels and their registrars.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/plugin_registrar.h"

class QLibrary;

namespace zt::engine {

class EngineView;

// What the engine runs. Relative paths are taken relative to the folder of the running program.
struct EngineProject {
    QString assetsPath;
    QString appLibraryPath;
    QStringList entryArguments;

    friend bool operator==(const EngineProject&, const EngineProject&) = default;
};

class ZT_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject* parent = nullptr);
    // Shuts down: the view (with the application's widgets) first, then the plug-ins, registrar by
    // registrar in reverse order of creation, then the channels. The library stays loaded, since code
    // of it may still run in destructors of objects the application left behind.
    ~Engine() override;

    // Loads the application library, resolves its entry, creates the view and runs the entry.
    // False, with a reason in `error`, when the library is missing or cannot be loaded, has no entry,
    // or the entry reports failure. Handlers set right after start() still see every message the
    // application sent from its entry, since messages are delivered on a later turn.
    bool start(QString* error = nullptr);
    bool isRunning() const { return running_; }

    const EngineProject& project() const { return project_; }
    // The native end of the channels (host and plug-ins).
    BinaryMessenger* messenger() { return &link_->platform(); }
    // The application's end, as handed to the entry.
    BinaryMessenger* appMessenger() { return &link_->app(); }
    // The view, null before start() succeeds. The host makes it the content of its window.
    QWidget* view() const;
    // Whether the system asks for no animations. Set before start() it is on the view before the
    // application's entry runs; set later it reaches the running application through the view.
    void setAnimationsDisabled(bool disabled);
    // The same read by start() itself, once the application library has loaded and just before its
    // entry runs: a host whose read takes a while lets it overlap the load.
    void setAnimationsDisabledSource(std::function<bool()> read) { animationsSource_ = std::move(read); }
    // The registrar of the plug-in of that name, the same one for every request of that name.
    PluginRegistrar* registrarForPlugin(const QString& name);

    // A path of the project made absolute as the engine resolves it.
    static QString resolvePath(const QString& path);

Q_SIGNALS:
    // The view has drawn its first frame with the application's content (emitted once, after the
    // paint has ended, never inside it). The view is drawn while still hidden as soon as the
    // application has filled it, so a host that shows its window on this signal shows the
    // application's first screen, not an empty window. An application that has put nothing in the view after
    // kFirstFrameDeadlineMs gets its empty frame then, so a stalled start still shows a window.
    void firstFrame();

public:
    static constexpr int kFirstFrameDeadlineMs = 3000;

private:
    void drawFirstFrame();
    void sendFirstFrame();

    EngineProject project_;
    std::unique_ptr<MessengerLink> link_;
    std::unique_ptr<QLibrary> library_;
    QPointer<EngineView> view_;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    std::map<QString, PluginRegistrar*> registrarsByName_;
    bool running_ = false;
    bool firstFrameSent_ = false;
    bool animationsDisabled_ = false;
    std::function<bool()> animationsSource_;
};

}  // namespace zt::engine
