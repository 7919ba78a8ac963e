// The painting half of the message row kind.
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_decoration.h"
#include "core/images/generated_mark.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/row_fills.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/pictures/picture_reveal.h"
#include "features/chat/presentation/motion/bubble_reveal.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/double_avatar.h"
#include "features/chat/presentation/motion/message_entrance.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "core/widgets/kept_pixels.h"
#include "core/widgets/laid_text.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/coin/presentation/coin_flip_view.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace zt {

namespace {

// `a` moved towards `b` by `t` (0..1), alpha included.
QColor mixColour(const QColor& a, const QColor& b, double t) {
    const auto at = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

// `covered`: the device pixels an opaque fill of the box paints over next, where the shadow would not show.
void softShadow(QPainter& painter, const QRectF& box, double radius, FillClip clip,
                const QRegion& covered = {}) {
    // Black at 0.15, 2 px down, softened by two wider passes instead of a blur per frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 12));
    for (int i = 3; i >= 1; --i)
        fillRoundedRect(painter, box.translated(0, 2).adjusted(-i, -i + 1, i, i), radius + i, radius + i,
                        QColor(0, 0, 0, 12), clip, covered);
}

// Whether `body` filled next by `painter` hides what lies under it: an opaque colour, painted whole
// over what is there.
bool hidesUnder(const QPainter& painter, const QColor& body) {
    return body.alpha() == 255 && painter.opacity() >= 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Whether a paint through `painter` can show any of the body's text: the paint of a thin part of the
// row (an avatar's arrived stills beside the bubble) leaves a text it does not reach undrawn.
bool textReached(const QPainter& painter, const MessageRowLayout& l) {
    if (!painter.hasClipping() || !l.text->position().isNull())
        return true;
    const QRectF clip = painter.clipBoundingRect();
    const QRectF lines = l.text->boundingRect().translated(l.textAt);
    // A clip holding the lines with an em round them is drawn without measuring a glyph.
    const double em = l.text->font().pixelSize() > 0 ? l.text->font().pixelSize() : 16;
    if (clip.contains(lines.adjusted(-em, -em, em, em)))
        return true;
    if (!l.textInk) {
        // The lines' words (the lines are as wide as the column), with the glyphs' outlines for marks
        // stacked far past their line; a pixel of smoothing round it.
        QRectF ink;
        for (int i = 0; i < l.text->lineCount(); ++i)
            ink = ink.united(l.text->lineAt(i).naturalTextRect());
        for (const QGlyphRun& run : l.text->glyphRuns())
            ink = ink.united(run.boundingRect());
        l.textInk = ink.translated(l.textAt).adjusted(-2, -2, 2, 2);
    }
    return clip.intersects(*l.textInk);
}

void placeholderSpinner(QPainter& painter, const QRectF& box, double size, double stroke,
                        const QColor& colour) {
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), 90 * 16,
                    -270 * 16);
}

void dissatisfiedFace(QPainter& painter, const QRectF& box, double size, const QColor& colour) {
    const QRectF f(box.center().x() - size / 2 + 1, box.center().y() - size / 2 + 1, size - 2, size - 2);
    painter.setPen(QPen(colour, std::max(1.2, size / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(f);
    painter.drawPoint(f.center() + QPointF(-size * 0.17, -size * 0.1));
    painter.drawPoint(f.center() + QPointF(size * 0.17, -size * 0.1));
    painter.drawArc(QRectF(f.center().x() - size * 0.2, f.center().y() + size * 0.12, size * 0.4, size * 0.3),
                    20 * 16, 140 * 16);
}

void drawPicture(QPainter& painter, const QImage& picture, const QRectF& box) {
    const QSizeF fit = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(box.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), picture);
}

// A circle of the user's picture when at hand, else of `fill` with the initial.
void userCircle(QPainter& painter, const QRectF& box, const QImage* picture, const QString& initial,
                const QColor& fill, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    if (picture && !picture->isNull()) {
        QPainterPath clip;
        clip.addEllipse(box);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        // Cover the circle: the middle square of a picture that is not square.
        const QSizeF size = picture->deviceIndependentSize();
        const double side = std::min(size.width(), size.height()) * picture->devicePixelRatio();
        const QRectF source((picture->width() - side) / 2, (picture->height() - side) / 2, side, side);
        painter.drawImage(box, *picture, source);
        painter.restore();
        return;
    }
    painter.setBrush(fill);
    fillEllipse(painter, box, fill);
    QFont f;
    f.setPixelSize(std::max(7, int(box.height() * 0.44)));
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, initial);
}

// The fallback avatar's icons, drawn at 16 px around `c`.
void typeIcon(QPainter& painter, MessageType type, QPointF c, const QColor& ink) {
    painter.save();
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (type) {
        case MessageType::ic:  // a person
            painter.setBrush(ink);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(c + QPointF(0, -3.5), 3.2, 3.2);
            painter.drawChord(QRectF(c.x() - 6, c.y() + 1, 12, 12), 0, 180 * 16);
            break;
        case MessageType::ooc: {  // an outlined speech bubble
            QPainterPath b;
            b.addRoundedRect(QRectF(c.x() - 6.5, c.y() - 6, 13, 10), 2.5, 2.5);
            b.moveTo(c + QPointF(-3, 4));
            b.lineTo(c + QPointF(-4.5, 7));
            b.lineTo(c + QPointF(0, 4));
            painter.drawPath(b);
            break;
        }
        case MessageType::narrator: {  // an open book
            QPainterPath b;
            b.moveTo(c + QPointF(0, -4));
            b.cubicTo(c + QPointF(-2.5, -6), c + QPointF(-5.5, -6), c + QPointF(-7, -5));
            b.lineTo(c + QPointF(-7, 5));
            b.cubicTo(c + QPointF(-5.5, 4), c + QPointF(-2.5, 4), c + QPointF(0, 6));
            b.cubicTo(c + QPointF(2.5, 4), c + QPointF(5.5, 4), c + QPointF(7, 5));
            b.lineTo(c + QPointF(7, -5));
            b.cubicTo(c + QPointF(5.5, -6), c + QPointF(2.5, -6), c + QPointF(0, -4));
            b.lineTo(c + QPointF(0, 6));
            painter.drawPath(b);
            break;
        }
        case MessageType::system:  // an outlined information sign
            painter.drawEllipse(c, 7, 7);
            painter.drawLine(c + QPointF(0, -0.5), c + QPointF(0, 3.5));
            painter.drawPoint(c + QPointF(0, -3.5));
            break;
    }
    painter.restore();
}

// The avatar beside a message, with the black 0x33 shadow 2 px below. `clip`: what the painter's clip is
// known to be made of.
void paintAvatar(QPainter& painter, const MessageRowLayout& l, const ZtTokens& tokens, const QImage* picture,
                 FillClip clip = FillClip::unknown);

// The picture of the row's avatar when at hand: a character's through its image id, a person's.
const QImage* avatarPictureOf(const MessageRowLayout& l, const MessageRowSources& sources) {
    if (l.avatarUrl.isEmpty())
        return nullptr;
    if (!l.avatarImageId.isEmpty() && sources.avatarPicture)
        return sources.avatarPicture(l.avatarUrl, l.avatarImageId);
    return sources.picture ? sources.picture(l.avatarUrl, 64) : nullptr;
}

// Everything a plain avatar's paint shows besides its place: its picture, kind, initial and colours, and
// the font its initial is set in (the application's).
quint64 avatarLookOf(const MessageRowLayout& l, const QImage* picture, const ZtTokens& tokens) {
    quint64 look = foldLook(picture ? quint64(picture->cacheKey()) : 0, quint64(l.avatarKind));
    look = foldLook(look, quint64(l.fallbackType));
    look = foldLook(look, qHash(l.avatarInitial));
    look = foldLook(look, qHash(QFont()));
    return foldColors(look, {tokens.colors.primaryContainer, tokens.colors.primary,
                             tokens.colors.onPrimaryContainer, tokens.colors.onPrimary,
                             tokens.colors.secondary, tokens.colors.onSecondary, tokens.colors.surface});
}

// A character's avatar while its line grows out of the typing row where its player wrote as it: the
// player's avatar shrinks and fades behind the character's, gone at 0.55 of the entrance. False when
// no tuck plays now (the avatar is drawn alone).
bool paintTypistTuck(QPainter& painter, const MessageRow& r, const MessageRowLayout& l,
                     const ZtTokens& tokens, const MessageRowSources& sources) {
    if (!r.motion || l.avatarKind != AvatarKind::character || !r.message.characterId)
        return false;
    const EntranceClock clock = EntranceClock::read(*r.motion, r.motionKey);
    if (!clock.entrance || clock.entrance->kind != EntranceKind::fromTyping ||
        clock.entrance->asCharacter <= 0)
        return false;
    const double tuck = TypistTuck::tuckAt(clock.progress);
    if (tuck >= 1)
        return false;
    const QColor fill =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
    const QColor ink = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                  : tokens.colors.onPrimary;
    const QImage* typist =
        (!l.typistUrl.isEmpty() && sources.picture) ? sources.picture(l.typistUrl, 64) : nullptr;
    const AvatarPainter back = circleAvatar(typist ? *typist : QImage(), l.typistInitial, fill, ink);
    const QImage* face = avatarPictureOf(l, sources);
    const AvatarPainter front = [&l, &tokens, face](QPainter& p, const QRectF& box) {
        MessageRowLayout moved;
        moved.avatar = box;
        moved.avatarKind = AvatarKind::character;
        moved.avatarInitial = l.avatarInitial;
        paintAvatar(p, moved, tokens, face);
    };
    paintDoubleAvatar(painter, l.avatar, back, front, 1, clock.entrance->asCharacter, tuck, std::nullopt,
                      tokens.colors.surface);
    return true;
}

void paintAvatar(QPainter& painter, const MessageRowLayout& l, const ZtTokens& tokens, const QImage* picture,
                 FillClip clip) {
    const QColor fill =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
    const QColor ink = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                  : tokens.colors.onPrimary;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0x33));
    // Under a circle of one opaque colour (no picture) only the shadow's rim shows.
    const bool plain = !picture || picture->isNull() || l.avatarKind == AvatarKind::fallback ||
                       l.avatarKind == AvatarKind::narrator;
    const QColor body = l.avatarKind == AvatarKind::character ? tokens.colors.secondary : fill;
    const bool hides = plain && hidesUnder(painter, body);
    fillEllipse(painter, l.avatar.translated(0, 2).adjusted(0.5, 0.5, -0.5, -0.5), QColor(0, 0, 0, 0x33),
                clip, hides ? insideEllipse(painter, l.avatar) : QRegion());
    switch (l.avatarKind) {
        case AvatarKind::user:
            userCircle(painter, l.avatar, picture, l.avatarInitial, fill, ink);
            break;
        case AvatarKind::character:
            // The character's picture, else its own circle: the secondary colour keeps it apart from
            // its player's.
            userCircle(painter, l.avatar, picture, l.avatarInitial, tokens.colors.secondary,
                       tokens.colors.onSecondary);
            break;
        case AvatarKind::fallback:
            painter.setBrush(fill);
            fillEllipse(painter, l.avatar, fill);
            typeIcon(painter, l.fallbackType, l.avatar.center(), ink);
            break;
        case AvatarKind::narrator: {
            painter.setBrush(fill);
            fillEllipse(painter, l.avatar, fill);
            typeIcon(painter, MessageType::narrator, l.avatar.center(), ink);
            // The sender, small, over the bottom end corner, 5 px outside both edges.
            const QRectF badge(l.avatar.right() + 5 - 17, l.avatar.bottom() + 5 - 17, 17, 17);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tokens.colors.surface);
            painter.drawEllipse(badge.adjusted(-1.5, -1.5, 1.5, 1.5));
            userCircle(painter, badge, picture, l.avatarInitial, fill, ink);
            break;
        }
    }
}

