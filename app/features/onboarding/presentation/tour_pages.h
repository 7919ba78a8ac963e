#pragma once
// The pages of the first-run tour: an informational page (sample screen and text, side by side from
// 760 px, else the sample above a scrolling text that takes at most 58 % of the height) and the
// ready page with the first choices.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/onboarding/tour_action.h"

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace zt {

class TourPreview;
class TourStage;

struct TourPageOptions {
    bool withAi = false;
    bool sessions = false;
    QString webHost;
    std::function<void(TourAction)> onAction;
};

// The pages in order: 7, or 8 with the AI page fifth; the ready page last.
QList<QWidget*> buildTourPages(const TourPageOptions& options, QWidget* parent);

// One informational page. Its texts are re-read from the catalogue on a language change.
class TourInfoPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTextShare = 0.58;

    using Texts = std::function<void(TourInfoPage& page)>;
    TourInfoPage(std::shared_ptr<const TourPreview> preview, QWidget* text, QWidget* parent = nullptr);

    TourStage* stage() const { return stage_; }
    QScrollArea* textArea() const { return scroll_; }
    bool wide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    TourStage* stage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* text_ = nullptr;
    bool wide_ = false;
};

// A tappable card of the ready page.
class TourActionTile final : public QWidget {
    Q_OBJECT

public:
    TourActionTile(int glyph, bool primary, QWidget* parent = nullptr);
    void setTexts(QString title, QString hint);
    QSize sizeHint() const override { return QSize(360, 72); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int glyph_;
    bool primary_;
    bool hover_ = false;
    QString title_;
    QString hint_;
};

}  // namespace zt
