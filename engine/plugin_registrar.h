#pragma once
// How plug-ins register with the engine: a plain C registration function receives an opaque registrar
// reference, turns it into the PluginRegistrar, takes the messenger from it and hands its plug-in
// object to it. The engine keeps one registrar per plug-in name and destroys the plug-ins at shutdown.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/binary_messenger.h"

extern "C" {
// The engine's plug-in registrar, opaque to plug-ins.
typedef struct ZtDesktopPluginRegistrar* ZtDesktopPluginRegistrarRef;
// The signature of every plug-in's exported registration function.
typedef void (*ZtPluginRegistrationFunction)(ZtDesktopPluginRegistrarRef registrar);
}

namespace zt::engine {

// Base of plug-in objects; the registrar owns them.
class Plugin {
public:
    virtual ~Plugin() = default;
};

class PluginRegistrar {
public:
    PluginRegistrar(QString name, BinaryMessenger* messenger, QWidget* view);
    // Destroys the plug-ins, the last added first.
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    const QString& name() const { return name_; }
    // The native end of the channels.
    BinaryMessenger* messenger() const { return messenger_; }
    // The engine's view (null when the engine has none).
    QWidget* view() const { return view_; }

    // Keeps `plugin` until the engine shuts down.
    void addPlugin(std::unique_ptr<Plugin> plugin);

    ZtDesktopPluginRegistrarRef ref() { return reinterpret_cast<ZtDesktopPluginRegistrarRef>(this); }
    // The registrar behind a reference handed to a registration function.
    static PluginRegistrar* fromRef(ZtDesktopPluginRegistrarRef ref) {
        return reinterpret_cast<PluginRegistrar*>(ref);
    }

private:
    QString name_;
    BinaryMessenger* messenger_;
    QPointer<QWidget> view_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace zt::engine
