#pragma once
// The widget the engine hands to the application to fill and to the host to show.

#include <QWidget>

namespace zt::engine {

class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);

    bool hasPainted() const { return painted_; }

Q_SIGNALS:
    // Emitted once, from the first paint of the view (on screen or rendered while still hidden).
    void firstPaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool painted_ = false;
};

}  // namespace zt::engine
