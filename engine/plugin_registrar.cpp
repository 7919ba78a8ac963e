/*
 * Owns plug-ins from addPlugin, which ignores null, until destruction; both assert the UI thread.
 */
#include "engine/plugin_registrar.h"

#include "libs/async/ui_thread.h"

namespace zt::engine {

PluginRegistrar::PluginRegistrar(QString name, BinaryMessenger* messenger, QWidget* view)
    : name_(std::move(name)), messenger_(messenger), view_(view) {}

PluginRegistrar::~PluginRegistrar() {
    ZT_ASSERT_UI_THREAD();
    // A vector's own destructor promises no element order, hence the explicit pops.
    while (!plugins_.empty()) {
        plugins_.pop_back();
    }
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) {
    ZT_ASSERT_UI_THREAD();
    if (plugin) {
        plugins_.push_back(std::move(plugin));
    }
}

}  // namespace zt::engine
