/*
 * Draws the small parts of a chat row and dresses and places the chats tab's floating button. The
 * free paint functions hold the drawing, and the widgets call them from paintEvent with their own
 * rectangle and theme, so both ways look alike. Face pictures are asked for while painting; one
 * that is not at hand is replaced by an initial, and its arrival makes ThreadFaces paint again.
 * ChatRowThumbnail works differently: it paints only the circle and lets an InstantImage child
 * draw the picture over it.
 */
#include "features/chat_list/presentation/chat_row_parts.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

namespace {

// The step is smaller than the face, so two neighbours overlap by 32 - 22 = 10 px. The ring lies
// inside the 32 px, which leaves 32 - 2 * 2 = 28 px for the picture.
constexpr double kFaceSize = 32;
constexpr double kFaceStep = 22;
constexpr double kRing = 2;

QColor over(const QColor& top, double alpha, const QColor& below) {
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha),
                            top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

// Scales by the larger of the two ratios so the box is filled, and centres the result. A 200 x 100
// image in a 48 x 48 box takes max(0.24, 0.48) = 0.48 and becomes 96 x 48, reaching 24 px past the
// box on the left and right. Nothing is cut off here, so the caller must set the clip first.
void drawCover(QPainter& painter, const QRectF& box, const QImage& image) {
    const QSizeF source =
        QSizeF(image.size()) / (image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1);
    // A null or empty image would make the scale below divide by zero.
    if (source.isEmpty()) {
        return;
    }
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown = source * scale;
    const QRectF target(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.drawImage(target, image);
}

}  // namespace

ChatRowPictures::ChatRowPictures(QObject* parent) : QObject(parent) {
    connect(&pictures_, &PaintedPictures::changed, this, &ChatRowPictures::arrived);
}

ChatRowPictures::~ChatRowPictures() = default;

QImage ChatRowPictures::picture(const QString& url, int logicalSize, qreal ratio) {
    // The lambda captures by reference, so it may be run only before this call returns.
    return pictures_.picture(url, [&] { return AppImages::thumbnail(url, ratio, logicalSize); });
}

// The filled circle comes first in every case, then one layer over it: the instant view if given,
// else the picture, else the glyph. With an instant view the plain picture is not looked at, and a
// null image counts as no picture.
void paintChatRowThumbnail(QPainter& painter, const QRectF& box, const QImage* picture,
                           const ZtTokens& tokens, const InstantImagePaint* instant, qint64 nowMs) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    const QColor container =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
    const QColor onContainer = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                          : tokens.colors.onPrimary;
    painter.setPen(Qt::NoPen);
    painter.setBrush(container);
    painter.drawPath(circle);
    // No picture (or a failed one): the chat glyph on the circle.
    const auto glyph = [&](QPainter& p, const QRectF&) {
        // Half the circle's width: a 48 px thumbnail gets a 24 px glyph. It is centred on the
        // whole box, whatever rectangle the instant view passes in.
        const double icon = box.width() * 0.5;
        paintGlyph(p, Glyph::chatBubbleOutline,
                   QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), onContainer);
    };
    if (instant) {
        // While loading the bare circle is the placeholder; the picture fades in over it.
        painter.setClipPath(circle);
        instant->paint(painter, box, nowMs, {}, glyph);
    } else if (picture && !picture->isNull()) {
        painter.setClipPath(circle);
        drawCover(painter, box, *picture);
    } else {
        glyph(painter, box);
    }
    painter.restore();
}

double threadFacesWidth(int count) {
    // The clamp lets nobody count as one, for the placeholder's circle, and a crowd as two: for 5
    // people (2 - 1) * 22 + 32 = 54.
    return (std::clamp(count, 1, 2) - 1) * kFaceStep + kFaceSize;
}

