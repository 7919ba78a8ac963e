#pragma once
// The contract between the engine and the application library: the library exports one C function,
// `zt_app_main`, which the engine calls once, on the UI thread, with the context below.

#include <QString>
#include <QStringList>

class QWidget;

namespace zt::engine {
class BinaryMessenger;
}

struct ZtAppContext {
    // The engine's view: the application puts its root widget into it (it is empty and has no layout).
    QWidget* view = nullptr;
    // The application's end of the channels; lives until the engine shuts down.
    zt::engine::BinaryMessenger* messenger = nullptr;
    // The absolute path of the asset folder.
    QString assetsPath;
    // The entry arguments (the program's command-line arguments after its name).
    QStringList arguments;
};

extern "C" {
// Returns 0 when the application started; any other value makes the engine's start fail.
typedef int (*ZtAppMainFunction)(const ZtAppContext* context);
}

namespace zt::engine {
inline constexpr char kAppEntrySymbol[] = "zt_app_main";
}