// Another person's line that grows out of their typing row: the entrance as its bubble and its time
// row see it; none for every other line.
std::optional<EntranceClock> typingReveal(const MessageRow& r, const MessageRowLayout& l) {
    if (l.own || !r.motion)
        return std::nullopt;
    EntranceClock clock = EntranceClock::read(*r.motion, r.motionKey);
    if (!clock.entrance || clock.entrance->kind != EntranceKind::fromTyping)
        return std::nullopt;
    return clock;
}

// Where a bubble's shadow and fill reach, and a plain avatar's paint (its shadow, a narrator's badge).
QRectF bubbleBodyExtent(const QRectF& bubble) {
    return bubble.adjusted(-4, -4, 4, 6);
}
QRectF avatarPieceExtent(const MessageRowLayout& l) {
    return l.avatar.adjusted(-2, -2, 7, 7);
}
// Where the meta pill and its pieces paint (a glyph may reach a little past its box).
QRectF metaExtent(const MessageRowLayout& l) {
    QRectF reach = l.pill;
    for (const MessageRowLayout::Piece& p : l.meta)
        reach = reach.united(p.box);
    return reach.adjusted(-4, -4, 4, 4);
}

// The time worn art is drawn at: the list's clock while it runs for worn art, else the still time.
DressedRowTime dressedTimeOf(const MessageRowSources& sources, const RowPaintContext& context) {
    DressedRowTime time = sources.dressedTicker ? sources.dressedTicker->time() : DressedRowTime{};
    if (!sources.dressedTicker)
        time.pixelRatio = context.pixelRatio;
    return time;
}

}  // namespace

