#pragma once
// A painted card, pill or banner that is one button as a whole: a left click released inside it,
// Enter, Return or Space while it has the keyboard focus run its tap, and assistive technology reads
// it as one button named by its accessible name (with its accessible description as the hint) and
// pressed through it. What it holds is what it shows, not further controls: the children are
// hidden from assistive technology, so a tile is read once, by its label, and not again piece by
// piece. Without a tap it is a plain card: no click cursor, no focus, read as one
// element that is no button.
//
//     class Tile : public CardButton { … };
//     tile->setTap([this] { open(); });
//     tile->setAccessibleName(u"Frost, Avatar border, 100"_s);

#include <QWidget>
#include <functional>

namespace zt {

class CardButton : public QWidget {
    Q_OBJECT

public:
    explicit CardButton(std::function<void()> onTap = {}, QWidget* parent = nullptr);

    // Sets or clears the tap (and with it the click cursor, the tab focus and the button role).
    void setTap(std::function<void()> onTap);
    bool tappable() const { return bool(onTap_); }
    // Runs the tap, as a click does; nothing without one.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};

}  // namespace zt
