#pragma once
// A nameplate drawn behind a child: the plate's painter fills the child's bounds inside `padding`,
// with corners of `radius` (absent: 14 × the theme's radius scale). With no painter for the id only
// the child shows. With `animate` set and a moving plate, it ticks while shown.

#include <QMarginsF>
#include <QWidget>
#include <memory>
#include <optional>

namespace zt::async {
class Timer;
}

namespace zt {

class NameplateArt;

class NameplateDecoration : public QWidget {
    Q_OBJECT

public:
    NameplateDecoration(QWidget* child, std::optional<QString> nameplateId, QMarginsF padding = {},
                        std::optional<qreal> radius = std::nullopt, bool clip = false, bool animate = false,
                        QWidget* parent = nullptr);
    ~NameplateDecoration() override;

    // Whether a painter exists for the id (a built-in plate or a picture nameplate).
    static bool draws(const QString& id);

    QWidget* child() const { return child_; }
    const std::optional<QString>& nameplateId() const { return id_; }
    // The painter drawn; null when none.
    const NameplateArt* art() const;
    // The rectangle the plate fills and its corner radius.
    QRectF plateRect() const;
    qreal plateRadius() const;
    bool ticking() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTicking();
    void stopTicking();

    QWidget* child_;
    std::optional<QString> id_;
    QMarginsF padding_;
    std::optional<qreal> radius_;
    bool clip_;
    bool animate_;
    std::unique_ptr<async::Timer> tick_;
    qint64 startedMs_ = 0;
    bool counted_ = false;
};

}  // namespace zt
