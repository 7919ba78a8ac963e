#pragma once
// The card of an alert dialog: an optional icon, a title, scrollable content and the actions at
// the end, painted from the theme's dialog settings. Shown through `showAppDialog`, it sits over
// the scrim inside the window.
//
//     auto* dialog = new AppAlertDialog;
//     dialog->setTitle(l10n.linkLeaveTitle());
//     dialog->setContent(body);
//     dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false);
//     });

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/followed_colour.h"
#include "core/widgets/glyphs.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace zt {

class AppAlertDialog : public QWidget {
    Q_OBJECT

public:
    enum class Action { text, filled, outlined };

    explicit AppAlertDialog(QWidget* parent = nullptr);

    // `colour` defaults to the dialog style's icon colour.
    void setIcon(std::optional<Glyph> icon, int size = 24, std::optional<QColor> colour = std::nullopt);
    void setTitle(const QString& title);
    // The dialog owns `content`; it scrolls when the window is too short for it.
    void setContent(QWidget* content);
    QPushButton* addAction(const QString& label, Action kind, std::function<void()> onPressed);

    QLabel* titleLabel() const { return title_; }
    QString title() const;
    QWidget* content() const { return content_; }
    QList<QPushButton*> actions() const { return actions_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    QVBoxLayout* column_;
    QWidget* iconWidget_ = nullptr;
    QLabel* title_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    QHBoxLayout* actionRow_;
    QList<QPushButton*> actions_;
    std::optional<Glyph> icon_;
    FollowedColour iconColour_;
};

}  // namespace zt
