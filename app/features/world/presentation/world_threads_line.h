#pragma once
// The fold-out threads line of a World listing: folded it says how many threads the chat has;
// unfolded it lists them with their seats and offers "Open" for a thread the user is in. The list is
// loaded on the first unfold only, and a failed load stays failed for the life of the line (folding
// and unfolding again does not ask again).
//
//     auto line = std::make_shared<WorldThreadsLine>(chatId, count, WorldThreadsLine::fromLocator());
//     line->toggle(nowMs);                          // unfolds and starts the one load
//     const double h = WorldThreadsLine::height(line->snapshot(texts), width);
//     WorldThreadsLine::paint(painter, box, line->snapshot(texts), tokens, nowMs);
//
// A toggle given the host's (monotonic) time folds out or in over 220 ms while the arrow turns over
// 200 ms: `shownHeight` and `moving` tell the host how tall to draw the line and how long to repaint.
// `height` is always the settled height.
//
// The state object lives as long as its card (or sheet); painted rows carry a snapshot of it, and
// `changed` asks the host to build the row again. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "core/platform/platform_motion.h"
#include "features/chat/domain/channels.h"

class QPainter;

namespace zt {

class AppLocalizations;
struct ZtTokens;

class WorldThreadsLine : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<ThreadSummary>>(QString chatId)>;
    enum class Load { none, running, failed, done };

    // `loader` none: every load fails.
    WorldThreadsLine(QString chatId, int threadCount, Loader loader, QObject* parent = nullptr);

    // ChatService::getThreads of the registered chat service.
    static Loader fromLocator();

    // `nowMs` (the host's monotonic time) starts the fold's motion; -1 changes at once.
    // Without a time, or while the platform asks for no animations, the line changes at once.
    void toggle(qint64 nowMs = -1);
    // Tests force motion on or off whatever the machine says.
    static MotionOverride& motion();
    const QString& chatId() const { return chatId_; }
    int threadCount() const { return threadCount_; }
    bool expanded() const { return expanded_; }
    Load load() const { return load_; }
    const QList<ThreadSummary>& threads() const { return threads_; }
    int loadsStarted() const { return loadsStarted_; }

    // What a paint needs, with its texts.
    struct Row {
        QString name;                       // the thread's name or "Thread <n>"
        QString subtitle;                   // "<active>/<seats>" and "You're in it"
        std::optional<QString> openChatId;  // the user's thread with a chat: "Open"
        bool operator==(const Row&) const = default;
    };
    struct Snapshot {
        QString chatId;
        QString header;  // "3 threads"
        QString accessibleLabel;
        bool expanded = false;
        Load load = Load::none;
        QString message;  // failed: "Something went wrong…"; no threads: "0 threads"
        QString openText;
        QList<Row> rows;
        qint64 toggledAtMs = -1;  // the last toggle's time; -1 = none or at once
        double fromHeight = 0;    // the settled height before that toggle
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot(const AppLocalizations& texts) const;

    // Painted form.
    static constexpr double kHeaderHeight = 28;
    static constexpr double kRowHeight = 42;
    static constexpr qint64 kFoldMs = 220;
    static constexpr qint64 kArrowMs = 200;
    static double height(const Snapshot& line, double width);
    // The height drawn at `nowMs`: between the height before the last toggle and `height`.
    static double shownHeight(const Snapshot& line, double width, qint64 nowMs);
    static bool moving(const Snapshot& line, qint64 nowMs);
    // Draws the line at `nowMs` (-1: settled) within `box`, whose height is the shown height.
    static void paint(QPainter& painter, const QRectF& box, const Snapshot& line, const ZtTokens& tokens,
                      qint64 nowMs = -1);
    struct Hit {
        bool header = false;
        std::optional<QString> openChatId;
    };
    // Where `local` (in the box's coordinates, the box at the origin) falls.
    static Hit hitTest(const Snapshot& line, double width, QPointF local);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run();
    static double settledHeight(bool expanded, Load load, qsizetype rows);

    QString chatId_;
    int threadCount_;
    Loader loader_;
    bool expanded_ = false;
    qint64 toggledAtMs_ = -1;
    double fromHeight_ = 0;
    Load load_ = Load::none;
    QList<ThreadSummary> threads_;
    int loadsStarted_ = 0;
};

}  // namespace zt
