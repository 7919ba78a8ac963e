#pragma once
// The card in a chat's settings that leads to its media history: it loads the first page (60) of
// each tab in the background to show how many items the chat holds ("60+" when there are more) and
// up to four picture thumbnails, and opens the history when tapped.
//
//     auto* row = new MediaHistoryRow(chatId, sources, [](const Message& m) { jumpTo(m); }, parent);
//
// A failed page leaves the card plain (title and chevron). UI thread only.

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/presentation/media_history/media_history_screen.h"

namespace zt {

class InstantImage;

class MediaHistoryRow : public QWidget {
    Q_OBJECT
public:
    using ShowInChat = std::function<void(const Message&)>;

    MediaHistoryRow(QString chatId, MediaHistorySources sources, ShowInChat showInChat = {},
                    QWidget* parent = nullptr);
    ~MediaHistoryRow() override;

    std::optional<int> count() const { return count_; }
    bool more() const { return more_; }
    const QList<Attachment>& previews() const { return previews_; }
    // The thumbnails' side at `width` (40 to 96).
    static double thumbSide(double width);
    bool loaded() const { return loaded_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> loadCounts();
    QCoro::Task<void> open();
    void place();

    QString chatId_;
    MediaHistorySources sources_;
    ShowInChat showInChat_;
    std::optional<int> count_;
    bool more_ = false;
    bool loaded_ = false;
    QList<Attachment> previews_;
    std::vector<InstantImage*> thumbs_;
};

}  // namespace zt
