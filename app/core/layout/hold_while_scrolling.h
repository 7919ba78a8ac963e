#pragma once
// Freezes an animated picture while a list under the nearest cosmetic clock scope scrolls, and
// lets it run again when the list settles. Outside any scope it is just its child.
//
// The child pauses when it is a label playing a movie (an animated image), or when it implements
// `HoldableAnimation`.

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace zt {

class BoolNotifier;

// An animation that can be held still and released.
class HoldableAnimation {
public:
    virtual ~HoldableAnimation();
    virtual void setHeld(bool held) = 0;
};

class HoldWhileScrolling : public QWidget {
    Q_OBJECT

public:
    explicit HoldWhileScrolling(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Whether the child is held now.
    bool holds() const { return held_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void findScope();
    void apply(bool scrolling);

    QPointer<QWidget> child_;
    QPointer<const BoolNotifier> scrolling_;
    QMetaObject::Connection watch_;
    bool held_ = false;
};

}  // namespace zt
