#pragma once
// The on/off controls Qt Widgets lacks in the design's form: the switch (a track with a sliding
// thumb) and the filter chip (a rounded label that toggles, with a check mark while selected).
// Both are checkable buttons: `toggled` tells the change, Space and clicks flip them. Painted from
// the theme's switch and chip settings.

#include <QAbstractButton>

class QVariantAnimation;

namespace zt {

class ZtSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;

    explicit ZtSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the thumb is: 0 off, 1 on (between while it slides).
    double position() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void slideTo(bool on);

    double position_ = 0;
    QVariantAnimation* slide_;
};

class ZtChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 32;

    explicit ZtChip(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
};

}  // namespace zt
