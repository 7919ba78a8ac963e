#include "core/cosmetics/cosmetic_steps.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <map>

#include "libs/async/clock.h"

namespace zt {

namespace {

// Frames of Qt windows: an update request on the window, caught by an event filter.
class WindowFrames final : public QObject, public FrameSource {
public:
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
                // A window that came back: its frames were waiting.
                for (const auto& [id, pending] : pending_) {
                    if (pending.window == window) {
                        window->requestUpdate();
                        break;
                    }
                }
            } else if (window != nullptr && window->isExposed() &&
                       window->windowState() != Qt::WindowMinimized) {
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
};

}  // namespace

FrameSource::~FrameSource() = default;

FrameSource& FrameSource::windows() {
    static WindowFrames* frames = new WindowFrames;  // lives for the process
    return *frames;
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
