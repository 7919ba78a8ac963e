#include "core/cosmetics/cosmetic_steps.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "libs/async/clock.h"

#if defined(Q_OS_LINUX) && __has_include(<xcb/xcb.h>)
#if QT_CONFIG(xcb)
#include <dlfcn.h>
#include <xcb/xcb.h>
#define ZT_WATCH_X_VISIBILITY 1
#endif
#endif

namespace zt {

namespace {

#ifdef ZT_WATCH_X_VISIBILITY
// The X server tells a window that asks for visibility events when it becomes wholly covered by
// others and when it shows again; Qt's X11 platform neither asks nor tells, and keeps a covered window
// exposed. The calls come from the libxcb the platform already loaded: the library is not linked, so
// a process on another platform never loads it.
class XVisibility {
public:
    static XVisibility* get() {
        static XVisibility* x = make();
        return x;
    }

    // Adds the visibility events to what the window's client (this process) asks of the server.
    void watch(QWindow* window) const {
        auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = native ? native->connection() : nullptr;
        if (c == nullptr) {
            return;
        }
        const auto id = xcb_window_t(window->winId());
        xcb_get_window_attributes_reply_t* attributes = getReply_(c, get_(c, id), nullptr);
        if (attributes == nullptr) {
            return;
        }
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        std::free(attributes);
        change_(c, id, XCB_CW_EVENT_MASK, &mask);
        flush_(c);
    }

private:
    static XVisibility* make() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return nullptr;
        }
        void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (lib == nullptr) {
            return nullptr;
        }
        auto* x = new XVisibility;
        x->get_ = reinterpret_cast<decltype(get_)>(dlsym(lib, "xcb_get_window_attributes"));
        x->getReply_ = reinterpret_cast<decltype(getReply_)>(dlsym(lib, "xcb_get_window_attributes_reply"));
        x->change_ = reinterpret_cast<decltype(change_)>(dlsym(lib, "xcb_change_window_attributes"));
        x->flush_ = reinterpret_cast<decltype(flush_)>(dlsym(lib, "xcb_flush"));
        if (!x->get_ || !x->getReply_ || !x->change_ || !x->flush_) {
            delete x;
            return nullptr;
        }
        return x;
    }

    decltype(&xcb_get_window_attributes) get_ = nullptr;
    decltype(&xcb_get_window_attributes_reply) getReply_ = nullptr;
    decltype(&xcb_change_window_attributes) change_ = nullptr;
    decltype(&xcb_flush) flush_ = nullptr;
};
#endif

// Frames of Qt windows: an update request on the window, caught by an event filter. A window wholly
// covered by other windows gets none until it shows again (nobody sees what it would draw).
class WindowFrames final : public QObject, public FrameSource, public QAbstractNativeEventFilter {
public:
    void setCovered(QWindow* window, bool covered) {
        if (window == nullptr) {
            return;
        }
        if (covered) {
            covered_.insert(window);
            return;
        }
        if (covered_.erase(window) > 0 && waitedFor(window)) {
            window->requestUpdate();
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#ifdef ZT_WATCH_X_VISIBILITY
        if (type == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
                const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
                for (const Watched& watched : watched_) {
                    if (watched.window && watched.id == visibility->window) {
                        setCovered(watched.window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
                    }
                }
            }
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

    double refreshRate(const QWidget* view) const override {
        QScreen* screen = view ? view->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->refreshRate() : 0;
    }

    int requestFrame(QWidget* view, std::function<void(qint64)> onFrame) override {
        const int id = nextId_++;
        QWindow* window = windowOf(view);
        pending_.emplace(id, Pending{window, std::move(onFrame)});
        if (window != nullptr) {
            window->installEventFilter(this);
            watchCover(window);
            window->requestUpdate();
        }
        return id;
    }

    void cancelFrame(int id) override { pending_.erase(id); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
                // A window that came back: its frames were waiting. Something of it was drawn on
                // screen again, so it is not wholly covered either.
                covered_.erase(window);
                if (waitedFor(window)) {
                    window->requestUpdate();
                }
            } else if (window != nullptr && window->isExposed() &&
                       window->windowState() != Qt::WindowMinimized && covered_.count(window) == 0) {
                // Only these frames ask a window for updates, and a widget window answers one by
                // repainting its whole widget: what a step moves asks for its own repaint, so the
                // request ends here.
                return deliver(window) && event->type() == QEvent::UpdateRequest;
            }
        }
        return false;
    }

private:
    struct Pending {
        QPointer<QWindow> window;
        std::function<void(qint64)> onFrame;
    };

    bool waitedFor(const QWindow* window) const {
        for (const auto& [id, pending] : pending_) {
            if (pending.window == window) {
                return true;
            }
        }
        return false;
    }

    // Asks the windowing system to say when `window` is wholly covered (once per window).
    void watchCover(QWindow* window) {
#ifdef ZT_WATCH_X_VISIBILITY
        if (window->handle() == nullptr) {
            return;  // no native window yet (its id would make one): asked at its next frame
        }
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (it->window == window) {
                return;
            }
            it = it->window ? std::next(it) : watched_.erase(it);
        }
        const XVisibility* x = XVisibility::get();
        if (x == nullptr) {
            return;
        }
        if (watched_.empty()) {
            qApp->installNativeEventFilter(this);
        }
        watched_.push_back(Watched{window, window->winId()});
        x->watch(window);
        connect(window, &QObject::destroyed, this, [this, window] { covered_.erase(window); });
#else
        Q_UNUSED(window);
#endif
    }

