// The application's entry, called once by the engine with the view to fill and the application's end
// of the channels.

#include "core/desktop/desktop_window.h"
#include "core/platform/platform_motion.h"
#include "engine/app_entry_abi.h"
#include "libs/async/detach.h"
#include "main.h"

extern "C" Q_DECL_EXPORT int zt_app_main(const ZtAppContext* context) {
    if (context == nullptr || context->view == nullptr || context->messenger == nullptr) {
        return 1;
    }
    // The window and pasteboard channels speak over the application's end of the messenger.
    zt::DesktopWindow::setMessenger(context->messenger);
    // A link the program was started with waits for the application's link service.
    zt::DesktopWindow::takeStartArguments(context->arguments);
    // The system's animation setting, as the host put it on the view.
    zt::PlatformMotion::follow(context->view);
    // The start runs on the event loop; a failure shows itself in the view, so the engine's own
    // start does not fail with it.
    zt::async::detach(zt::main(zt::StartContext{context->view, context->assetsPath}), QStringLiteral("main"));
    return 0;
}

// The second entry, for platforms that answer system shortcuts without a window: the application's
// end of the channels is all it needs. The desktop host never calls it.
extern "C" Q_DECL_EXPORT int zt_app_shortcuts_main(const ZtAppContext* context) {
    if (context == nullptr || context->messenger == nullptr) {
        return 1;
    }
    zt::DesktopWindow::setMessenger(context->messenger);
    zt::async::detach(zt::shortcutsMain(), QStringLiteral("shortcutsMain"));
    return 0;
}