void MessageRowKind::prepare(const PaintedRow&, const PaintedRowLayout& base, const RowPaintContext& context,
                             const RowPainterState& painter) const {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    // Only an avatar laid from its kept image (see `paint`) is baked: at the row's first paint, at once.
    if (!sources_.dressed || !wearsArt(l) || !context.tokens)
        return;
    const QImage* picture = avatarPictureOf(l, sources_);
    const quint64 look = avatarLookOf(l, picture, *context.tokens);
    const quint64 placeless = foldLook(look, l.serial);
    if (!keptPixels().wantsAhead(painter.device, avatarPieceExtent(l), look, placeless))
        return;
    // What the avatar's paint reads, held by the worker.
    const QImage face = picture ? *picture : QImage();
    keptPixels().bakeAhead(painter.device, painter.hints, painter.font, avatarPieceExtent(l), look, placeless,
                           [box = l.avatar, kind = l.avatarKind, initial = l.avatarInitial,
                            type = l.fallbackType, tokens = *context.tokens, face](QPainter& q) {
                               MessageRowLayout avatar;
                               avatar.avatar = box;
                               avatar.avatarKind = kind;
                               avatar.avatarInitial = initial;
                               avatar.fallbackType = type;
                               paintAvatar(q, avatar, tokens, face.isNull() ? nullptr : &face,
                                           FillClip::rectangles);
                           });
}

KeptPixels& MessageRowKind::keptPixels() const {
    if (!kept_)
        kept_ = std::make_shared<KeptPixels>();
    return *kept_;
}

void MessageRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                           const RowPaintContext& context) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    painter.setRenderHint(QPainter::Antialiasing);

    // Live state: when the highlight and the unread marker began.
    Live& state = live(r.motionKey);
    if (r.highlighted && !state.highlightSince)
        state.highlightSince = context.nowMs;
    else if (!r.highlighted)
        state.highlightSince.reset();
    if (r.showUnreadDivider != state.unread) {
        state.unread = r.showUnreadDivider;
        state.unreadSince = context.nowMs;
    }

    // A paint of a part of the row (a step of worn art) skips the pieces it does not reach; the
    // painter's clip keeps their pixels as they were.
    const auto reached = [&](const QRectF& extent) {
        return context.dirty.isNull() || context.dirty.intersects(extent);
    };

    if (r.highlighted) {
        QColor glow =
            tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
        glow.setAlphaF(highlightOpacityAt(r.motionKey, context.nowMs));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(QRectF(4, 0, context.width - 8, context.height), tokens.borderRadius(8),
                                tokens.borderRadius(8));
    }
    // The date and unread bands lie above the bubble: a step of its worn art seldom reaches them, and
    // their texts are shaped again at every paint. A glyph or its shadow may reach past its band.
    if (l.dividerHeight > 0 && reached(QRectF(0, 0, context.width, l.dividerHeight).adjusted(0, -4, 0, 4)))
        DateDivider::paint(painter, QRectF(0, 0, context.width, l.dividerHeight), l.dateText,
                           sources_.backdrop ? sources_.backdrop->viewport() : nullptr);
    if (l.unreadHeight > 0 && reached(QRectF(0, l.unreadTop, context.width, l.unreadHeight).adjusted(0, -4, 0, 4))) {
        painter.save();
        painter.setOpacity(unreadOpacityAt(r.motionKey, context.nowMs));
        const QRectF band(0, l.unreadTop, context.width, l.unreadHeight);
        QFont f;
        f.setPixelSize(12);
        f.setBold(true);
        const double tw = QFontMetricsF(f).horizontalAdvance(texts_.unreadDivider);
        const double cy = band.center().y();
        const double tl = band.center().x() - tw / 2;
        painter.setPen(QPen(tokens.notice(), 1.5));
        painter.drawLine(QPointF(kSide, cy), QPointF(tl - 16, cy));
        painter.drawLine(QPointF(tl + tw + 16, cy), QPointF(context.width - kSide, cy));
        painter.setFont(f);
        painter.drawText(QRectF(tl, band.top(), tw + 1, band.height()), Qt::AlignCenter,
                         texts_.unreadDivider);
        painter.restore();
    }
    if (l.mentioned)
        MentionHighlight::paint(painter, l.content, tokens);

    // The swipe's icons, drawn where the row was before it moved.
    const double swipe = context.swipeOffset;
    if (std::abs(swipe) > 10) {
        const double d = std::abs(swipe) / 60;
        const double size = 32 * std::clamp(d, 0.5, 1.0);
        const double cx = swipe > 0 ? 8 + 16 - swipe : context.width - 8 - 16 - swipe;
        const QPointF c(cx, l.bubble.center().y());
        painter.save();
        painter.setOpacity(std::clamp(d, 0.0, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surfaceMuted);
        painter.drawEllipse(c, size / 2, size / 2);
        painter.setPen(QPen(tokens.colors.ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const double s = size / 32;
        if (swipe > 0) {
            QPainterPath arrow;
            arrow.moveTo(c + QPointF(-2 * s, -6 * s));
            arrow.lineTo(c + QPointF(-7 * s, -1 * s));
            arrow.lineTo(c + QPointF(-2 * s, 4 * s));
            arrow.moveTo(c + QPointF(-7 * s, -1 * s));
            arrow.quadTo(c + QPointF(6 * s, -1 * s), c + QPointF(7 * s, 6 * s));
            painter.drawPath(arrow);
        } else {
            painter.drawEllipse(c, 7 * s, 7 * s);
            painter.drawLine(c + QPointF(0, -1 * s), c + QPointF(0, 4 * s));
            painter.drawPoint(c + QPointF(0, -4 * s));
        }
        painter.restore();
    }

    // A row whose worn art moves paints its still pieces from kept images, whole paints and steps alike.
    const bool keeps = sources_.dressed && wearsArt(l);
    const quint64 tokenLook =
        keeps ? foldColors(0, {tokens.colors.ink, tokens.colors.inkMuted, tokens.colors.primary,
                               tokens.colors.surface, l.tagFill})
              : 0;

    if (reached(avatarExtent(l)) && !paintTypistTuck(painter, r, l, tokens, sources_)) {
        const QImage* picture = avatarPictureOf(l, sources_);
        const auto avatarLook = [&] { return avatarLookOf(l, picture, tokens); };
        // Named with its row as well, each row's picture is new at its first paint and baked then: rows
        // of one look stand at other places within a pixel, and each is painted again at that place
        // (at the art's next step, when its stills arrive). Their images are still shared by place.
        const auto rowPiece = [&l](quint64 look) { return foldLook(look, l.serial); };
        if (sources_.dressed && (l.border || l.avatarEffect)) {
            // The picture stands still between the border's moving passes: it is laid from its kept
            // image at every step rather than clipped and scaled again.
            const quint64 look = avatarLook();
            const QRectF reach = avatarPieceExtent(l);
            // Its kept image and the list alike clip to rectangles alone (the decoration adds no clip
            // round the picture): the shadow is laid rather than filled in bands. Drawn alone while its
            // decoration's stills are out, it stands still until they arrive.
            state.avatarAlone = !sources_.dressed->paintWornAvatar(
                painter, l.avatar, l.border, l.avatarEffect, kAvatar / 2, dressedTimeOf(sources_, context),
                [&](QPainter& p) {
                    keptPixels().paint(
                        p, reach, look,
                        [&](QPainter& q) { paintAvatar(q, l, tokens, picture, FillClip::rectangles); },
                        rowPiece(look));
                });
        } else if (keeps) {
            // A plain avatar beside a moving bubble lies within the bubble's step: it is laid from its
            // kept image too, not shaded, clipped and scaled again at every step.
            const quint64 look = avatarLook();
            keptPixels().paint(
                painter, avatarPieceExtent(l), look,
                [&](QPainter& q) { paintAvatar(q, l, tokens, picture, FillClip::rectangles); },
                rowPiece(look));
        } else {
            // The list and its snapshots clip a row to rectangles alone.
            paintAvatar(painter, l, tokens, picture, FillClip::rectangles);
        }
    }

    // Meta pill. On a line growing out of its typing row the time row (label, time, edited mark)
    // opens from its start with the spring and fades in, and the pill widens with it.
    if (!l.meta.isEmpty() && reached(metaExtent(l))) {
        const std::optional<EntranceClock> reveal = typingReveal(r, l);
        // Where the pill stands in the viewport, for the backdrop under it, drawn here or in its kept
        // image.
        const QTransform toViewport = painter.transform();
        // Drawn straight onto the list, the painter's clip is the list's rectangles.
        FillClip pillClip = FillClip::unknown;
        const auto meta = [&](QPainter& painter) {
            using Piece = MessageRowLayout::Piece;
            const auto inTimeRow = [](const Piece& p) {
                return p.role != Piece::name && p.role != Piece::tag;
            };
            std::optional<QRectF> timeShown;
            double timeOpacity = 1;
            QRectF pill = l.pill;
            if (reveal) {
                double left = 0, right = 0;
                bool any = false;
                for (const Piece& p : l.meta) {
                    if (!inTimeRow(p))
                        continue;
                    left = any ? std::min(left, p.box.left()) : p.box.left();
                    right = any ? std::max(right, p.box.right()) : p.box.right();
                    any = true;
                }
                if (any) {
                    const double factor = std::clamp(reveal->value, 0.0, 1.0);
                    pill.setRight(pill.right() - (right - left) * (1 - factor));
                    timeShown = QRectF(left, l.pill.top(), (right - left) * factor, l.pill.height());
                    timeOpacity = std::clamp((reveal->progress - 0.2) / 0.5, 0.0, 1.0);
                }
            }
            MetadataPill::paint(painter, pill, tokens, sources_.backdrop, &toViewport, pillClip);
            for (const MessageRowLayout::Piece& p : l.meta) {
                if (p.role == MessageRowLayout::Piece::tag) {
                    RoleTag::paint(painter, p.box, p.text, 10, l.tagFill, tokens.colors.ink, QFont());
                    continue;
                }
                painter.save();
                if (timeShown && inTimeRow(p)) {
                    painter.setClipRect(*timeShown, Qt::IntersectClip);
                    painter.setOpacity(painter.opacity() * timeOpacity);
                }
                painter.setFont(p.font);
                QColor c = tokens.colors.inkMuted;
                if (p.role == MessageRowLayout::Piece::label)
                    c = tokens.colors.primary;
                else if (p.role == MessageRowLayout::Piece::name)
                    c = tokens.colors.ink;
                else if (p.role == MessageRowLayout::Piece::edited)
                    c = withAlpha(c, 0.7);
                painter.setPen(c);
                if (!p.shown)
                    p.shown = QFontMetricsF(p.font).elidedText(p.text, Qt::ElideRight, p.box.width() + 0.5);
                painter.drawText(p.box, Qt::AlignLeft | Qt::AlignVCenter, *p.shown);
                painter.restore();
            }
        };
        if (keeps && !reveal) {
            // The pill and its words stand still beside the moving art: laid from their kept image at
            // every step. The pill shows the blurred backdrop behind its place in the viewport.
            const QPointF at = toViewport.map(l.pill.topLeft());
            const quint64 placeless =
                foldLook(foldLook(l.serial, tokenLook),
                         sources_.backdrop ? quint64(sources_.backdrop->captureCount()) + 1 : 0);
            quint64 look = foldLook(placeless, quint64(std::llround(at.x() * 64)));
            look = foldLook(look, quint64(std::llround(at.y() * 64)));
            keptPixels().paint(painter, metaExtent(l), look, meta, placeless);
        } else {
            if (!reveal)
                pillClip = FillClip::rectangles;
            meta(painter);
        }
    }

    // Reply preview: the quoted sender and what the quoted message holds.
    if (reached(l.reply.adjusted(-2, -2, 2, 2)))
        paintReply(painter, l, tokens);

    // The bubble and what is in it, hidden while the hold menu lifts its copy.
    if (!state.lifted && reached(bubbleExtent(l)))
        paintBubble(painter, row, l, context);
    if (reached(l.badgeBox.adjusted(-2, -2, 2, 3))) {
        const auto badge = [&](QPainter& p) {
            MessageStatusBadge::paint(p, l.badgeBox, l.badge, tokens, texts_.failed, context.nowMs);
        };
        if (keeps && l.badge != BadgeKind::sending && l.badge != BadgeKind::none) {
            // The badge stands over the moving bubble's corner: laid from its kept image.
            quint64 look = foldLook(quint64(l.badge) + 2, tokens.colors.surface.rgba64());
            look = foldLook(look, MessageStatusBadge::tint(l.badge, tokens).rgba64());
            look = foldLook(look, qHash(texts_.failed));
            // Baked at the row's first paint, as its avatar is.
            keptPixels().paint(painter, l.badgeBox.adjusted(-2, -2, 2, 3), look, badge,
                               foldLook(look, l.serial));
        } else {
            badge(painter);
        }
    }

    // Reaction chips; while the area appears or goes, they grow in or shrink away from its start
    // (the end for the user's own lines).
    const std::optional<double> chipsT = chipsSwitch(r.motionKey, context.nowMs);
    const QList<ReactionChipBox>& chips = chipsT && !state.chipsEntering ? state.leavingChips : l.chips;
    QRectF chipsBox;
    for (const ReactionChipBox& c : chips)
        chipsBox = chipsBox.united(c.box);
    if (chips.isEmpty() || !reached(chipsBox.adjusted(-2, -2, 2, 2))) {
        // Nothing of them in the part painted.
    } else if (chipsT) {
        const double shown = state.chipsEntering ? 1 - std::pow(1 - *chipsT, 3) : 1 - std::pow(*chipsT, 3);
        double left = chips.first().box.left(), right = chips.first().box.right();
        for (const ReactionChipBox& c : chips) {
            left = std::min(left, c.box.left());
            right = std::max(right, c.box.right());
        }
        const QPointF anchor(l.own ? right : left, chips.first().box.top());
        painter.save();
        painter.setOpacity(painter.opacity() * shown);
        painter.translate(anchor);
        painter.scale(std::max(shown, 0.01), std::max(shown, 0.01));
        painter.translate(-anchor);
        paintChips(painter, chips, tokens);
        painter.restore();
    } else {
        paintChips(painter, chips, tokens);
    }

    // The safety card under a line that looks like a scam.
    if (!l.safetyCard.isEmpty()) {
        painter.setPen(QPen(withAlpha(tokens.colors.warning, 0.6), 1));
        painter.setBrush(withAlpha(tokens.colors.warning, 0.12));
        painter.drawRoundedRect(l.safetyCard, tokens.borderRadius(12), tokens.borderRadius(12));
        const QRectF shield(l.safetyCard.left() + 12, l.safetyCard.top() + 12, 18, 20);
        QPainterPath s;
        s.moveTo(shield.center().x(), shield.top());
        s.lineTo(shield.right(), shield.top() + 4);
        s.quadTo(shield.right(), shield.bottom() - 4, shield.center().x(), shield.bottom());
        s.quadTo(shield.left(), shield.bottom() - 4, shield.left(), shield.top() + 4);
        s.closeSubpath();
        painter.setPen(QPen(tokens.colors.warning, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(s);
        QFont f;
        f.setPixelSize(13);
        painter.setFont(f);
        painter.setPen(tokens.colors.ink);
        const QRectF text(shield.right() + 10, l.safetyCard.top() + 12,
                          l.safetyCard.right() - shield.right() - 22,
                          l.safetyReport.top() - l.safetyCard.top() - 16);
        painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, l.safetyText);
        painter.setPen(QPen(tokens.colors.danger, 1));
        painter.drawRoundedRect(l.safetyReport, 14, 14);
        QFont bf;
        bf.setPixelSize(13);
        bf.setWeight(QFont::DemiBold);
        painter.setFont(bf);
        painter.setPen(tokens.colors.danger);
        painter.drawText(l.safetyReport, Qt::AlignCenter, texts_.report);
    }

    if (context.current) {
        const double radius = tokens.borderRadius(12);
        painter.setPen(QPen(tokens.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(l.bubble.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}

void MessageRowKind::paintChips(QPainter& painter, const QList<ReactionChipBox>& chips,
                                const ZtTokens& tokens) const {
    for (const ReactionChipBox& c : chips) {
        painter.setPen(c.mine ? QPen(tokens.colors.primary, 1.5) : QPen(tokens.colors.line, 1));
        painter.setBrush(c.mine ? withAlpha(tokens.colors.primary, 0.16) : tokens.colors.surface);
        painter.drawRoundedRect(c.box.adjusted(0.5, 0.5, -0.5, -0.5), c.box.height() / 2, c.box.height() / 2);
        const QRectF glyph(c.box.left() + 8, c.box.center().y() - 10.5, 21, 21);
        if (const auto id = reactionEmojiId(c.key)) {
            const QString emojiId = id->toLower();
            const std::optional<QString> url = sources_.emojiUrl ? sources_.emojiUrl(emojiId) : std::nullopt;
            if (!url) {
                // Not loaded yet: asked for once (the row repaints when it arrives), the outlined face
                // meanwhile.
                if (sources_.fetchEmoji)
                    sources_.fetchEmoji(emojiId);
                paintGlyph(painter, Glyph::emojiEmotionsOutline, glyph, tokens.colors.inkMuted);
            } else if (const QImage* picture = sources_.picture ? sources_.picture(*url, 64) : nullptr;
                       picture && !picture->isNull()) {
                drawPicture(painter, *picture, glyph);
            } else if (sources_.pictureFailed && sources_.pictureFailed(*url)) {
                const double broken = glyph.width() * 0.8;
                paintGlyph(painter, Glyph::brokenImage,
                           QRectF(glyph.center() - QPointF(broken / 2, broken / 2), QSizeF(broken, broken)),
                           tokens.colors.inkMuted);
            }
        } else {
            QFont f;
            f.setPixelSize(16);
            f.setFamilies(colourEmojiFamilies());
            painter.setFont(f);
            painter.setPen(tokens.colors.ink);
            painter.drawText(glyph, Qt::AlignCenter, c.key);
        }
        if (c.count > 1) {
            QFont f;
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            painter.setFont(f);
            painter.setPen(c.mine ? tokens.colors.primary : tokens.colors.inkMuted);
            painter.drawText(
                QRectF(glyph.right() + 4, c.box.top(), c.box.right() - glyph.right() - 8, c.box.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QString::number(c.count));
        }
    }
}

void MessageRowKind::paintBubble(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                                 const RowPaintContext& context) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    painter.setRenderHint(QPainter::Antialiasing);
    const bool sending = r.message.status == MessageStatus::sending;
    QColor fill = MessagePresentation::typeColor(r.message.messageType, tokens, l.own);
    if (l.own && sending)
        fill.setAlphaF(fill.alphaF() * 0.7);
    const double radius = tokens.borderRadius(12);
    // The list and its snapshots clip a row to rectangles alone.
    const auto bubble = [&](QPainter& p) {
        paintWholeBubble(p, r, l, context, fill, radius, FillClip::rectangles);
    };
    if (const std::optional<EntranceClock> clock = typingReveal(r, l)) {
        // The line takes the place of its typing row: the typing bubble grows into this one.
        BubbleReveal reveal;
        reveal.fromTyping = true;
        reveal.progress = clock->progress;
        reveal.value = clock->value;
        reveal.fromColor = mixColour(tokens.colors.bubbleOoc, tokens.colors.bubbleIc, clock->entrance->icMix);
        reveal.toColor = l.bare ? QColor(Qt::transparent) : fill;
        reveal.radius = radius;
        reveal.ink = tokens.colors.bubbleInk;
        if (!l.bare)
            reveal.shadows = {BoxShadow{QColor(0, 0, 0, 38), QPointF(0, 2), 6, 0}};
        // The revealed bubble is drawn under the reveal's rounded clip.
        reveal.paint(painter, l.bubble,
                     [&](QPainter& p) { paintWholeBubble(p, r, l, context, fill, radius, FillClip::unknown); });
        return;
    }
    bubble(painter);
}

void MessageRowKind::paintWholeBubble(QPainter& painter, const MessageRow& r, const MessageRowLayout& l,
                                      const RowPaintContext& context, const QColor& fill, double radius,
                                      FillClip clip) const {
    const ZtTokens& tokens = *context.tokens;
    const bool decorated = l.bubbleArt && sources_.dressed;
    // The bubble's shadow and fill in `box`; reads only the values it holds (a decorated bubble's
    // bake draws it on its worker).
    const auto bodyIn = [fill, radius, clip](const QRectF& box) {
        return [box, fill, radius, clip](QPainter& p) {
            // Under an opaque body only the shadow's rim shows.
            softShadow(p, box, radius, clip,
                       hidesUnder(p, fill) ? insideRoundedRect(p, box, radius) : QRegion());
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            fillRoundedRect(p, box, radius, radius, fill);
        };
    };
    if (!l.bare && !decorated)
        bodyIn(l.bubble)(painter);
    if (!decorated) {
        paintContent(painter, r, l, context);
        return;
    }
    // The worn decoration round and over the bubble, mirrored on the user's own lines. It keeps
    // what the bubble holds in its cached picture: that is drawn again for another layout, theme or
    // arrived picture, and on every frame while something in it moves.
    quint64 key = l.serial;
    key = key * 1'000'003 + tokens.colors.bubbleInk.rgba();
    key = key * 1'000'003 + tokens.colors.primary.rgba();
    key = key * 1'000'003 + (sources_.pictureGeneration ? sources_.pictureGeneration() : 0);
    if (bodyMoving(r, l, context.nowMs))
        key = key * 1'000'003 + quint64(context.nowMs);
    const DressedRowTime time = dressedTimeOf(sources_, context);
    const std::optional<double> seconds = time.seconds();
    const QPointF origin = l.bubble.topLeft();
    // The body lies under the decoration, in bubble coordinates. Where the decoration moves nothing
    // under its still, the still holds it; elsewhere it stands still under the moving passes and is
    // laid from its kept image at every step rather than filled again.
    cosmetics::BubbleUnder under;
    if (!l.bare) {
        const QRectF box(QPointF(0, 0), l.bubble.size());
        under.drawn = bodyIn(box);
        under.reach = bubbleBodyExtent(box);
        under.shown = [this, box, fill, radius, drawn = under.drawn](QPainter& p) {
            const quint64 look = foldLook(foldLook(fill.rgba64(), quint64(std::llround(radius * 64))), 1);
            keptPixels().paint(p, bubbleBodyExtent(box), look, drawn, look);
        };
    }
    // A body of text and nothing else is drawn into the first still by its bake, from the values of
    // its laid-out lines: this thread draws it once, while the bake is out, not again when it is back.
    const bool textAlone = l.body == MessageRowLayout::Body::text && l.text && l.spans.slots.isEmpty() &&
                           l.attachments.isEmpty() && l.painting.isEmpty() && l.linkCard.isEmpty() &&
                           l.footer.isEmpty();
    cosmetics::BubbleLayers::ContentForBake forBake;
    if (textAlone) {
        forBake = [&l, origin]() -> cosmetics::BubbleLayers::Content {
            return [text = LaidText(*l.text), at = l.textAt, origin](QPainter& p) {
                p.save();
                p.translate(-origin);
                text.draw(p, at);
                p.restore();
            };
        };
    }
    sources_.dressed->bubbles().paint(
        painter, r.motionKey, l.bubbleArt, l.bubble, fill, radius, l.own, seconds.has_value(),
        seconds.value_or(0), key,
        [&](QPainter& p) {
            p.save();
            p.translate(-origin);
            paintContent(p, r, l, context);
            p.restore();
        },
        time.next(), time.clockTime(), under, forBake, clip == FillClip::rectangles);
}

void MessageRowKind::paintContent(QPainter& painter, const MessageRow& r, const MessageRowLayout& l,
                                  const RowPaintContext& context) const {
    const ZtTokens& tokens = *context.tokens;
    paintBody(painter, r, l, context);
    if (!l.footer.isEmpty()) {
        // The translation's line in the bubble's ink at 0.7: a turning spinner while it is asked for,
        // else where it came from and the underlined switch.
        QFont small;
        small.setPixelSize(12);
        QColor ink = l.own ? tokens.colors.onPrimaryContainer : tokens.colors.bubbleInk;
        ink.setAlphaF(ink.alphaF() * 0.7);
        painter.setFont(small);
        painter.setPen(ink);
        if (l.footerPending) {
            const QRectF spin(l.footer.left(), l.footer.center().y() - 5, 10, 10);
            painter.save();
            painter.translate(spin.center());
            painter.rotate(double(context.nowMs % 1000) * 0.36);
            painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(-5, -5, 10, 10), 90 * 16, -270 * 16);
            painter.restore();
            const QRectF text = l.footer.adjusted(16, 0, 0, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(small).elidedText(l.footerText, Qt::ElideRight, text.width()));
        } else {
            const QRectF note(l.footer.left(), l.footer.top(), l.footerToggleBox.left() - l.footer.left(),
                              16);
            if (note.width() > 1)
                painter.drawText(note, Qt::AlignLeft | Qt::AlignVCenter,
                                 QFontMetricsF(small).elidedText(l.footerText, Qt::ElideRight, note.width()));
            QFont strong = small;
            strong.setWeight(QFont::DemiBold);
            strong.setUnderline(true);
            painter.setFont(strong);
            painter.drawText(
                l.footerToggleBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(strong).elidedText(l.footerToggle, Qt::ElideRight, l.footerToggleBox.width()));
        }
    }
}

void MessageRowKind::paintBody(QPainter& painter, const MessageRow& r, const PaintedRowLayout& base,
                               const RowPaintContext& context) const {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const ZtTokens& tokens = *context.tokens;
    const QColor muted = tokens.colors.inkMuted;
    const Message& m = r.message;
    auto emojiPicture = [&](const QString& id, int pixels) -> const QImage* {
        const std::optional<QString> url = sources_.emojiUrl ? sources_.emojiUrl(id) : std::nullopt;
        return (url && sources_.picture) ? sources_.picture(*url, pixels) : nullptr;
    };
    auto missing = [&](const QString& id, const QRectF& box, bool large) {
        if (sources_.emojiFailed && sources_.emojiFailed(id)) {
            dissatisfiedFace(painter, box, large ? 48 : 24, muted);
            return;
        }
        if (sources_.fetchEmoji)
            sources_.fetchEmoji(id);
        placeholderSpinner(painter, box, large ? 16 : 12, large ? 1.5 : 1, muted);
    };
    auto emojiAt = [&](const QString& id, const QRectF& box) {
        const bool known = sources_.emojiUrl && sources_.emojiUrl(id).has_value();
        if (!known) {
            missing(id, box, box.width() >= 48);
            return;
        }
        const QImage* picture = emojiPicture(id, box.width() > 48 ? 512 : 256);
        if (picture && !picture->isNull())
            drawPicture(painter, *picture, box);
        else
            placeholderSpinner(painter, box, box.width() > 48 ? 16 : 12, 1, muted);
    };

    switch (l.body) {
        case MessageRowLayout::Body::largeEmoji:
            emojiAt(l.blockId, l.block);
            break;
        case MessageRowLayout::Body::dice:
            // The roll view: label, the dice thrown from the roll's seed, the result line.
            rollViewOf(r).paint(painter, l.block.topLeft(), l.block.width(), context.nowMs, tokens);
            tellThrown(r);
            break;
        case MessageRowLayout::Body::coin:
            coinViewOf(r).paint(painter, l.block.topLeft(), l.block.width(), context.nowMs, tokens,
                                {texts_.coinFlipName, texts_.heads, texts_.tails});
            tellThrown(r);
            break;
        case MessageRowLayout::Body::text:
            if (l.text && textReached(painter, l))
                l.text->draw(&painter, l.textAt);
            for (qsizetype i = 0; i < l.spans.slots.size() && i < l.slotBoxes.size(); ++i) {
                const MessageSpans::Slot& slot = l.spans.slots[i];
                if (slot.kind == MessageSpans::SlotKind::emoji) {
                    emojiAt(slot.id, l.slotBoxes[i]);
                } else if (slot.attachment >= 0 && slot.attachment < m.attachments.size()) {
                    const Attachment& a = m.attachments[slot.attachment];
                    const QString src = MessageAttachments::sourceOf(a);
                    const QImage* picture = sources_.picture ? sources_.picture(src, 360) : nullptr;
                    const bool failed = sources_.pictureFailed && sources_.pictureFailed(src);
                    MessageAttachments::paint(painter, a, l.slotBoxes[i], tokens, picture, failed, {});
                }
            }
            break;
    }

    const std::optional<double> reveal = sources_.revealFor ? sources_.revealFor(m.messageId) : std::nullopt;
    for (const AttachmentBox& b : l.attachments) {
        const Attachment& a = m.attachments[b.index];
        const bool pictured = a.type == AttachmentType::image || a.type == AttachmentType::gif ||
                              a.type == AttachmentType::sticker;
        const QString src = MessageAttachments::sourceOf(a);
        const int pixels = MessageAttachments::sourcePixels(a);
        const QImage* picture = pictured && sources_.picture ? sources_.picture(src, pixels) : nullptr;
        const bool failed = pictured && sources_.pictureFailed && sources_.pictureFailed(src);
        const bool marked = a.generated && a.type == AttachmentType::image;
        auto draw = [&](QPainter& p, const QRectF& box) {
            // A picture that came late fades in over its loading box.
            const double shown = picture && sources_.pictureOpacity
                                     ? sources_.pictureOpacity(src, pixels, context.nowMs)
                                     : 1.0;
            if (picture && shown < 1) {
                MessageAttachments::paint(p, a, box, tokens, nullptr, false, {});
                p.save();
                p.setOpacity(p.opacity() * shown);
                MessageAttachments::paint(p, a, box, tokens, picture, failed, {});
                p.restore();
            } else {
                MessageAttachments::paint(p, a, box, tokens, picture, failed, {});
            }
            if (marked)
                paintGeneratedMark(p, generatedMarkBox(box, GeneratedMarked::kRowSide,
                                                       GeneratedMarked::kRowInset, Qt::LeftToRight));
        };
        if (marked && reveal && picture) {
            // The AI picture just made: blur to sharp, from a snapshot of how it will stand.
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            QImage shot((b.box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(ratio);
            shot.fill(Qt::transparent);
            {
                QPainter sp(&shot);
                sp.setRenderHint(QPainter::Antialiasing);
                draw(sp, QRectF(QPointF(0, 0), b.box.size()));
            }
            paintRevealFrame(painter, shot, b.box, *reveal);
        } else {
            draw(painter, b.box);
        }
    }
    if (!l.painting.isEmpty() && sources_.paintingFor) {
        const qint64 elapsed = sources_.paintingFor(m.messageId).value_or(0);
        PaintingColours colours;
        colours.surface = tokens.colors.surfaceMuted;
        colours.primary = tokens.colors.primary;
        colours.tertiary = tokens.colors.secondary;
        colours.radiusScale = tokens.radiusScale;
        paintPaintingPicture(painter, l.painting, l.painting.width(),
                             paintingLookAt(elapsed, PictureMotion::reduced()), colours);
    }

    if (!l.linkCard.isEmpty()) {
        // The card of the first link, in the bubble's ink: the preview's picture over the header, the
        // title and the description.
        const QColor ink = l.own ? tokens.colors.onPrimaryContainer : tokens.colors.bubbleInk;
        const double radius = 10;
        QPainterPath shape;
        shape.addRoundedRect(l.linkCard, radius, radius);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(ink, 0.06));
        painter.drawPath(shape);
        painter.setClipPath(shape, Qt::IntersectClip);
        if (!l.linkImage.isEmpty()) {
            painter.fillRect(l.linkImage, withAlpha(ink, 0.05));
            const QImage* picture =
                sources_.picture ? sources_.picture(l.linkImageUrl, l.linkImagePixels) : nullptr;
            if (picture && !picture->isNull()) {
                const double shown =
                    sources_.pictureOpacity
                        ? sources_.pictureOpacity(l.linkImageUrl, l.linkImagePixels, context.nowMs)
                        : 1.0;
                // Cover: the middle of the picture at the box's shape.
                const QSizeF size = picture->size();
                const double scale =
                    std::max(l.linkImage.width() / size.width(), l.linkImage.height() / size.height());
                const QSizeF taken(l.linkImage.width() / scale, l.linkImage.height() / scale);
                const QRectF source(
                    QPointF((size.width() - taken.width()) / 2, (size.height() - taken.height()) / 2), taken);
                painter.save();
                painter.setOpacity(painter.opacity() * shown);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(l.linkImage, *picture, source);
                painter.restore();
            }
        }
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(ink, 0.14), 1));
        painter.drawRoundedRect(l.linkCard.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

        const double tx = l.linkCard.left() + 10, tw = l.linkCard.width() - 20;
        double y = (l.linkImage.isEmpty() ? l.linkCard.top() : l.linkImage.bottom()) + 8;
        const QFont header = linkCardHeaderFont();
        painter.setFont(header);
        painter.setPen(withAlpha(ink, 0.7));
        painter.drawText(QRectF(tx, y, tw, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(header).elidedText(l.linkHeader, Qt::ElideRight, tw));
        y += 16 + 2;
        painter.setFont(linkCardTitleFont());
        painter.setPen(ink);
        for (const QString& line : l.linkTitleLines) {
            painter.drawText(QRectF(tx, y, tw, 20), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 20;
        }
        if (!l.linkDescriptionLines.isEmpty()) {
            y += 2;
            painter.setFont(linkCardSmallFont());
            painter.setPen(withAlpha(ink, 0.7));
            for (const QString& line : l.linkDescriptionLines) {
                painter.drawText(QRectF(tx, y, tw, 16), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += 16;
            }
        }
    }
}

}  // namespace zt