void paintThreadFaces(QPainter& painter, QPointF origin, const QList<ThreadFace>& people, const QColor& ring,
                      const ZtTokens& tokens, ChatRowPictures* pictures, qreal ratio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills the whole face circle with the ring colour and returns the box inside it; what is
    // painted there leaves the ring showing around it. The second face starts at x = 22, so its
    // inner box runs from 24 to 52.
    auto ringAt = [&](double x) {
        const QRectF outer(origin.x() + x, origin.y(), kFaceSize, kFaceSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawEllipse(outer);
        return outer.adjusted(kRing, kRing, -kRing, -kRing);
    };
    if (people.isEmpty()) {
        const QRectF inner = ringAt(0);
        painter.setBrush(tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted
                                                              : tokens.colors.surface);
        painter.drawEllipse(inner);
        paintGlyph(painter, Glyph::personOutline, QRectF(inner.center() - QPointF(8, 8), QSizeF(16, 16)),
                   tokens.colors.inkMuted);
        // This early return needs its own restore to match the save at the top.
        painter.restore();
        return;
    }
    // The second face goes first so the first one overlaps it.
    const int shown = std::min<int>(2, people.size());
    for (int i = shown - 1; i >= 0; --i) {
        const ThreadFace& face = people.at(i);
        const QRectF inner = ringAt(i * kFaceStep);
        // Asked for again at each paint, at the inner 28 px size. Without a pictures object,
        // without an address or before the picture is there, the image is null and the initial is
        // drawn instead.
        const QImage picture =
            pictures && face.picture ? pictures->picture(*face.picture, int(inner.width()), ratio) : QImage();
        if (!picture.isNull()) {
            // The clip is undone after each face; left in place, it would cut off the ring and
            // picture of the next one.
            painter.save();
            QPainterPath clip;
            clip.addEllipse(inner);
            painter.setClipPath(clip);
            drawCover(painter, inner, picture);
            painter.restore();
        } else {
            _Initial::paint(painter, inner, face.name, inner.width() / 2, std::nullopt, tokens);
        }
    }
    painter.restore();
}

void paintPinnedChatIcon(QPainter& painter, const QRectF& box, const QColor& colour) {
    paintGlyph(painter, Glyph::pushPinFilled, box, colour);
}

void paintMutedChatIcon(QPainter& painter, const QRectF& box, const QColor& colour) {
    paintGlyph(painter, Glyph::notificationsOff, box, colour);
}

QColor mutedAccentColor(const ZtTokens& tokens) {
    // Mixed into an opaque colour beforehand, so the bar looks the same over whatever background
    // the row has.
    return over(tokens.colors.inkMuted, 0.6, tokens.colors.surface);
}

void paintUnreadRowAccent(QPainter& painter, const QRectF& row, qreal radius, bool muted,
                          const ZtTokens& tokens, Qt::LayoutDirection direction) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(row, radius, radius);
    // The clip makes the straight 4 px bar follow the row's rounded corners. In a right-to-left
    // row from 0 to 300 the bar starts at 300 - 4 = 296.
    painter.setClipPath(shape);
    const double x = direction == Qt::RightToLeft ? row.right() - 4 : row.left();
    painter.fillRect(QRectF(x, row.top(), 4, row.height()),
                     muted ? mutedAccentColor(tokens) : tokens.notice());
    painter.restore();
}

ChatRowThumbnail::ChatRowThumbnail(Chat chat, int size, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)) {
    setFixedSize(size, size);
    // Without an address picture_ stays null, which is how paintEvent knows to draw the chat
    // bubble itself.
    if (!chat_.thumbnail || chat_.thumbnail->isEmpty()) {
        return;
    }
    InstantImageOptions options;
    options.width = size;
    options.height = size;
    options.fit = ImageFit::cover;
    picture_ =
        new InstantImage(AppImages::thumbnail(*chat_.thumbnail, devicePixelRatioF(), size), options, this);
    picture_->setObjectName(QStringLiteral("chat-row-thumbnail-picture"));
    QPainterPath circle;
    // The path is in the picture view's own coordinates, hence the origin at 0, 0 and the same
    // size as the widget.
    circle.addEllipse(QRectF(0, 0, size, size));
    picture_->setClipPath(circle);
    // The circle this widget paints shows through until the picture is at hand; a failure shows the
    // chat bubble on it.
    picture_->setErrorPainter(
        [this](QPainter& p, const QRectF& box) { paintChatRowThumbnail(p, box, nullptr, zt(this)); });
}

void ChatRowThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_) {
        // The bare circle: the picture (or its failure) paints over it.
        const ZtTokens tokens = zt(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer
                                                                  : tokens.colors.primary);
        painter.drawEllipse(QRectF(rect()));
        return;
    }
    paintChatRowThumbnail(painter, QRectF(rect()), nullptr, zt(this));
}

ThreadFaces::ThreadFaces(QList<ThreadFace> people, QColor ringColor, QWidget* parent)
    : QWidget(parent), people_(std::move(people)), ring_(std::move(ringColor)) {
    // Fixed from the number of people at construction; the list doesn't change afterwards.
    setFixedSize(int(threadFacesWidth(people_.size())), int(kFaceSize));
    // The overload without arguments drops the signal's address, so an arrival repaints all the
    // faces and not just its own.
    connect(&pictures_, &ChatRowPictures::arrived, this, qOverload<>(&QWidget::update));
}

void ThreadFaces::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintThreadFaces(painter, QPointF(0, 0), people_, ring_, zt(this), &pictures_, devicePixelRatioF());
}

