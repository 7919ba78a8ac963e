#pragma once
// Everything shared in one chat, in three tabs: media (pictures, GIFs and videos in a grid), links
// (every link of the message texts) and files (documents and voice messages). Each tab pages through
// the service's media history as the reader scrolls (30 at a time, the next page asked 600 px before
// the end). Every item opens in place (the picture viewer, the video full screen, the voice player,
// the browser or another application) and, when allowed, "Show in chat" closes the screen with the
// item's message.
//
//     std::optional<Message> picked = co_await openMediaHistory(this, chatId, true, sources);
//
// The grid is grid rows of the app's one painted list; links and files are rows of it too. Files
// and videos open only over http(s). UI thread only.

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/presentation/media_history/media_history_tab.h"

class QPushButton;
class QStackedWidget;

namespace zt {

class LinkPreviewService;
class PaintedList;
class PaintedListModel;

namespace async {
class Clock;
}

struct MediaHistorySources {
    // One page of a chat's history (loadMediaPage).
    std::function<QCoro::Task<MediaHistoryPage>(QString chatId, MediaHistoryKind kind,
                                                std::optional<qint64> before, int limit)>
        load;
    LinkPreviewService* previews = nullptr;
    // Hands a file's address to another application (QDesktopServices by default).
    std::function<bool(const QUrl&)> launch;
    async::Clock* clock = nullptr;
};

class MediaHistoryTabView;

class MediaHistoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 1040;

    MediaHistoryScreen(QString chatId, bool canShowInChat, MediaHistorySources sources,
                       QWidget* parent = nullptr);
    ~MediaHistoryScreen() override;

    MediaHistoryTabView* tab(MediaHistoryKind kind) const;
    void showTab(MediaHistoryKind kind);
    MediaHistoryKind currentKind() const { return current_; }
    bool canShowInChat() const { return canShowInChat_; }

    // Closes the screen with the message (show in chat).
    void showInChat(const Message& message);

Q_SIGNALS:
    void pickedForChat(const zt::Message& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTabs();

    QString chatId_;
    bool canShowInChat_;
    MediaHistorySources sources_;
    MediaHistoryKind current_ = MediaHistoryKind::media;
    QWidget* tabBar_ = nullptr;
    QList<QPushButton*> tabButtons_;
    QStackedWidget* stack_ = nullptr;
    QList<MediaHistoryTabView*> tabs_;
};

// One tab: its state, the painted list of its items, and the centred views (first load, failure,
// nothing yet).
class MediaHistoryTabView : public QWidget {
    Q_OBJECT
public:
    MediaHistoryTabView(MediaHistoryKind kind, MediaHistoryTabState::Loader loader,
                        MediaHistoryScreen* screen, const MediaHistorySources& sources,
                        QWidget* parent = nullptr);
    ~MediaHistoryTabView() override;

    MediaHistoryTabState& state() { return *state_; }
    PaintedList* list() const { return list_; }
    PaintedListModel* model() const { return model_.get(); }
    // What the centre shows: "" (the list), "loading", "failed", "empty".
    QString centreShown() const;
    // How many preview lookups were started (one per message of the links tab).
    int previewLookups() const { return previewLookups_; }
    // Starts the first load when the tab is first shown.
    void ensureLoaded();
    // The reader's tap on an item (what a click on its row or cell does).
    QCoro::Task<void> open(MediaHistoryItem item);
    QList<MediaHistoryItem> items() const { return items_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void checkScroll();
    void fetchPreview(const MediaHistoryItem& item);
    void clicked(qsizetype index, int part);
    void menu(qsizetype index, QPointF local);
    int columns() const;

    MediaHistoryKind kind_;
    MediaHistoryScreen* screen_;
    MediaHistorySources sources_;
    std::unique_ptr<MediaHistoryTabState> state_;
    std::unique_ptr<PaintedListModel> model_;
    PaintedList* list_ = nullptr;
    QWidget* centre_ = nullptr;
    QString centreShown_;
    QList<MediaHistoryItem> items_;
    QHash<QString, QString> previewTitles_;  // item key → title
    QSet<QString> previewAsked_;
    int previewLookups_ = 0;
    int builtColumns_ = 0;
    bool started_ = false;
};

// Pushes the media history of the chat (keeping the chat's theme); answers the message picked with
// "Show in chat", or none.
QCoro::Task<std::optional<Message>> openMediaHistory(QWidget* context, QString chatId, bool canShowInChat,
                                                     MediaHistorySources sources);

}  // namespace zt
