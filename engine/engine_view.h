#pragma once
// The widget the engine hands to the application to fill and to the host to show. It also carries
// the platform's settings the application reads from its view: whether the system asks for no
// animations (property "animationsDisabled", set by the host before the application starts and
// whenever the system's setting changes).

#include <QWidget>

#include "engine/engine_export.h"

namespace zt::engine {

class ZT_ENGINE_EXPORT EngineView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool animationsDisabled READ animationsDisabled WRITE setAnimationsDisabled NOTIFY
                   animationsDisabledChanged)
public:
    explicit EngineView(QWidget* parent = nullptr);

    bool hasPainted() const { return painted_; }

    bool animationsDisabled() const { return animationsDisabled_; }
    void setAnimationsDisabled(bool disabled);

Q_SIGNALS:
    void animationsDisabledChanged(bool disabled);
    // Emitted once, from the first paint of the view (on screen or rendered while still hidden).
    void firstPaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool painted_ = false;
    bool animationsDisabled_ = false;
};

}  // namespace zt::engine
