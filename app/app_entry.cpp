// The application's entry, called once by the engine with the view to fill and the application's end
// of the channels.

#include <QLabel>
#include <QVBoxLayout>

#include "engine/app_entry_abi.h"

extern "C" Q_DECL_EXPORT int zt_app_main(const ZtAppContext* context) {
    if (context == nullptr || context->view == nullptr || context->messenger == nullptr) {
        return 1;
    }
    // A placeholder root until the application's own root widget takes the view.
    auto* layout = new QVBoxLayout(context->view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new QLabel(QStringLiteral("Zantux"), context->view);
    root->setAlignment(Qt::AlignCenter);
    layout->addWidget(root);
    return 0;
}
