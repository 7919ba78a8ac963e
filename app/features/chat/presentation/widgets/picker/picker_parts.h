#pragma once
// Pieces the picker panel's tabs share: the rounded search field, the frame that lays its child
// out at least a given height (clipping what falls below), a centred note that scrolls when short
// of room, and the sticker menu (favourite, edit, delete with its confirmation) of a custom emoji.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/emojis/domain/custom_emoji.h"

class QLineEdit;
class QToolButton;

namespace zt::async {
class Clock;
}

namespace zt {

class EmojiBloc;
class TimedAnimation;

// The standard grid's category bar: a row of buttons, the selected one marked by an indicator in
// the theme's primary colour along the bar's bottom that moves to a newly selected button in 300 ms
// (at once when the platform asks for no animations).
class EmojiCategoryBar : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kIndicatorMs = 300;
    static constexpr double kIndicatorHeight = 2;

    EmojiCategoryBar(async::Clock& clock, QWidget* parent = nullptr);
    ~EmojiCategoryBar() override;

    // Lays the button out as the next one, taking an equal share of the width.
    void addButton(QToolButton* button);
    const QList<QToolButton*>& buttons() const { return buttons_; }
    int selected() const { return selected_; }
    // Checks the button at `index` and moves the indicator there.
    void select(int index);
    // Where the indicator is drawn now.
    QRectF indicatorRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF slotOf(int index) const;

    QList<QToolButton*> buttons_;
    std::unique_ptr<TimedAnimation> motion_;
    QRectF from_;
    int selected_ = 0;
};

// A dense single-line field on the muted surface colour with a search icon in front and, while it
// holds any text (spaces too), a clear button named after the field's identity + "-clear".
class PickerSearchField : public QWidget {
    Q_OBJECT
public:
    // `clearButton` false: no clear button (the GIFs tab's field).
    PickerSearchField(const QString& identity, const QString& hint, bool clearButton,
                      QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    bool showsClear() const;
    // Every change of the text, also the clear button's.
    void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* clear_ = nullptr;
    std::function<void(const QString&)> onChanged_;
};

// Lays its one child out at exactly `height` from the top, whatever its own height; Qt clips the
// rest at its box.
class AtLeastFrame : public QWidget {
    Q_OBJECT
public:
    // The child may come later (built with the frame as its parent, so it finds the frame's scope).
    AtLeastFrame(double height, QWidget* child, QWidget* parent = nullptr);
    void setChild(QWidget* child);
    void setLeast(double height);
    double least() const { return least_; }
    // The child takes the frame's own height when that is more than the least.
    void setGrowsWithRoom(bool grows);
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    double least_;
    QWidget* child_;
    bool grows_ = false;
};

// The child centred in a scroll area without a frame (scrolls only when the room is too small).
QWidget* fitCentered(QWidget* child, QWidget* parent = nullptr);

// Opens the favourite / edit / delete menu of a custom emoji at `anchor` (global coordinates of the
// pressed cell) over `context`; acts through the emoji state holder while `context` still shows.
void showStickerMenu(QWidget* context, const CustomEmoji& emoji, const QRect& anchor, EmojiBloc* bloc);

// The skin tones of a standard emoji, offered on a long press: the plain emoji and its toned forms
// side by side in one strip on a white surface whatever the theme, the one under the pointer (or
// chosen with Left and Right) on a grey highlight. A click, Enter or Space picks it and closes the
// strip; Escape or a click elsewhere closes it. It floats centred over the pressed cell, inside the
// screen, and deletes itself once closed.
class EmojiToneStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 40;
    static constexpr int kPadding = 4;
    static constexpr int kGlyph = 28;

    EmojiToneStrip(QStringList variants, std::function<void(const QString&)> onPick, QWidget* parent);

    const QStringList& variants() const { return variants_; }
    // A variant's box in the strip.
    QRect cellRect(int index) const;
    int highlighted() const { return highlighted_; }
    // Opens over `anchor` (global coordinates): centred on it, its bottom on the anchor's top, below
    // the anchor when there is no room above.
    void popupOver(const QRect& anchor);
    // Picks the variant as a click would.
    void pick(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int cellAt(QPoint point) const;

    QStringList variants_;
    std::function<void(const QString&)> onPick_;
    int highlighted_ = -1;
};

}  // namespace zt
