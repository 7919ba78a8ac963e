#pragma once
// Frame timings of the views that animate. Qt Widgets reports no per-frame timings, so each view
// that animates times its own paint with a `PaintTimer`; the reports are gathered and handed to
// the listeners in one batch per event-loop turn. Nothing is collected while nobody listens, so
// the timing costs two clock reads per paint only while a judge watches.

#include <QList>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <map>

namespace zt {

// One frame, in microseconds of a monotonic clock. A painted widget has no separate build
// phase: its build span is empty and the paint is the raster span.
struct FrameTiming {
    qint64 buildStartUs = 0;
    qint64 buildEndUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterEndUs = 0;

    // The larger of the build and raster spans.
    qint64 costUs() const;

    bool operator==(const FrameTiming&) const = default;
};

class FrameTimings : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(const QList<FrameTiming>&)>;

    explicit FrameTimings(QObject* parent = nullptr);
    static FrameTimings& instance();

    // Returns an id for removeTimingsCallback. Callbacks may remove themselves while called.
    int addTimingsCallback(Callback callback);
    void removeTimingsCallback(int id);
    bool hasListeners() const { return !callbacks_.empty(); }

    // Queues one frame for the next batch (dropped when nobody listens).
    void report(const FrameTiming& frame);
    // Hands a batch to every listener now (the queued frames, or `batch` when given).
    void deliver(const QList<FrameTiming>& batch);

    // Microseconds of the monotonic clock the timers use.
    static qint64 nowUs();

private:
    void flush();

    std::map<int, Callback> callbacks_;
    int nextId_ = 1;
    QList<FrameTiming> queued_;
    bool flushScheduled_ = false;
};

// Times one paint as a frame: construct at the top of paintEvent, the destructor reports it.
class PaintTimer {
public:
    explicit PaintTimer(FrameTimings& timings = FrameTimings::instance());
    ~PaintTimer();
    PaintTimer(const PaintTimer&) = delete;
    PaintTimer& operator=(const PaintTimer&) = delete;

private:
    FrameTimings& timings_;
    bool timing_;
    qint64 startUs_;
};

}  // namespace zt
