#pragma once
// The small floating list the composer shows above its field while a custom-emoji code is typed
// after a colon: up to eight of the user's own emojis matching the query (right after the colon,
// the recently used ones), the first row marked as the best match. The card floats at elevation 8:
// the widget is larger than the card by `shadowRoom` on every side, for its shadow. A click on a row records the
// emoji as recent (the emoji service's list and the state holder's) and hands it to `onSelect`.
// It keeps no state and redraws on every new state of the emoji state holder; with nothing to
// offer it shows nothing and takes no room. The rows are painted in one widget (no widget per row).
// UI thread only.

#include <QList>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/theme/zt_tokens.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"

namespace zt::async {
class Clock;
}

namespace zt {

class EmojiService;
class InstantImagePaint;

class EmojiSearchOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kMaxHeight = 260;
    static constexpr int kRowHeight = 44;

    // `bloc` and `emojis` none: the registered ones.
    EmojiSearchOverlay(QString query, std::function<void(const CustomEmoji&)> onSelect,
                       QWidget* parent = nullptr, EmojiBloc* bloc = nullptr, EmojiService* emojis = nullptr,
                       async::Clock* clock = nullptr);
    ~EmojiSearchOverlay() override;

    const QString& query() const { return query_; }
    const QList<CustomEmoji>& shown() const { return shown_; }
    // The fixed English heading ("Recently Used", or "Emojis matching "q"").
    QString heading() const;
    // Picks the row as a click would.
    void select(int row);
    // The whole widget: the card and the room for its shadow around it.
    QSize sizeHint() const override;
    // The card's box in the widget; empty while nothing is shown.
    QRect card() const;
    // How far the card's shadow reaches past it, on each side.
    static QMargins shadowRoom();
    // The shadow of a card at elevation 8.
    static QList<BoxShadow> shadows();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onState(const EmojiState& state);
    int rowAt(QPointF point) const;
    double headingHeight() const;
    QSize cardSize() const;

    QString query_;
    std::function<void(const CustomEmoji&)> onSelect_;
    EmojiBloc* bloc_;
    EmojiService* emojis_;
    async::Clock* clock_;
    QList<CustomEmoji> shown_;
    QList<std::shared_ptr<InstantImagePaint>> pictures_;
    double scroll_ = 0;
};

}  // namespace zt
