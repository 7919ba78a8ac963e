/*
 * Holds the state of one fold-out line and draws it from plain values. A toggle flips the state,
 * notes the old height and the time, and on the first unfolding starts run(), which stores the
 * loaded threads or the failure; both report through changed(). snapshot() turns the state and its
 * texts into a value, and the static functions measure, paint and hit-test from that value alone.
 * Painting and hit-testing rely on the same font sizes and row geometry, so a change to one needs
 * the other.
 */
#include "features/world/presentation/world_threads_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include "core/services/chat_service.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/prepared_text.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QFont sized(double px, int weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(int(px));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

constexpr double kMessageHeight = 30;
constexpr double kSpinnerHeight = 34;

// The area of a row's Open text, used for both drawing and clicks. For a width of 400 and index 1
// it starts at x 336 and y 28 + 42 + 8 = 78 and ends at y 106, inside the row's 70 to 112.
QRectF openBox(double width, int index) {
    return QRectF(width - 64, WorldThreadsLine::kHeaderHeight + index * WorldThreadsLine::kRowHeight + 8, 64,
                  28);
}

}  // namespace

WorldThreadsLine::WorldThreadsLine(QString chatId, int threadCount, Loader loader, QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), threadCount_(threadCount), loader_(std::move(loader)) {}

WorldThreadsLine::Loader WorldThreadsLine::fromLocator() {
    // The service is looked up when a load starts, not when the loader is made. The throw surfaces
    // in run() at the co_await and ends as Load::failed.
    return [](QString chatId) -> QCoro::Task<QList<ThreadSummary>> {
        locator::Locator& registry = locator::locator();
        if (!registry.isRegistered<ChatService>()) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<QList<ThreadSummary>> load = registry.get<ChatService>().getThreads(chatId);
        const QList<ThreadSummary> threads = co_await std::move(load);
        co_return threads;
    };
}

MotionOverride& WorldThreadsLine::motion() {
    static MotionOverride override;
    return override;
}

void WorldThreadsLine::toggle(qint64 nowMs) {
    // Must come before expanded_ flips, as it records where the motion starts: folding three
    // loaded rows starts from 28 + 3 * 42 = 154.
    fromHeight_ = settledHeight(expanded_, load_, threads_.size());
    toggledAtMs_ = motion().reduced() ? -1 : nowMs;
    expanded_ = !expanded_;
    if (expanded_ && load_ == Load::none) {
        // Set before run(), because the coroutine runs at once up to its first suspension: with no
        // loader it has already set failed and emitted changed() by the time the call returns.
        load_ = Load::running;
        ++loadsStarted_;
        async::detach(run(), u"WorldThreads"_s);
    }
    Q_EMIT changed();
}

