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
    // Whether the application has put something in the view (a child widget it did not hide).
    bool hasContent() const;

    bool animationsDisabled() const { return animationsDisabled_; }
    void setAnimationsDisabled(bool disabled);

Q_SIGNALS:
    void animationsDisabledChanged(bool disabled);
    // Emitted once, from the first paint of the view with content (on screen or rendered while still
    // hidden): an empty view drawn before the application filled it is not the application's frame.
    void firstPaint();
    // A child widget was added to the view (the application filled it, or changed what fills it).
    void contentAdded();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool painted_ = false;
    bool animationsDisabled_ = false;
};

}  // namespace zt::engine
