#pragma once
// The app-icon picker: the offered icons as tiles (the one in use selected, the pending one with a
// spinner), the intro, and a note when a change applies only on leaving the app. It follows the
// service, so a seasonal icon offered by a configuration fetched meanwhile appears at once. One
// change runs at a time; a failed one keeps the old selection and says so.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_icon/app_icon_service.h"
#include "core/widgets/card_button.h"

class QVariantAnimation;

namespace zt {

class ProgressSpinner;

// One icon as one button: read by its name, with its selected state; the frame around the picture
// fades to the primary colour and back over 180 ms when the selection moves to or from it.
class AppIconTile : public CardButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 108;
    static constexpr int kPicture = 96;
    static constexpr int kFrameFadeMs = 180;

    AppIconTile(AppIcon icon, QString name, bool selected, bool busy, bool showBadge, QString badge,
                std::function<void()> onTap, QWidget* parent = nullptr);

    AppIcon icon() const { return icon_; }
    bool selected() const { return selected_; }
    bool busy() const { return busy_; }
    // The frame's share of the primary colour now: 0 unselected, 1 selected, between while it fades.
    double frameOpacity() const { return frame_; }
    // The tile as the screen shows it now; a change of selection fades the frame.
    void setState(QString name, bool selected, bool busy, QString badge);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeSpinner();

    AppIcon icon_;
    QString name_;
    bool selected_;
    bool busy_;
    bool showBadge_;
    QString badge_;
    bool pressed_ = false;
    double frame_ = 0;
    QVariantAnimation* fade_ = nullptr;
    QImage picture_;
    ProgressSpinner* spinner_ = nullptr;
};

class AppIconScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;

    explicit AppIconScreen(AppIconService& service, QWidget* parent = nullptr);
    ~AppIconScreen() override;
    static QCoro::Task<void> open(QWidget* context, AppIconService& service);

    QList<AppIconTile*> tiles() const { return tiles_; }
    std::optional<AppIcon> pending() const { return pending_; }
    QCoro::Task<void> choose(AppIcon icon);
    bool showsLeaveNote() const { return leaveNote_ != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeTiles();

    AppIconService& service_;
    std::optional<AppIcon> pending_;
    QWidget* page_ = nullptr;
    QWidget* intro_ = nullptr;
    QWidget* wrap_ = nullptr;
    QWidget* leaveNote_ = nullptr;
    QList<AppIconTile*> tiles_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
