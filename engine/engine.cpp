#include "engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QTimer>

#include "engine/app_entry_abi.h"
#include "engine/engine_log.h"
#include "engine/engine_view.h"
#include "libs/async/ui_thread.h"

namespace zt::engine {

namespace {

// Whether the application library may bind its references to its own symbols inside itself first.
// Loaded otherwise, each of its some 10,000 references to its own vtables, type information and
// meta-objects is looked up through every library the host loaded before it is found in the library
// itself, which was a third of the time the load takes.
bool bindApplicationLibraryDeep() {
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
    // A preloaded library (another allocator, say) stands in for the system's functions only for the
    // libraries that look in the global scope first: the application library must keep doing so then.
    // (The address sanitizer's runtime refuses such a load, hence its build never asks for it.)
    return qEnvironmentVariableIsEmpty("LD_PRELOAD") && !QFileInfo::exists(QStringLiteral("/etc/ld.so.preload"));
#else
    return false;
#endif
}

}  // namespace

Engine::Engine(EngineProject project, QObject* parent)
    : QObject(parent), project_(std::move(project)), link_(std::make_unique<MessengerLink>()) {
    ZT_ASSERT_UI_THREAD();
}

Engine::~Engine() {
    ZT_ASSERT_UI_THREAD();
    delete view_.data();
    while (!registrars_.empty()) {
        registrars_.pop_back();
    }
    registrarsByName_.clear();
    link_.reset();
}

QString Engine::resolvePath(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) {
        return path;
    }
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

QWidget* Engine::view() const {
    return view_.data();
}

void Engine::setAnimationsDisabled(bool disabled) {
    animationsDisabled_ = disabled;
    if (view_) {
        view_->setAnimationsDisabled(disabled);
    }
}

bool Engine::start(QString* error) {
    ZT_ASSERT_UI_THREAD();
    auto failWith = [error](const QString& reason) {
        qCCritical(lcEngine).noquote() << reason;
        if (error) {
            *error = reason;
        }
        return false;
    };
    if (running_) {
        return failWith(QStringLiteral("the engine is already running"));
    }
    const QString libraryPath = resolvePath(project_.appLibraryPath);
    if (libraryPath.isEmpty()) {
        return failWith(QStringLiteral("no application library was given"));
    }
    if (!QFileInfo(libraryPath).isFile()) {
        return failWith(QStringLiteral("the application library %1 does not exist").arg(libraryPath));
    }
    auto library = std::make_unique<QLibrary>(libraryPath);
    if (bindApplicationLibraryDeep()) {
        library->setLoadHints(library->loadHints() | QLibrary::DeepBindHint);
    }
    if (!library->load()) {
        return failWith(QStringLiteral("cannot load the application library %1: %2")
                            .arg(libraryPath, library->errorString()));
    }
    auto entry = reinterpret_cast<ZtAppMainFunction>(library->resolve(kAppEntrySymbol));
    if (entry == nullptr) {
        return failWith(QStringLiteral("the application library %1 has no entry %2")
                            .arg(libraryPath, QLatin1String(kAppEntrySymbol)));
    }

    if (animationsSource_) {
        animationsDisabled_ = animationsSource_();
        animationsSource_ = nullptr;
    }
    auto* view = new EngineView();
    view->setAnimationsDisabled(animationsDisabled_);
    view_ = view;
    connect(view, &EngineView::firstPaint, this, &Engine::sendFirstFrame, Qt::QueuedConnection);
    // Filled on a later turn (a start that awaits work first): drawn then, still hidden.
    connect(view, &EngineView::contentAdded, this, &Engine::drawFirstFrame, Qt::QueuedConnection);

    ZtAppContext context;
    context.view = view;
    context.messenger = appMessenger();
    context.assetsPath = resolvePath(project_.assetsPath);
    context.arguments = project_.entryArguments;
    const int code = entry(&context);
    if (code != 0) {
        delete view_.data();
        return failWith(
            QStringLiteral("the application entry of %1 failed with code %2").arg(libraryPath).arg(code));
    }
    library_ = std::move(library);
    running_ = true;
    qCInfo(lcEngine).noquote() << "application started from" << libraryPath;
    // Draw once while the view may still be hidden: the host reveals its window on the first frame.
    QTimer::singleShot(0, this, &Engine::drawFirstFrame);
    QTimer::singleShot(kFirstFrameDeadlineMs, this, [this] {
        drawFirstFrame();
        sendFirstFrame();
    });
    return true;
}

void Engine::drawFirstFrame() {
    // An empty view is not drawn: it would not be the first frame, and a window-sized image filled and
    // rendered for nothing sits on the way to the one that is (the view is drawn again when the
    // application adds its content).
    if (!view_ || view_->hasPainted() || firstFrameSent_ || !view_->hasContent()) {
        return;
    }
    QImage frame(view_->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    view_->render(&frame);
    // The paint has ended: the window may show now, not after whatever else the queue holds (the
    // paint's own signal, queued out of it, then finds the frame sent).
    if (view_ && view_->hasPainted()) {
        sendFirstFrame();
    }
}

void Engine::sendFirstFrame() {
    if (!firstFrameSent_) {
        firstFrameSent_ = true;
        Q_EMIT firstFrame();
    }
}

PluginRegistrar* Engine::registrarForPlugin(const QString& name) {
    ZT_ASSERT_UI_THREAD();
    auto it = registrarsByName_.find(name);
    if (it != registrarsByName_.end()) {
        return it->second;
    }
    registrars_.push_back(std::make_unique<PluginRegistrar>(name, messenger(), view()));
    auto* registrar = registrars_.back().get();
    registrarsByName_.emplace(name, registrar);
    return registrar;
}

}  // namespace zt::engine
