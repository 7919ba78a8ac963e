#pragma once
// The page of the hold menu's route (see message_hold_menu.h): it follows its route host's progress,
// paints the backdrop, the lifted picture, the reaction bar and the card from HoldMenuMotion and
// placeHoldMenu, and puts a keyed, clickable target over each bar button and card row.
//
// Landing (the picture is back): once, when the closing motion reaches 0, or when the page goes away
// first (then on the next turn of the event loop). UI thread only.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/presentation/widgets/hold_menu_motion.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"

namespace zt {

class InstantImagePaint;

class RouteHost;

class HoldMenuPage : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QImage backdrop;             // the downscaled grab of what lies below
        QImage picture;              // null: nothing lifted
        std::optional<QRectF> rect;  // the held item in page coordinates
        double margin = 0;
        double barInset = 0;
        std::function<std::optional<QRectF>()> onScreen;  // page coordinates
        double trim = 0;
        bool mine = false;
        std::optional<MessageSenderHeader> header;
        QList<HoldMenuAction> actions;
        std::optional<HoldMenuReactions> reactions;
        QString moreLabel;  // "More reactions"
        std::function<void()> onClosed;
        std::function<void(int action)> onAction;
        std::function<void(const QString& key)> onReact;
        std::function<void()> onMore;
        std::function<void()> onDismiss;  // a tap on the backdrop; the header's tap closes through it too
    };

    static constexpr double kHeaderHeight = MessageSenderHeader::kHeight;
    static constexpr double kCardPadding = 6;

    explicit HoldMenuPage(Setup setup, QWidget* parent = nullptr);
    ~HoldMenuPage() override;

    // The card's height when nothing limits it.
    double naturalMenuHeight() const;
    // What is drawn now (tests and the look).
    double progress() const { return t_; }
    bool reversing() const { return reversing_; }
    double closeFrom() const { return closeFrom_; }
    bool landed() const { return landed_; }
    HoldMenuMotion motion() const;
    HoldMenuPlacement placement() const;
    // Follows `t` as the route host would (tests; the host calls it through its signal).
    void setProgress(double t, bool leaving);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attachHost();
    void land();
    void placeTargets();
    void paintBar(QPainter& painter, const QRectF& slot, const HoldMenuMotion& m) const;
    void paintCard(QPainter& painter, const QRectF& box, const HoldMenuMotion& m) const;
    QRectF barContent(const QRectF& slot, double* scale) const;
    const QImage& blurredBackdrop(double backdrop) const;

    Setup setup_;
    QPointer<RouteHost> host_;
    double t_ = 0;
    bool reversing_ = false;
    double closeFrom_ = 1;
    bool landed_ = false;
    double scroll_ = 0;  // of a card that got less height than it needs
    bool pressOnBackdrop_ = false;
    QList<QWidget*> barTargets_;
    QList<QWidget*> rowTargets_;
    QWidget* headerTarget_ = nullptr;
    mutable QImage blurred_;
    mutable int blurredStep_ = -1;
    // The pictures of the offered custom-emoji reactions the emoji service knows, by reaction key.
    QHash<QString, std::shared_ptr<InstantImagePaint>> reactionPictures_;
    std::shared_ptr<InstantImagePaint> senderPicture_;  // the sender header's, when it has one
};

}  // namespace zt
