/*
 * Makes small themed widgets through free functions that hand back a widget parented to the
 * caller's, and runs the credit steps of paid actions as coroutines. A picture's address decides
 * between GlobeBox and RoundedPicture, and both draw the same globe through paintGlobeBox, so a
 * missing, loading or failed picture looks alike. The credit coroutines ask `stillHere` after a
 * wait, because the widget behind the action can be destroyed while they are suspended. They take
 * their callbacks by value, so the coroutine frame keeps them alive across those waits.
 */
#include "features/world/presentation/world_sheet_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QLabel* worldLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& ink,
                   QWidget* parent, int lines, bool italic) {
    QLabel* label = nullptr;
    // Any count other than 1 just means wrapping: 3 does not cap the label at three lines.
    if (lines == 1) {
        label = new ElidedLabel(text, pixelSize, weight, ink, parent);
    } else {
        label = new QLabel(parent);
        // QLabel guesses the format by default, so without this a text holding tags would be drawn
        // as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(text);
    }
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    label->setFont(f);
    // An invalid colour leaves the label with the ink it inherits from its palette.
    if (ink.isValid()) {
        followRole(label, QPalette::WindowText, ink);
    }
    return label;
}

QPushButton* worldButton(const QString& text, WorldButton kind, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    switch (kind) {
        case WorldButton::filled:
            button->setProperty(ZtStyle::kButtonKind, u"filled"_s);
            break;
        case WorldButton::tonal:
            button->setProperty(ZtStyle::kButtonKind, u"tonal"_s);
            break;
        case WorldButton::outlined:
            button->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
            break;
        case WorldButton::text:
            button->setProperty(ZtStyle::kButtonKind, u"text"_s);
            break;
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

namespace {

// The globe on the highest surface, drawn where no picture is.
void paintGlobeBox(QPainter& painter, const QRectF& box, const QWidget* widget) {
    const ZtTokens& tokens = zt(widget);
    // A theme may leave surfaceMuted unset; the plain surface colour then stands in.
    QColor fill = tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.surface;
    painter.fillRect(box, fill);
    // The globe takes 60% of the shorter side, up to 48: a 40 × 60 box gets 24, and from a shorter
    // side of 80 it stays at 48.
    const double size = std::min(48.0, std::min(box.width(), box.height()) * 0.6);
    const QRectF icon(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    paintGlyph(painter, Glyph::publicOutline, icon, tokens.colors.inkMuted);
}

class GlobeBox : public QWidget {
public:
    GlobeBox(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // paintGlobeBox fills a square-cornered rectangle, so the rounding comes from this clip
        // alone.
        QPainterPath clip;
        clip.addRoundedRect(rect(), radius_, radius_);
        p.setClipPath(clip);
        paintGlobeBox(p, rect(), this);
    }

private:
    double radius_;
};

// The picture with its corners rounded at whatever size the layout gives it.
class RoundedPicture : public InstantImage {
public:
    RoundedPicture(image_cache::ProviderPtr provider, InstantImageOptions options, double radius,
                   QWidget* parent)
        : InstantImage(std::move(provider), options, parent), radius_(radius) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The path is in the widget's own coordinates, so it has to be made again for each new
        // size.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        setClipPath(clip);
        InstantImage::resizeEvent(event);
    }

private:
    double radius_;
};

// Reports its body's height as its own size hint, so a layout with room shows the body whole and a
// shorter one scrolls it.
class FitScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        QWidget* body = widget();
        if (!body) {
            return QScrollArea::sizeHint();
        }
        // Before the first layout the viewport can be very narrow, and wrapped text measured there
        // would come out far too tall, hence the floor of 320. A viewport of 200 with a body 500
        // high at width 320 gives a hint of 320 × 502.
        const int w = std::max(320, viewport()->width());
        const int h = body->hasHeightForWidth() ? body->heightForWidth(w) : body->sizeHint().height();
        return {w, h + 2};
    }
};

}  // namespace

QWidget* worldFitScroll(QWidget* body, QWidget* parent) {
    auto* scroll = new FitScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which wrapped text needs here because there is no
    // horizontal scroll bar to reach what is cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body and deletes it with itself.
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* worldPicture(const std::optional<QString>& url, int width, int height, double radius,
                      QWidget* parent) {
    QWidget* view = nullptr;
    if (!url || url->isEmpty()) {
        view = new GlobeBox(radius, parent);
    } else {
        InstantImageOptions options;
        options.height = height;
        if (width > 0) {
            options.width = width;
        }
        // The thumbnail is asked for by the longer side; with width 0 that is the height.
        auto* image = new RoundedPicture(AppImages::thumbnail(*url, std::nullopt, std::max(width, height)),
                                         options, radius, parent);
        // The image keeps these painters and they use the image in turn, so they hold a QPointer
        // and draw nothing once it is gone.
        const QPointer<InstantImage> self(image);
        image->setPlaceholder([self](QPainter& p, const QRectF& box) {
            if (self) {
                paintGlobeBox(p, box, self);
            }
        });
        image->setErrorPainter([self](QPainter& p, const QRectF& box) {
            if (self) {
                paintGlobeBox(p, box, self);
            }
        });
        view = image;
    }
    if (width > 0) {
        view->setFixedSize(width, height);
    } else {
        view->setFixedHeight(height);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    return view;
}

QWidget* worldDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain QFrame paints no background by itself; without the fill the Window colour set below
    // would not show.
    line->setAutoFillBackground(true);
    followRole(line, QPalette::Window, zt(parent).colors.line);
    return line;
}

QLabel* worldSectionHeader(const QString& text, QWidget* parent) {
    return worldLabel(text, 14, QFont::Bold, zt(parent).colors.primary, parent);
}

bool worldMounted(const QPointer<QWidget>& context) {
    return isMounted(context);
}

// Ends early with true when there is nothing to charge against, and reaches the paywall after a
// balance that falls short.
QCoro::Task<bool> worldCreditsCover(CreditsService* credits, WorldPaywall paywall, QWidget* context,
                                    qint64 cost, std::function<bool()> stillHere) {
    if (!credits) {
        co_return true;
    }
    QCoro::Task<qint64> reading = credits->getBalance();
    const qint64 balance = co_await std::move(reading);
    // Asked before the paywall opens, since `context` is a raw pointer that may have died during
    // the read.
    if (!stillHere()) {
        co_return false;
    }
    // An exact match is enough: a balance of 50 covers a cost of 50.
    if (balance >= cost) {
        co_return true;
    }
    if (!paywall) {
        co_return false;
    }
    QCoro::Task<bool> paying = paywall(context, cost);
    const bool enough = co_await std::move(paying);
    co_return enough&& stillHere();
}

// Runs the paywall and the retry once each, with no loop: if the service refuses again, `again`
// has to deal with it.
QCoro::Task<void> worldPayThenRetry(WorldPaywall paywall, QWidget* context, qint64 cost,
                                    std::function<bool()> stillHere,
                                    std::function<QCoro::Task<void>()> again) {
    if (!paywall) {
        co_return;
    }
    QCoro::Task<bool> paying = paywall(context, cost);
    const bool enough = co_await std::move(paying);
    if (enough && stillHere()) {
        QCoro::Task<void> retrying = again();
        co_await std::move(retrying);
    }
}

void worldRefreshBalance(CreditsService* credits, const QString& logTag) {
    if (!credits) {
        return;
    }
    // The old balance is dropped before the read starts. The read is detached under `logTag`, so
    // the caller goes on without waiting for it.
    credits->setBalance(std::nullopt);
    async::detach(credits->getBalance(), logTag);
}

}  // namespace zt
