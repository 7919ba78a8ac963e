#pragma once
// The small views of a channel wherever channels appear: the chat-list tile of a channel the user has
// not joined, the one-line channel name, a name with its mature badge, the round channel glyph, the
// note on seats, the compact action button and the mature-channel switch. Only the unjoined tile acts
// on its own (it joins and opens the channel); the others are passive. Names are plain text.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/chat/domain/chat.h"

class QLabel;
class QPainter;
class QPushButton;

namespace zt {

class MatureBadge;
class ZtSwitch;
struct ZtTokens;

// A circle (36 wherever used) in the highest surface container colour (0.6 opacity when muted) with a
// number sign, or a lock spoken "Private" when the channel asks; primary ink, muted ink when muted.
class ChannelGlyph : public QWidget {
    Q_OBJECT

public:
    ChannelGlyph(int size, bool muted, bool asks, QWidget* parent = nullptr);
    bool muted() const { return muted_; }
    bool asks() const { return asks_; }
    QSize sizeHint() const override { return {size_, size_}; }

    // The glyph in `box`, shared with painted rows; `fill` is the circle at full strength.
    static void paint(QPainter& painter, const QRectF& box, bool muted, bool asks, QColor fill,
                      const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    bool muted_;
    bool asks_;
};

// The name view followed by the mature badge (scaled down to fit 60 % of the width) and trailing
// views; `tight` keeps the row as narrow as its content.
class NameWithNsfwBadge : public QWidget {
    Q_OBJECT

public:
    NameWithNsfwBadge(QWidget* name, bool mature, const QString& badgeKey, QList<QWidget*> trailing,
                      bool tight, QWidget* parent = nullptr);
    MatureBadge* badge() const { return badge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitBadge();
    MatureBadge* badge_ = nullptr;
};

// "# name" on one line, or a lock (spoken "Private") and the name when the channel asks; wrapped with
// the badge when mature. `pixelSize` and `colour` style the text (colour invalid: the palette's).
class ChannelNameLine : public QWidget {
    Q_OBJECT

public:
    ChannelNameLine(const QString& name, bool asks, bool mature, int pixelSize, const QColor& colour,
                    const QString& textKey, QWidget* parent = nullptr);
    // The text shown (before any cut).
    QString shownText() const;
    QWidget* lock() const { return lock_; }

private:
    QLabel* text_ = nullptr;
    QWidget* lock_ = nullptr;
};

// The seat icon and "A channel has no seats of its own: ..." in the small muted style.
class ChannelSeatsNote : public QWidget {
    Q_OBJECT

public:
    explicit ChannelSeatsNote(const QString& key, QWidget* parent = nullptr);
};

// A compact button: a 16 px spinner while busy (and disabled), else the label on at most two lines;
// outlined when destructive, else tonal; at most 34 % of the window's width, kept within 96 to 180.
class ChannelActionButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 96;
    static constexpr int kMaxWidth = 180;

    ChannelActionButton(QString label, std::function<void()> onPressed, bool destructive, bool busy,
                        QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QPushButton* button() const { return button_; }
    // The widest the button may be in a window `screenWidth` wide.
    static int widthCap(int screenWidth);
    // The label as shown in `width` (the button's room for text): wrapped at word boundaries onto at
    // most two lines, the second cut with an ellipsis; the lines joined by a line break.
    static QString shownLabel(const QString& label, const QFont& font, double width);

    // The painted form, for painted rows: the box the button takes at the end of `row` (vertically
    // centred; the spacing and the 44 × 36 minimum as the widget's) and the button drawn into it.
    static QRectF paintedBox(const QRectF& row, const QString& label, int capWidth);
    static void paint(QPainter& painter, const QRectF& box, const QString& label, bool destructive, bool busy,
                      qint64 nowMs, const ZtTokens& tokens);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void refresh();
    QPointer<QWidget> window_;  // the window whose width caps the button
    QString label_;
    std::function<void()> onPressed_;
    bool busy_;
    QPushButton* button_;
    QWidget* spinner_ = nullptr;
};

// The switch row "NSFW (18+)": on and locked when the main chat is mature (inherited), else the value;
// enabled only when not inherited and a handler is given.
class ChannelNsfwSwitch : public QWidget {
    Q_OBJECT

public:
    ChannelNsfwSwitch(bool value, bool inherited, std::function<void(bool)> onChanged, bool prominent,
                      QMargins insets = {}, QWidget* parent = nullptr);
    ZtSwitch* toggle() const { return toggle_; }
    QLabel* subtitle() const { return subtitle_; }

private:
    ZtSwitch* toggle_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

// The chat-list tile of a channel the main chat's owner has not joined: a tap anywhere (or Join)
// joins once, then opens the joined channel; a failure shows its notice and the tile can be tapped
// again.
class UnjoinedChannelTile : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGlyphSlot = 54;

    UnjoinedChannelTile(Chat mainChat, ChannelRef channel, QWidget* parent = nullptr);
    bool busy() const { return busy_; }
    void join();

    // The tile drawn into a painted row (the chat list's channel groups draw it so): the card, the
    // muted glyph, the dimmed name with its badge and the Join button (a spinner while busy).
    struct Face {
        QString name;
        bool asks = false;
        bool mature = false;
        QString matureText;  // "NSFW 18+"
        QString joinLabel;   // "Join"
        bool busy = false;
    };
    static double faceHeight(const Face& face, int capWidth);
    static void paintFace(QPainter& painter, const QRectF& box, const Face& face, int capWidth, qint64 nowMs,
                          const ZtTokens& tokens);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> joinStep();

    Chat main_;
    ChannelRef channel_;
    bool busy_ = false;
    ChannelActionButton* action_ = nullptr;
};

}  // namespace zt