QCoro::Task<void> WorldThreadsLine::run() {
    // The line may be destroyed while the load is pending, so this guard is checked after the
    // await, before a member is touched again. The optional keeps a failure apart from a load that
    // gave an empty list.
    QPointer<WorldThreadsLine> self(this);
    std::optional<QList<ThreadSummary>> threads;
    try {
        if (loader_) {
            QCoro::Task<QList<ThreadSummary>> load = loader_(chatId_);
            threads = co_await std::move(load);
        }
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (threads) {
        threads_ = *threads;
        load_ = Load::done;
    } else {
        load_ = Load::failed;
    }
    Q_EMIT changed();
}

WorldThreadsLine::Snapshot WorldThreadsLine::snapshot(const AppLocalizations& texts) const {
    Snapshot s;
    s.chatId = chatId_;
    s.header = texts.chatThreadCount(threadCount_);
    s.accessibleLabel = expanded_ ? texts.chatThreadsHide() : texts.chatThreadsShow();
    s.expanded = expanded_;
    s.load = load_;
    s.openText = texts.worldOpen();
    s.toggledAtMs = toggledAtMs_;
    s.fromHeight = fromHeight_;
    // The message stays empty while loading and when there are rows; paint() relies on that to
    // choose between message and rows.
    if (load_ == Load::failed) {
        s.message = texts.somethingWentWrong();
    } else if (load_ == Load::done && threads_.isEmpty()) {
        s.message = texts.chatThreadCount(0);
    }
    for (const ThreadSummary& thread : threads_) {
        Row row;
        row.name =
            thread.name && !thread.name->isEmpty() ? *thread.name : texts.threadNumber(thread.position);
        row.subtitle = u"%1/%2"_s.arg(thread.active).arg(thread.seats);
        if (thread.mine) {
            row.subtitle += u" \u00B7 "_s + texts.threadYoureIn();
            if (thread.chatId && !thread.chatId->isEmpty()) {
                row.openChatId = thread.chatId;
            }
        }
        s.rows.append(row);
    }
    return s;
}

double WorldThreadsLine::height(const Snapshot& line, double) {
    return settledHeight(line.expanded, line.load, line.rows.size());
}

// Rows have a fixed height, so the width plays no part. Loading gives 28 + 34 = 62, a failure or
// an empty list 28 + 30 = 58, and three rows 154.
double WorldThreadsLine::settledHeight(bool expanded, Load load, qsizetype rows) {
    if (!expanded) {
        return kHeaderHeight;
    }
    switch (load) {
        case Load::none:
        case Load::running:
            return kHeaderHeight + kSpinnerHeight;
        case Load::failed:
            return kHeaderHeight + kMessageHeight;
        case Load::done:
            return kHeaderHeight + (rows == 0 ? kMessageHeight : double(rows) * kRowHeight);
    }
    return kHeaderHeight;
}

namespace {

// 0 → 1 over `duration` from the toggle; 1 when there is no motion.
double progressOf(const WorldThreadsLine::Snapshot& line, qint64 nowMs, qint64 duration) {
    // A negative time on either side means no motion. Otherwise this is a smoothstep: 50 ms into
    // the 200 ms arrow turn, t is 0.25 and the result 0.0625 * 2.5 = 0.156. A time before the
    // toggle counts as 0.
    if (line.toggledAtMs < 0 || nowMs < 0 || nowMs >= line.toggledAtMs + duration) {
        return 1;
    }
    const double t = std::max(0.0, double(nowMs - line.toggledAtMs) / double(duration));
    return t * t * (3 - 2 * t);
}

// The fold eases out: fast at first, settling at the end.
double foldOf(const WorldThreadsLine::Snapshot& line, qint64 nowMs) {
    const double t = progressOf(line, nowMs, WorldThreadsLine::kFoldMs);
    if (t >= 1) {
        return 1;
    }
    // Worked out again from the raw time, since progressOf() has already eased its result. After
    // 55 of 220 ms linear is 0.25 and the fold 1 - 0.75 * 0.75 * 0.75 = 0.578.
    const double linear = std::max(0.0, double(nowMs - line.toggledAtMs) / double(WorldThreadsLine::kFoldMs));
    const double rest = 1 - linear;
    return 1 - rest * rest * rest;
}

}  // namespace

double WorldThreadsLine::shownHeight(const Snapshot& line, double width, qint64 nowMs) {
    const double settled = height(line, width);
    const double t = foldOf(line, nowMs);
    // Unfolding three loaded rows, 55 ms in: 28 + (154 - 28) * 0.578, about 101. When a load ends
    // during the motion, the target moves with the settled height.
    return t >= 1 ? settled : line.fromHeight + (settled - line.fromHeight) * t;
}

bool WorldThreadsLine::moving(const Snapshot& line, qint64 nowMs) {
    return line.toggledAtMs >= 0 && nowMs >= 0 && nowMs < line.toggledAtMs + std::max(kFoldMs, kArrowMs);
}

void WorldThreadsLine::paint(QPainter& painter, const QRectF& box, const Snapshot& line,
                             const ZtTokens& tokens, qint64 nowMs) {
    painter.save();
    painter.translate(box.topLeft());
    const double shown = shownHeight(line, box.width(), nowMs);
    // While folding in, the rows stay drawn under the clip until the line is down to its header.
    const bool open = line.expanded || shown > kHeaderHeight + 0.5;
    painter.setClipRect(QRectF(0, 0, box.width(), shown), Qt::IntersectClip);
    const QColor primary = tokens.colors.primary;
    // Header: split arrows, the count, the turning arrow.
    paintGlyph(painter, Glyph::callSplit, QRectF(0, (kHeaderHeight - 16) / 2, 16, 16), primary);
    const QFont headerFont = sized(12, QFont::DemiBold);
    painter.setFont(headerFont);
    painter.setPen(primary);
    const QFontMetricsF metrics(headerFont);
    // The 44 leaves room for the 20 before the text, the gap of 4 and the arrow of 18, with 2 to
    // spare.
    const double textWidth = std::min(metrics.horizontalAdvance(line.header), box.width() - 44);
    drawPreparedText(painter, QRectF(20, 0, textWidth, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(line.header, Qt::ElideRight, textWidth));
    const QRectF arrow(24 + textWidth, (kHeaderHeight - 18) / 2, 18, 18);
    painter.save();
    painter.translate(arrow.center());
    const double turn = progressOf(line, nowMs, kArrowMs);
    painter.rotate(line.expanded ? 180 * turn : 180 * (1 - turn));
    paintGlyph(painter, Glyph::arrowDown, QRectF(-9, -9, 18, 18), primary);
    painter.restore();
    if (!open) {
        painter.restore();
        return;
    }
    const QFont small = sized(12);
    if (line.load == Load::none || line.load == Load::running) {
        // A still ring: the list repaints rows only when something changes.
        painter.setPen(QPen(primary, 2));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // starts at the top and leaves the upper right quarter open.
        painter.drawArc(QRectF(box.width() / 2 - 9, kHeaderHeight + 8, 18, 18), 90 * 16, 270 * 16);
    } else if (!line.message.isEmpty()) {
        painter.setFont(small);
        painter.setPen(tokens.colors.ink);
        drawPreparedText(painter, QRectF(0, kHeaderHeight + 6, box.width(), kMessageHeight - 12),
                         Qt::AlignVCenter, line.message);
    } else {
        for (int i = 0; i < line.rows.size(); ++i) {
            const Row& row = line.rows[i];
            const double top = kHeaderHeight + i * kRowHeight + 4;
            const double textWidth = box.width() - (row.openChatId ? 72 : 0);
            const QFont name = sized(13, QFont::DemiBold);
            painter.setFont(name);
            painter.setPen(tokens.colors.ink);
            drawPreparedText(painter, QRectF(0, top, textWidth, 18), Qt::AlignVCenter,
                             QFontMetricsF(name).elidedText(row.name, Qt::ElideRight, textWidth));
            painter.setFont(small);
            painter.setPen(tokens.colors.inkMuted);
            drawPreparedText(painter, QRectF(0, top + 18, textWidth, 16), Qt::AlignVCenter,
                             QFontMetricsF(small).elidedText(row.subtitle, Qt::ElideRight, textWidth));
            if (row.openChatId) {
                painter.setFont(sized(13, QFont::DemiBold));
                painter.setPen(primary);
                drawPreparedText(painter, openBox(box.width(), i), Qt::AlignCenter, line.openText);
            }
        }
    }
    painter.restore();
}

WorldThreadsLine::Hit WorldThreadsLine::hitTest(const Snapshot& line, double width, QPointF local) {
    Hit hit;
    if (local.y() >= 0 && local.y() < kHeaderHeight) {
        // The glyph, gap and arrow take 20 + 4 + 18 = 42 beside the text, and 4 more widen the
        // target. The font must match the header's in paint().
        const double headerWidth =
            std::min(QFontMetricsF(sized(12, QFont::DemiBold)).horizontalAdvance(line.header), width - 44) +
            46;
        hit.header = local.x() >= 0 && local.x() <= headerWidth;
        return hit;
    }
    // While folding in, rows are still drawn but expanded is already false, so they no longer take
    // clicks.
    if (!line.expanded || line.load != Load::done) {
        return hit;
    }
    for (int i = 0; i < line.rows.size(); ++i) {
        // The boxes are 28 tall at a spacing of 42 and cannot overlap, so at most one row matches.
        if (line.rows[i].openChatId && openBox(width, i).contains(local)) {
            hit.openChatId = line.rows[i].openChatId;
        }
    }
    return hit;
}

}  // namespace zt
