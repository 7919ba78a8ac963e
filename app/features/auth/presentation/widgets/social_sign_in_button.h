#pragma once
// The social sign-in button and the provider marks. Colours follow each provider's brand rules and
// the theme's brightness; the Google mark is painted, the Apple mark drawn as a vector path.

#include <QAbstractButton>
#include <QColor>
#include <functional>

#include "core/services/auth/social_provider.h"

class QPainter;

namespace zt {

class ProgressSpinner;

struct SocialButtonColors {
    QColor background;
    QColor foreground;  // text, mark and spinner
    QColor border;

    bool operator==(const SocialButtonColors&) const = default;
};

SocialButtonColors socialButtonColors(SocialProvider provider, bool dark);

// The four-colour G in `box` (8 % margin on each side, the ring and its bar).
void paintGoogleLogo(QPainter& painter, const QRectF& box);
// The apple silhouette in `box`, in `colour`.
void paintAppleLogo(QPainter& painter, const QRectF& box, const QColor& colour);

// A full-width outlined button 52 high: the provider's mark, a gap of 12 and its label; while loading,
// only a spinner, and the button is disabled. `onPressed` may do nothing (the pages pass a no-op
// while another sign-in runs).
class SocialSignInButton : public QAbstractButton {
    Q_OBJECT
public:
    SocialSignInButton(SocialProvider provider, std::function<void()> onPressed, bool loading = false,
                       QWidget* parent = nullptr);

    SocialProvider provider() const { return provider_; }
    bool loading() const { return loading_; }
    void setLoading(bool loading);
    void setAction(std::function<void()> onPressed) { onPressed_ = std::move(onPressed); }
    SocialButtonColors colors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SocialProvider provider_;
    std::function<void()> onPressed_;
    bool loading_ = false;
    ProgressSpinner* spinner_ = nullptr;
};

}  // namespace zt
