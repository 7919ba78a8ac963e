// A stand-in application for the engine's tests: fills the view and answers one channel.

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/app_entry_abi.h"
#include "engine/method_channel.h"

extern "C" Q_DECL_EXPORT int zt_app_main(const ZtAppContext* context) {
    if (context->arguments.contains(QStringLiteral("--fail"))) {
        return 3;
    }
    // "--later" fills the view on a later turn, as a start that awaits work before its first screen.
    QWidget* target = context->view;
    auto fill = [target] {
        auto* layout = new QVBoxLayout(target);
        layout->addWidget(new QLabel(QStringLiteral("test app"), target));
    };
    if (context->arguments.contains(QStringLiteral("--later"))) {
        QTimer::singleShot(100, target, fill);
    } else {
        fill();
    }
    // Echoes what the entry received, so the test can check the context crossed intact.
    auto* channel = new zt::engine::MethodChannel(context->messenger, QStringLiteral("test/app"));
    QObject::connect(context->view, &QObject::destroyed, [channel] { delete channel; });
    const QString assets = context->assetsPath;
    const QStringList arguments = context->arguments;
    // The system's animation setting as the view carried it into the entry, and as it is now.
    const bool stillAtEntry = context->view->property("animationsDisabled").toBool();
    QWidget* view = context->view;
    channel->setMethodCallHandler([assets, arguments, stillAtEntry, view](const zt::engine::MethodCall& call,
                                                                          zt::engine::MethodResult result) {
        if (call.method == QLatin1String("motion")) {
            result.success(zt::engine::EncodableMap{{"atEntry", stillAtEntry},
                                                    {"now", view->property("animationsDisabled").toBool()}});
            return;
        }
        if (call.method == QLatin1String("context")) {
            zt::engine::EncodableList list;
            for (const auto& argument : arguments) {
                list.emplace_back(argument);
            }
            result.success(zt::engine::EncodableMap{{"assets", assets}, {"arguments", list}});
            return;
        }
        result.notImplemented();
    });
    return 0;
}
