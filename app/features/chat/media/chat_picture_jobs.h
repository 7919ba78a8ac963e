#pragma once
// The process-wide record of AI-drawn pictures by message id: which messages are being painted (since
// when) and which were just revealed (when), so every row that shows the message paints the same
// placeholder and joins the same reveal.
//
//     ChatPictureJobs& jobs = ChatPictureJobs::instance();
//     jobs.startPainting(id);                  // the flow sent the request
//     co_await jobs.preload(picture.url);      // the state holder, before it reveals
//     jobs.reveal(id);                         // rows built within 900 ms join the reveal part-way
//     connect(&jobs, &ChatPictureJobs::changed, row, ...);
//
// `changed` fires on every start, reveal and real stop (a stop of a message that was not painting
// says nothing); `revealed` forgets a reveal silently. `preload` never fails and always completes,
// at the latest after 8 s. Times come from `clock` (the default clock). UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zt::async {
class Clock;
}

namespace zt {

class ChatPictureJobs : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPreloadCapMs = 8'000;
    static constexpr int kPreloadWidth = 400;

    using Preloader = std::function<QCoro::Task<void>(QString url)>;

    static ChatPictureJobs& instance();

    void startPainting(const QString& messageId);
    // Ends the message's painting job, when there was one.
    void stopPainting(const QString& messageId);
    bool isPainting(const QString& messageId) const { return painting_.contains(messageId); }
    // Wall ms since the epoch.
    std::optional<qint64> paintingSince(const QString& messageId) const;
    // Moves the message from painting to revealed, now.
    void reveal(const QString& messageId);
    std::optional<qint64> revealSince(const QString& messageId) const;
    bool isRevealed(const QString& messageId) const { return revealed_.contains(messageId); }
    // The reveal has played, was skipped or came too late: forgets it without telling anyone.
    void revealed(const QString& messageId) { revealed_.remove(messageId); }

    // The clock the painting placeholders of messages read.
    async::Clock& clock() const;
    void setClock(async::Clock* clock) { clock_ = clock; }

    // Brings the picture into the memory cache at the width a fresh picture shows at; completes when
    // it arrived, failed or 8 s passed.
    QCoro::Task<void> preload(QString url);
    // Tests replace what `preload` does (none restores the default).
    static void setPreloader(Preloader preloader);
    static QCoro::Task<void> defaultPreload(QString url, async::Clock& clock);

    // Tests: forgets every job.
    void clearForTests();

Q_SIGNALS:
    void changed();

private:
    ChatPictureJobs() = default;
    QHash<QString, qint64> painting_;
    QHash<QString, qint64> revealed_;
    async::Clock* clock_ = nullptr;
};

}  // namespace zt