PinnedChatIcon::PinnedChatIcon(std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFixedSize(15, 15);
    // The scope is looked up only here, so the parent must already sit under one for the mark to
    // get its tooltip and accessible name; without it the icon is painted all the same.
    if (LocalizationScope::nearest(this)) {
        setToolTip(AppLocalizations::of(this).chatPinned());
        setAccessibleName(toolTip());
    }
}

void PinnedChatIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fallback colour is read at each paint and not stored, so a repaint after a theme change
    // picks up the new one.
    paintPinnedChatIcon(painter, QRectF(rect()), color_.value_or(zt(this).colors.inkMuted));
}

MutedChatIcon::MutedChatIcon(std::optional<QColor> color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(15, 15);
    // As with the pinned mark, the words depend on a scope above the parent at construction.
    if (LocalizationScope::nearest(this)) {
        setToolTip(AppLocalizations::of(this).chatMuted());
        setAccessibleName(toolTip());
    }
}

void MutedChatIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMutedChatIcon(painter, QRectF(rect()), color_.value_or(zt(this).colors.inkMuted));
}

namespace {

// Covers the whole row although it paints only the edge, because the rounded clip is worked out
// from the row's full rectangle. It must therefore let the mouse through, or it would take the
// clicks meant for the child below.
class AccentBar : public QWidget {
public:
    AccentBar(qreal radius, bool muted, QWidget* parent) : QWidget(parent), radius_(radius), muted_(muted) {
        setObjectName(QStringLiteral("unread-row-accent"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintUnreadRowAccent(painter, QRectF(rect()), radius_, muted_, zt(this), layoutDirection());
    }

private:
    qreal radius_;
    bool muted_;
};

}  // namespace

UnreadRowAccent::UnreadRowAccent(QWidget* child, qreal radius, bool muted, QWidget* parent)
    : QWidget(parent), radius_(radius), muted_(muted) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    // The bar stays out of the layout, which would otherwise put it under the child instead of
    // over it; event() keeps its geometry.
    bar_ = new AccentBar(radius, muted, this);
    bar_->raise();
}

// Left empty because the bar is a child widget of its own: anything painted here would lie beneath
// the row's content.
void UnreadRowAccent::paintEvent(QPaintEvent*) {}

// Stands in for a layout of the bar: on a resize, a layout request or a new child it is stretched
// over the widget again and raised, so a child added later can't cover it. The null check matters
// during construction, when adding the child sends ChildAdded before the bar exists. The event
// still goes on to QWidget.
bool UnreadRowAccent::event(QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
        event->type() == QEvent::ChildAdded) {
        if (bar_) {
            bar_->setGeometry(rect());
            bar_->raise();
        }
    }
    return QWidget::event(event);
}

// The button is also the context object of the zero timer, so a placement still waiting when the
// button is deleted is dropped.
void dressChatListFab(QPushButton* fab, Glyph glyph) {
    // The button sits outside any layout and is as wide as its words, which change with the language:
    // placed again once the new words are in (the text may follow the language after this call).
    followLanguageChanges(
        fab, [fab] { QTimer::singleShot(0, fab, [fab] { placeChatListFab(fab); }); }, "fab-place");
    fab->setCursor(Qt::PointingHandCursor);
    fab->setMinimumHeight(48);
    setThemedIcon(fab, glyph, &ThemeColors::onPrimary, 20);
    // The sheet is given as a function of the tokens and not as finished text, so its colours can
    // be worked out again for another theme.
    setThemedStyleSheet(fab, [](const ZtTokens& t) {
        return QStringLiteral(
                   "QPushButton { background: %1; color: %2; border: none; border-radius: 16px; "
                   "padding: 0 20px; font-weight: 600; }")
            .arg(t.colors.primary.name(), t.colors.onPrimary.name());
    });
}

// Works from the parent's present size and doesn't watch it, so it has to be called again when the
// parent is resized. A null button or one without a parent is left alone.
void placeChatListFab(QPushButton* fab) {
    QWidget* host = fab ? fab->parentWidget() : nullptr;
    if (!host) {
        return;
    }
    // The hint is raised to at least 140 x 48. In a 400 x 600 parent a hint of 120 x 40 becomes
    // 140 x 48 and is placed at x = 400 - 140 - 16 = 244, y = 600 - 48 - 16 = 536; longer words
    // widen the button to the left.
    const QSize hint = fab->sizeHint().expandedTo(QSize(140, 48));
    fab->setGeometry(host->width() - hint.width() - 16, host->height() - hint.height() - 16, hint.width(),
                     hint.height());
    fab->raise();
}

}  // namespace zt