    static QWindow* windowOf(QWidget* view) {
        QWidget* top = view ? view->window() : QApplication::activeWindow();
        if (top == nullptr) {
            for (QWidget* candidate : QApplication::topLevelWidgets()) {
                if (candidate->isVisible()) {
                    top = candidate;
                    break;
                }
            }
        }
        return top ? top->windowHandle() : nullptr;
    }

    // Runs the window's pending frames; whether there were any.
    bool deliver(QWindow* window) {
        const qint64 stampUs = async::defaultClock().monotonicMs() * 1000;
        std::vector<std::function<void(qint64)>> due;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.window == window) {
                due.push_back(std::move(it->second.onFrame));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& onFrame : due) {
            onFrame(stampUs);
        }
        return !due.empty();
    }

    std::map<int, Pending> pending_;
    int nextId_ = 1;
    // Windows the windowing system said are wholly covered (compared by address only).
    std::set<const QWindow*> covered_;
    // The windows asked about, with the native window each had then (read again, a window whose
    // native one went would make a new one).
    struct Watched {
        QPointer<QWindow> window;
        WId id;
    };
    std::vector<Watched> watched_;
};

WindowFrames& windowFrames() {
    static WindowFrames* frames = new WindowFrames;  // lives for the process
    return *frames;
}

}  // namespace

FrameSource::~FrameSource() = default;

FrameSource& FrameSource::windows() {
    return windowFrames();
}

void FrameSource::setWindowCovered(QWindow* window, bool covered) {
    windowFrames().setCovered(window, covered);
}

CosmeticSteps::CosmeticSteps(std::function<void(double)> onStep, double fps, async::Clock* clock,
                             FrameSource* frames)
    : onStep_(std::move(onStep)),
      fps_(fps),
      clock_(clock ? *clock : async::defaultClock()),
      frames_(frames ? *frames : FrameSource::windows()),
      timer_(clock_.createTimer()) {
    timer_->setCallback([this] {
        if (running_) {
            std::weak_ptr<bool> alive = alive_;
            frameId_ = frames_.requestFrame(view_, [this, alive](qint64 stampUs) {
                if (alive.lock()) {
                    onFrame(stampUs);
                }
            });
        }
    });
}

CosmeticSteps::~CosmeticSteps() {
    setRunning(false);
}

double CosmeticSteps::periodForRate(double rate) {
    if (!std::isfinite(rate) || rate < 20 || rate > 500) {
        rate = 60;
    }
    return 1'000'000.0 / rate;
}

int CosmeticSteps::framesFor(double fps, double periodUs) {
    return std::max(1, int(std::round(1'000'000.0 / fps / periodUs)));
}

double CosmeticSteps::periodUs() const {
    return periodForRate(frames_.refreshRate(view_));
}

int CosmeticSteps::framesPerStep() const {
    return framesFor(fps_, periodUs());
}

qint64 CosmeticSteps::timerUs() const {
    return std::llround((framesPerStep() - 0.75) * periodUs());
}

void CosmeticSteps::setRunning(bool running) {
    if (running == running_) {
        return;
    }
    running_ = running;
    if (running) {
        next();
        return;
    }
    lastStampUs_.reset();
    timer_->cancel();
    if (frameId_) {
        frames_.cancelFrame(*frameId_);
        frameId_.reset();
    }
}

void CosmeticSteps::next() {
    timer_->startSingleShot(std::llround(timerUs() / 1000.0));
}

void CosmeticSteps::onFrame(qint64 stampUs) {
    frameId_.reset();
    if (!running_) {
        return;
    }
    const double period = periodUs();
    const int frames = lastStampUs_ ? std::max(1, int(std::round((stampUs - *lastStampUs_) / period)))
                                    : framesFor(fps_, period);
    lastStampUs_ = stampUs;
    // A listener may stop or destroy this timer while it steps.
    const std::weak_ptr<bool> alive = alive_;
    onStep_(frames * period / 1'000'000.0);
    if (alive.lock() && running_) {
        next();
    }
}

}  // namespace zt
