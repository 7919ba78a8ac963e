/*
 * Measures and paints the rows of the chat list and the tiles of a channel group. layout() turns a
 * row's values and a width into rectangles, elided texts, a picture and a frame look; paint()
 * draws from that result, and hit tests and tooltips read the same rectangles, so they agree with
 * what is drawn. The look of each frame is also kept by row key in frames_, shared between calls:
 * layout sets the target through aimFrame(), the next paint starts the clock in frameShown(), and
 * movingAt() reports motion until the change is over. An unjoined channel's tile leaves both
 * layout() and paint() early and is handled by UnjoinedChannelTile.
 */
#include "features/chat_list/presentation/chat_list_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <limits>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/world/presentation/listing_refusal_dialog.h"

namespace zt {

namespace {

// `a` moved towards `b` by `t` (0..1), alpha included.
QColor mixColour(const QColor& a, const QColor& b, double t) {
    // Each channel moves on its own: from 0.2 to 0.6 at t = 0.5 gives 0.4.
    const auto at = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

constexpr double kPad = 12;
constexpr double kTilePadV = 10;
constexpr double kGap = 12;
constexpr double kIcon = 15;
// A tile's glyph, faces or thumbnail is centred in a box of this width, so titles start at the
// same x whatever the kind of tile.
constexpr double kLeadBox = 54;
constexpr double kDot = 10;
constexpr double kTitlePx = 15;
constexpr double kBodyPx = 13;
constexpr double kOwnerPx = 12;
constexpr double kLinePad = 4;

QFont font(double px, QFont::Weight weight, bool italic = false) {
    QFont f;
    // The size is cut to a whole pixel, so a fractional size would lose its fraction here.
    f.setPixelSize(int(px));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Multiplies the alpha the colour already has: a colour at 0.5 asked for 0.6 ends at 0.3.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// Gives an opaque colour and ignores the alpha of both inputs. At alpha 0.3 the result is 30 % of
// `top` and 70 % of `below`.
QColor blend(const QColor& top, double alpha, const QColor& below) {
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha),
                            top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

// The rectangles of one row at one width, row coordinates.
struct Layout : PaintedRowLayout {
    QRectF frame;
    QRectF lead;  // thumbnail, glyph or faces
    QRectF title;
    QString titleText;
    // Room taken from the title for the marks, 19 px for each: the icon and a 4 px gap.
    double iconsWidth = 0;
    // Stays null when the chat is not mature, which is what paint() tests before drawing it.
    QRectF badge;                             // the mature badge of a channel tile
    QList<QPair<QRectF, ChatRowMark>> marks;  // after the title, in order
    // Null when there is no list or no picture address; paint() then turns to pictures_.
    std::shared_ptr<InstantImagePaint> picture;
    QRectF time;
    // The number tells paint() how to draw the line, so a new kind needs a branch there too.
    QList<QPair<QRectF, int>> lines;  // 0 folder, 1 second line, 2 owner and count
    QString secondText;
    QString ownerText;
    bool ownerWraps = false;  // a main tile's owner and count on two lines
    QRectF dot;
    ChatRowFrameLook frameLook;         // what the row's values ask of its frame
    std::shared_ptr<NameplateArt> art;  // the nameplate behind the row, resolved once per layout
    int actionCap = 0;                  // an unjoined tile: the widest its Join button may be
};

// Both layout() and paint() build the face here, so the height measured and the face drawn come
// from the same values.
UnjoinedChannelTile::Face unjoinedFace(const ChatListItemData& d) {
    UnjoinedChannelTile::Face face;
    face.name = d.chat->channel ? d.chat->channel->name : d.title;
    face.asks = d.askToJoin;
    face.mature = d.mature;
    face.matureText = d.matureText;
    face.joinLabel = d.joinLabel;
    face.busy = d.joining;
    return face;
}

// Measured at normal weight whatever weight is drawn, so a row keeps its height when it turns
// unread and its text goes bold. Rounded up to whole pixels.
double lineHeight(double px) {
    return std::ceil(QFontMetricsF(font(px, QFont::Normal)).height());
}

// Has to agree with the mark() calls in layout(), or the title leaves too much or too little room.
// A muted and discoverable chat counts 2 as a row but 1 as a tile, which does not show the
// discoverable mark.
int iconCount(const ChatListItemData& d) {
    return (d.tile ? 0 : int(d.discoverable) + int(d.boosted)) + int(d.muted) + int(d.pinned);
}

// On a backdrop the muted ink is used as it is and `alpha` has no effect; elsewhere the ink is
// thinned to `alpha`.
QColor quiet(const ChatListItemData& d, const ZtTokens& tokens, double alpha) {
    return d.backdrop ? tokens.colors.inkMuted : withAlpha(tokens.colors.ink, alpha);
}

// The width of one group of the owner line: a 14 px icon, 4 px and the text.
double ownerGroupWidth(const QFontMetricsF& metrics, const QString& text) {
    return 14 + 4 + metrics.horizontalAdvance(text);
}

// The owner and the message count: in one line 12 px apart, or (`wrap`) the count on a second line
// 2 px below the owner's.
void paintOwnerAndCount(QPainter& painter, const QRectF& line, const QString& owner, qint64 count, bool wrap,
                        const QColor& iconColour, const QColor& textColour) {
    const QFont f = font(kOwnerPx, QFont::Normal);
    painter.setFont(f);
    const QFontMetricsF metrics(f);
    const QString countText = QString::number(count);
    // Less the 18 px of icon and gap, which leaves the width of the digits alone.
    const double countWidth = ownerGroupWidth(metrics, countText) - 18;
    const double rowH = wrap ? (line.height() - 2) / 2 : line.height();
    // On one line the owner gets what the count, the 12 px gap and two icons of 18 px leave: a 200
    // px line with a 20 px count gives 132. The owner is shortened before the count is.
    const double ownerRoom =
        std::max(0.0, wrap ? line.width() - 18 : line.width() - countWidth - 12 - 18 - 18);
    const QString elided = metrics.elidedText(owner, Qt::ElideRight, ownerRoom);
    // Returns where the text ends, so on a single line the count follows the name as drawn and is
    // not pushed to the right edge.
    const auto group = [&](double x, double top, Glyph glyph, const QString& text, double room) {
        paintGlyph(painter, glyph, QRectF(x, top + rowH / 2 - 7, 14, 14), iconColour);
        painter.setPen(textColour);
        painter.drawText(QRectF(x + 18, top, room, rowH), Qt::AlignVCenter | Qt::AlignLeft, text);
        return x + 18 + metrics.horizontalAdvance(text);
    };
    const double end = group(line.left(), line.top(), Glyph::personOutline, elided, ownerRoom);
    if (wrap) {
        group(line.left(), line.top() + rowH + 2, Glyph::chatBubbleOutline, countText, countWidth);
    } else {
        group(end + 12, line.top(), Glyph::chatBubbleOutline, countText, countWidth);
    }
}

// Fades the usual shadow by how far the frame is raised, so it can come and go with the easing; at
// 0.5 each shadow has half its alpha.
QList<BoxShadow> raisedBy(double raised) {
    QList<BoxShadow> out = effects::elevationOneShadows();
    for (BoxShadow& shadow : out) {
        shadow.color.setAlphaF(shadow.color.alphaF() * std::clamp(raised, 0.0, 1.0));
    }
    return out;
}

// The boost's rocket: the scheme's tertiary (the palette's warning, secondary when there is none), in
// the plate's accent on a nameplate.
QColor rocketColour(const ZtTokens& tokens, const NameplateArt* art) {
    const QColor tertiary = tokens.colors.warning.isValid() ? tokens.colors.warning : tokens.colors.secondary;
    return art ? NameplateDecoration::inkedAccent(tertiary, *art) : tertiary;
}

// A start so far in the past that any change dated to it is long over. A quarter of the minimum
// leaves room to subtract it from the current time without overflowing.
constexpr qint64 kSettled = std::numeric_limits<qint64>::min() / 4;

void paintDot(QPainter& painter, const QRectF& box, const ChatListItemData& d, const ZtTokens& tokens) {
    painter.setPen(Qt::NoPen);
    // On a backdrop a ring 2 px wide in the surface colour sets the dot apart from the art, so a
    // 10 px dot covers 14 px.
    if (d.backdrop) {
        painter.setBrush(tokens.colors.surface);
        painter.drawEllipse(box.adjusted(-2, -2, 2, 2));
    }
    painter.setBrush(d.muted ? mutedAccentColor(tokens) : tokens.notice());
    painter.drawEllipse(box);
}

}  // namespace

ChatRowFrameLook ChatRowFrameLook::lerp(const ChatRowFrameLook& to, double t) const {
    // Callers pass elapsed time over duration unchecked, so a change long finished arrives far
    // above 1 and must end exactly at the target.
    t = std::clamp(t, 0.0, 1.0);
    // A border that comes or goes keeps its colour while its alpha changes.
    QColor fromBorder = border;
    QColor toBorder = to.border;
    // Qt's transparent is black with no alpha. Mixed directly with a blue border it would pass
    // through dark tones, so the invisible side borrows the visible side's colour and only the
    // alpha moves.
    if (fromBorder.alpha() == 0) {
        fromBorder = toBorder;
        fromBorder.setAlpha(0);
    } else if (toBorder.alpha() == 0) {
        toBorder = fromBorder;
        toBorder.setAlpha(0);
    }
    ChatRowFrameLook out;
    out.fill = mixColour(fill, to.fill, t);
    out.border = mixColour(fromBorder, toBorder, t);
    out.borderWidth = borderWidth + (to.borderWidth - borderWidth) * t;
    out.raised = raised + (to.raised - raised) * t;
    return out;
}

// Compares field by field, so a new value that changes what is drawn has to be added here;
// otherwise two rows that look different would compare equal.
bool ChatListItemData::operator==(const ChatListItemData& o) const {
    return chat == o.chat && isOwner == o.isOwner && tile == o.tile && hasUser == o.hasUser &&
           holdOnLongPress == o.holdOnLongPress && unread == o.unread && muted == o.muted &&
           pinned == o.pinned && backdrop == o.backdrop && nameplate == o.nameplate &&
           selected == o.selected && title == o.title && secondLine == o.secondLine &&
           folderText == o.folderText && ownerName == o.ownerName && time == o.time &&
           discoverable == o.discoverable && boosted == o.boosted && mature == o.mature &&
           matureText == o.matureText && indent == o.indent && askToJoin == o.askToJoin && faces == o.faces &&
           swipeLabel == o.swipeLabel && unjoined == o.unjoined && joinLabel == o.joinLabel &&
           joining == o.joining;
}

QString ChatListItem::keyFor(const ChatListItemData& data) {
    return keyFor(data.chat, data.tile);
}

// The prefix keeps a chat's tile apart from its row. The key also names the kept frame in frames_,
// so the two do not ease from each other's look.
QString ChatListItem::keyFor(const Chat& chat, const std::optional<GroupTile>& tile) {
    return (tile ? QStringLiteral("channel-tile-") : QStringLiteral("chat-row-")) + chat.id;
}

PaintedRow ChatListItem::row(ChatListItemData data) {
    // The key is taken before `data` is moved from on the next line; the other order would read an
    // emptied value.
    const QString key = keyFor(data);
    return PaintedRow{key, kKind, std::make_shared<ChatListItemData>(std::move(data))};
}

// The list, the pictures and the hidden set are borrowed, and each may be null. The plates'
// callback holds the list weakly, because a plate may finish after the list is gone, and repaints
// the viewport when it is still there.
ChatListItemKind::ChatListItemKind(ChatRowPictures* pictures, const QSet<QString>* hidden, PaintedList* list)
    : pictures_(pictures),
      list_(list),
      plates_(std::make_unique<BakedPlates>([list = QPointer<PaintedList>(list)](const QStringList&) {
          if (list) {
              list->viewport()->update();
          }
      })),
      hidden_(hidden) {}

// Works down the row with `y` as the cursor, in a text column that runs from textX to `right`.
// Positions are worked out without the indent and shifted at the end; only the width is reduced
// first.
std::shared_ptr<PaintedRowLayout> ChatListItemKind::layout(const PaintedRow& row,
                                                           const RowLayoutContext& context) const {
    const auto& d = dataAs<ChatListItemData>(row);
    auto l = std::make_shared<Layout>();
    const double width = std::max(0.0, context.width - d.indent);
    if (d.unjoined) {
        // The button's cap follows the window's width, as the tile's widget form does.
        const QWidget* window = list_ ? list_->window() : nullptr;
        // With no list to ask, the row's own width stands in for the window's.
        l->actionCap = ChannelActionButton::widthCap(window ? window->width() : int(width));
        l->frame = QRectF(d.indent, 0, width, UnjoinedChannelTile::faceHeight(unjoinedFace(d), l->actionCap));
        l->height = l->frame.height();
        return l;
    }
    const bool tile = d.tile.has_value();
    // A plain row carries its own outer margin, a tile has none. At a width of 360 a plain row's
    // frame runs from 12 to 348 and its content from 24 to 336.
    const double outerH = tile ? 0 : 12;
    const double outerV = tile ? 0 : ChatListItem::kPlainVerticalPadding;
    const double padV = tile ? kTilePadV : kPad;
    const double titleH = lineHeight(kTitlePx);
    const double bodyH = lineHeight(kBodyPx);
    const double ownerH = lineHeight(kOwnerPx);

    const double leadW = tile ? kLeadBox : ChatListItem::kThumbnail;
    const double left = outerH + kPad;
    const double textX = left + leadW + kGap;
    // Measured in bold even when the time will be drawn in normal weight, so the title's room does
    // not change when the chat is read.
    const QFontMetricsF timeMetrics(font(kBodyPx, QFont::Bold));
    const double timeW = std::ceil(timeMetrics.horizontalAdvance(d.time)) + 1;
    const double right = width - outerH - kPad;
    const double textW = std::max(0.0, right - textX);

    double y = outerV + padV;
    l->iconsWidth = iconCount(d) * (kIcon + 4);
    // The badge gives way before the name does: never more than 60 % of the line, scaled down.
    QSizeF badge;
    if (d.mature) {
        const QSizeF natural = MatureBadge::naturalSize(d.matureText, font(10, QFont::Normal));
        // With a text column of 200 px a badge 150 px wide is held to 120, a scale of 0.8 for both
        // its sides. The inner maximum prevents a division by zero for a badge without width.
        const double scale = std::min(1.0, textW * 0.6 / std::max(1.0, natural.width()));
        badge = natural * scale;
    }
    const double badgeRoom = d.mature ? badge.width() + 6 : 0;
    // The title gets the remainder: a 240 px column with a 40 px time, two marks and no badge
    // leaves 240 - 40 - 8 - 38 = 154 px. In a very narrow row this stops at 0.
    const double titleRoom = std::max(0.0, textW - timeW - 8 - l->iconsWidth - badgeRoom);
    const QFontMetricsF titleMetrics(font(kTitlePx, d.unread ? QFont::ExtraBold : QFont::DemiBold));
    l->titleText = titleMetrics.elidedText(d.title, Qt::ElideRight, titleRoom);
    // The box hugs the text and does not fill its room, so the badge and the marks stand right
    // after the name. The extra pixel absorbs the fraction of the measured width.
    l->title =
        QRectF(textX, y, std::min(titleRoom, titleMetrics.horizontalAdvance(l->titleText) + 1), titleH);
    l->time = QRectF(right - timeW, y, timeW, titleH);
    double markX = l->title.right() + 4;
    if (d.mature) {
        l->badge = QRectF(QPointF(l->title.right() + 6, l->title.center().y() - badge.height() / 2), badge);
        markX = l->badge.right() + 4;
    }
    const double markY = l->title.center().y() - kIcon / 2;
    // Places a mark and moves on 19 px; a mark that is not shown leaves no gap.
    const auto mark = [&](bool shown, ChatRowMark which) {
        if (shown) {
            l->marks.append({QRectF(markX, markY, kIcon, kIcon), which});
            markX += kIcon + 4;
        }
    };
    mark(!tile && d.discoverable, ChatRowMark::discoverable);
    mark(!tile && d.boosted, ChatRowMark::boosted);
    mark(d.muted, ChatRowMark::muted);
    mark(d.pinned, ChatRowMark::pinned);
    y += titleH;

    // An unread plain row keeps 18 px free at the right for the dot, which sits beside its lower
    // lines. A tile has its dot under the time instead.
    const double linesW = std::max(0.0, textW - (d.unread && !tile ? kDot + 8 : 0));
    if (!tile && d.folderText) {
        y += 2;
        l->lines.append({QRectF(textX, y, linesW, bodyH), 0});
        y += bodyH;
    }
    // Among tiles only a thread shows the second line; an empty text takes no height at all.
    const bool second = !d.secondLine.isEmpty() && (!tile || *d.tile == GroupTile::thread);
    if (second) {
        y += kLinePad;
        const QFontMetricsF metrics(font(kBodyPx, d.unread ? QFont::DemiBold : QFont::Normal));
        l->secondText = metrics.elidedText(d.secondLine, Qt::ElideRight, tile ? textW - timeW - 8 : linesW);
        l->lines.append({QRectF(textX, y, tile ? textW - timeW - 8 : linesW, bodyH), 1});
        y += bodyH;
    }
    if (!tile || *d.tile == GroupTile::main) {
        y += second ? 6 : kLinePad;
        l->ownerText = d.ownerName;
        const double lineW = std::max(0.0, tile ? textW - timeW - 8 : linesW);
        // A main tile's line flows: the count goes under the owner when both do not fit side by side.
        if (tile) {
            const QFontMetricsF metrics(font(kOwnerPx, QFont::Normal));
            // An owner group of 118 px, the 12 px gap and a count group of 38 px need 168 px: on a
            // line of 160 the count wraps, on one of 170 it stays.
            l->ownerWraps = ownerGroupWidth(metrics, d.ownerName) + 12 +
                                ownerGroupWidth(metrics, QString::number(d.chat->messageCount)) >
                            lineW;
        }
        const double lineH = l->ownerWraps ? 2 * ownerH + 2 : ownerH;
        l->lines.append({QRectF(textX, y, lineW, lineH), 2});
        y += lineH;
    }
    const double leadH =
        tile ? (*d.tile == GroupTile::main ? ChatListItem::kTileThumbnail : 32) : ChatListItem::kThumbnail;
    // The frame is as tall as the text or the picture, whichever is taller, so a row with few
    // lines still holds its whole picture.
    const double contentH = std::max(y - (outerV + padV), leadH);
    const double frameH = contentH + 2 * padV;
    l->frame = QRectF(outerH, outerV, width - 2 * outerH, frameH);
    const double leadSide =
        tile ? (*d.tile == GroupTile::thread ? threadFacesWidth(d.faces.size()) : leadH) : leadH;
    // A tile's lead is centred in its 54 px box, so a channel glyph 32 px wide starts 11 px in. A
    // plain row's picture starts at the padding.
    l->lead = QRectF(left + (tile ? (kLeadBox - leadSide) / 2 : 0), l->frame.center().y() - leadH / 2,
                     leadSide, leadH);
    if (d.unread) {
        // A tile's dot hangs 6 px below the time; a plain row's stands in the lower right corner
        // of the frame.
        l->dot = tile ? QRectF(right - kDot, l->time.bottom() + 6, kDot, kDot)
                      : QRectF(right - kDot, l->frame.bottom() - padV - kDot - 4, kDot, kDot);
    }
    l->height = frameH + 2 * outerV;
    // A box added to the layout has to be shifted here as well, or it is drawn `indent` px too far
    // to the left of the rest.
    if (d.indent > 0) {
        const QPointF by(d.indent, 0);
        for (QRectF* box : {&l->frame, &l->lead, &l->title, &l->time, &l->dot, &l->badge}) {
            if (!box->isNull()) {
                box->translate(by);
            }
        }
        for (auto& line : l->lines) {
            line.first.translate(by);
        }
        for (auto& m : l->marks) {
            m.first.translate(by);
        }
    }
    // Channel and thread tiles draw a glyph or faces in the lead, so no picture is requested for
    // them.
    if (!tile || *d.tile == GroupTile::main) {
        l->picture = thumbnailFor(d.chat->thumbnail, l->lead.width(), context.pixelRatio, row.key);
    }
    if (d.backdrop && d.nameplate) {
        l->art = std::shared_ptr<NameplateArt>(nameplateArtFor(d.nameplate));
    }
    // Without tokens there are no colours to aim at: the look keeps its defaults and the kept
    // frame is left as it was.
    if (context.tokens) {
        const ZtTokens& tokens = *context.tokens;
        const bool dark = tokens.isDark();
        const QColor container =
            tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
        ChatRowFrameLook& look = l->frameLook;
        // A plain row of the user's own chat is tinted with the container colour, 30 % in the dark
        // theme and 40 % in the light one. The user's own tiles keep the surface colour.
        look.fill = (d.isOwner && !tile) ? blend(container, dark ? 0.3 : 0.4, tokens.colors.surface)
                                         : tokens.colors.surface;
        // On a nameplate the border takes the plate's inks, like the content drawn over it.
        const ZtTokens face = l->art ? NameplateDecoration::inkedTokens(tokens, *l->art) : tokens;
        if (d.selected) {
            look.border = face.colors.primary;
            look.borderWidth = 2;
        } else if (!dark) {
            look.border = face.colors.line;
            look.borderWidth = 1;
        } else {
            // The dark theme sets a row apart by its shadow, so an unselected row has no visible
            // border there.
            look.border = Qt::transparent;
        }
        look.raised = dark ? 1 : 0;
        aimFrame(row.key, look);
    }
    return l;
}

// Before the clock has started the old look stands. After that, half of kFrameChangeMs gives the
// halfway look, and any later time the new one.
ChatRowFrameLook ChatListItemKind::FrameChange::shownAt(qint64 nowMs) const {
    if (!startMs) {
        return from;
    }
    return from.lerp(to, double(nowMs - *startMs) / double(kFrameChangeMs));
}

// Sets the look a row should reach. A row seen for the first time is stored as already there, so
// rows do not animate as they appear.
void ChatListItemKind::aimFrame(const QString& key, const ChatRowFrameLook& look) const {
    const auto it = frames_.find(key);
    if (it == frames_.end()) {
        frames_.insert(key, FrameChange{look, look, kSettled});
        return;
    }
    // Layout runs again for many reasons; with the same target the running change must go on and
    // not restart.
    if (it->to == look) {
        return;
    }
    // From what it shows now; the clock starts at the next frame.
    it->from = it->startMs ? it->shownAt(lastFrameMs_) : it->from;
    it->to = look;
    // An empty start means the change waits for a paint; frameShown() fills it in.
    it->startMs.reset();
}

void ChatListItemKind::keepFramesNear(const QString& painted) const {
    // A row's frame is kept so that a change of its look eases from what it showed; a row no longer
    // laid out shows nothing, and comes back in its look of the moment. Without this every chat the
    // reader scrolled past kept one. Pruned when painting, once the rows within reach are laid out
    // (a layout under way has freed rows it has yet to lay out again), and only once the kept frames
    // doubled, so a scroll does not walk them on every frame. Tiles are not rows of the list and keep
    // theirs (a group has few).
    if (!list_ || frames_.size() < kFramesKeptAtLeast || frames_.size() < 2 * framesAfterPrune_) {
        return;
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
        // Index -1 means keep: for the row being painted, which is about to read its frame, and
        // for keys the list does not know, such as tiles.
        const qsizetype index = it.key() == painted ? -1 : list_->indexOf(it.key());
        // A change still waiting or under way is not settled, so its frame stays until the ease is
        // over.
        const bool settled = it->startMs && lastFrameMs_ - *it->startMs >= kFrameChangeMs;
        // erase() returns the following element, so the loop advances exactly once on either
        // branch.
        it = index >= 0 && settled && !list_->laidOut(index) ? frames_.erase(it) : std::next(it);
    }
    framesAfterPrune_ = frames_.size();
}

// Gives the look to draw now and starts a waiting change at this very frame, so its first picture
// is still the old look, however long after the layout it is painted. A row without a kept frame
// gets `otherwise`.
ChatRowFrameLook ChatListItemKind::frameShown(const QString& key, qint64 nowMs,
                                              const ChatRowFrameLook& otherwise) const {
    // aimFrame() and the pruning have no clock of their own and measure against this time.
    lastFrameMs_ = nowMs;
    const auto it = frames_.find(key);
    if (it == frames_.end()) {
        return otherwise;
    }
    if (!it->startMs) {
        it->startMs = nowMs;
    }
    return it->shownAt(nowMs);
}

// Looks without touching anything: a waiting change is not started and the last frame's time stays
// as it was.
std::optional<ChatRowFrameLook> ChatListItemKind::frameAt(const QString& key, qint64 nowMs) const {
    const auto it = frames_.constFind(key);
    if (it == frames_.cend()) {
        return std::nullopt;
    }
    return it->shownAt(nowMs);
}

QMargins ChatListItemKind::overhang(const PaintedRow& row, const PaintedRowLayout&) const {
    // The dark theme's shadow reaches past a tile (plain rows hold it in their padding).
    return dataAs<ChatListItemData>(row).tile ? QMargins(6, 6, 6, 8) : QMargins(2, 2, 2, 4);
}

// A fixed figure for each kind, whatever the row holds; the exact height comes from layout().
double ChatListItemKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& d = dataAs<ChatListItemData>(row);
    return d.tile ? 60 : 88;
}

// The frame is a single part, 0. The margin around a plain row belongs to the row's height but not
// to its frame, so it answers -1.
int ChatListItemKind::hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    const auto& l = static_cast<const Layout&>(layout);
    return l.frame.contains(local) ? 0 : -1;
}

bool ChatListItemKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const {
    if (dataAs<ChatListItemData>(row).joining) {
        return true;  // the join's spinner
    }
    const auto& l = static_cast<const Layout&>(layout);
    // A change whose clock has not started counts as moving too: only a paint can start it, so
    // calling it still would leave the row in its old look.
    if (const auto it = frames_.constFind(row.key);
        it != frames_.cend() && (!it->startMs || nowMs - *it->startMs < kFrameChangeMs)) {
        return true;  // the frame eases to its new look
    }
    return l.picture && l.picture->moving(nowMs);
}

// Null means no animated picture: no list to take the clock from, or no address. The picture is
// requested for the size it is drawn at and tied to the row's key.
std::shared_ptr<InstantImagePaint> ChatListItemKind::thumbnailFor(const std::optional<QString>& url,
                                                                  double size, qreal pixelRatio,
                                                                  const QString& rowKey) const {
    if (!list_ || !url || url->isEmpty()) {
        return nullptr;
    }
    InstantImageOptions options;
    options.width = size;
    options.height = size;
    return rowPicture(AppImages::thumbnail(*url, pixelRatio, int(size)), options, list_->clock(), list_,
                      rowKey, true);
}

QList<QPair<QRectF, ChatRowMark>> ChatListItemKind::marksOf(const PaintedRowLayout& layout) {
    return static_cast<const Layout&>(layout).marks;
}

std::optional<ChatRowMark> ChatListItemKind::markAt(const PaintedRowLayout& layout, QPointF local) {
    for (const auto& [box, which] : static_cast<const Layout&>(layout).marks) {
        // Two pixels of slack make a 15 px icon a target of 19 px, which is also the step between
        // marks, so neighbouring targets meet without overlapping.
        if (box.adjusted(-2, -2, 2, 2).contains(local)) {
            return which;
        }
    }
    return std::nullopt;
}

QString ChatListItemKind::toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                    QPointF local) const {
    const std::optional<ChatRowMark> mark = markAt(layout, local);
    // Empty when the pointer is on no mark or no tip source has been set.
    return mark && tips_ ? tips_(dataAs<ChatListItemData>(row), *mark) : QString();
}

SwipeRange ChatListItemKind::swipeRange(const PaintedRow& row) const {
    const auto& d = dataAs<ChatListItemData>(row);
    // Only a pull to the left is allowed, hence a negative reach and 0 on the right. Without a
    // user the range is empty.
    return d.hasUser ? SwipeRange{-ChatListItem::kSwipeReach, 0} : SwipeRange{};
}

// Draws from back to front: swipe panel, frame, plate, hover tint, picture, texts, unread signs,
// border. Moving a step changes what covers what.
void ChatListItemKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                             const RowPaintContext& c) const {
    // Pruning comes before the check for hidden rows, so painting a hidden row still does its
    // share.
    keepFramesNear(row.key);
    if (hidden_ && hidden_->contains(row.key)) {
        return;
    }
    const auto& d = dataAs<ChatListItemData>(row);
    const auto& l = static_cast<const Layout&>(layout);
    const ZtTokens& tokens = *c.tokens;
    const bool dark = tokens.isDark();
    const qreal radius = tokens.borderRadius(12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (drop_ && !drop_->dimmedKey.isEmpty() && drop_->dimmedKey == row.key) {
        painter.setOpacity(0.35);
    }
    if (d.unjoined) {
        UnjoinedChannelTile::paintFace(painter, l.frame, unjoinedFace(d), l.actionCap, c.nowMs, tokens);
        // This early exit needs its own restore to match the save above; otherwise the opacity
        // would carry over to the next row.
        painter.restore();
        return;
    }

    // Behind a row being pulled: what letting go does.
    if (c.swipeOffset < 0) {
        const QColor action = d.isOwner ? tokens.colors.danger : tokens.colors.warning;
        // Shifted against the pull: at an offset of -80 the panel moves 80 px right, which keeps
        // it at the row's resting place while the frame slides away.
        const QRectF behind = l.frame.translated(-c.swipeOffset, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blend(action, dark ? 0.26 : 0.16, tokens.colors.surface));
        painter.drawRoundedRect(behind, radius, radius);
        const QFont f = font(14, QFont::DemiBold);
        painter.setFont(f);
        const double labelW = QFontMetricsF(f).horizontalAdvance(d.swipeLabel);
        // The icon is 20 px wide and ends 20 px before the panel's right edge; the label ends 8 px
        // before the icon.
        const double iconX = behind.right() - 20 - 20;
        paintGlyph(painter, d.isOwner ? Glyph::deleteOutline : Glyph::logout,
                   QRectF(iconX, behind.center().y() - 10, 20, 20), action);
        painter.setPen(action);
        painter.drawText(QRectF(iconX - 8 - labelW, behind.top(), labelW, behind.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, d.swipeLabel);
    }

    // Frame: the row colour, raised in the dark theme, easing to a new look over 200 ms.
    const ChatRowFrameLook look = frameShown(row.key, c.nowMs, l.frameLook);
    QPainterPath shape;
    shape.addRoundedRect(l.frame, radius, radius);
    if (look.raised > 0) {
        effects::paintBoxShadows(painter, l.frame, radius, raisedBy(look.raised));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawPath(shape);
    if (l.art) {
        painter.save();
        // The clip holds the plate inside the rounded corners. The inner save and restore end it
        // before the content and the border are drawn.
        painter.setClipPath(shape);
        plates_->paintFrame(painter, l.frame, *d.nameplate, *l.art, c.cosmeticSeconds, radius, c.pixelRatio,
                            row.key);
        painter.restore();
    }
    // What lies on a plate reads in the plate's inks, as the content of a backdrop does.
    ZtTokens onPlate;
    if (l.art) {
        onPlate = NameplateDecoration::inkedTokens(tokens, *l.art);
    }
    // Content from here on takes its colours from `face`, so it suits a plate and a plain row
    // alike; using `tokens` directly would ignore the plate.
    const ZtTokens& face = l.art ? onPlate : tokens;
    // One tint for both states, stronger while pressed. It relies on the pen having been switched
    // off for the frame, or the shape would get an outline.
    if (c.hovered || c.pressed) {
        painter.setBrush(withAlpha(face.colors.ink, c.pressed ? 0.08 : 0.04));
        painter.drawPath(shape);
    }

    // Leading picture.
    const QColor ringColour = face.colors.surface;
    if (!d.tile || *d.tile == GroupTile::main) {
        // The layout's own picture comes first, as it can animate with the clock. Otherwise
        // pictures_ is asked, and an empty image goes to the thumbnail painter when there is no
        // address or no source.
        if (l.picture) {
            paintChatRowThumbnail(painter, l.lead, nullptr, face, l.picture.get(), c.nowMs);
        } else {
            const QImage picture =
                d.chat->thumbnail && pictures_
                    ? pictures_->picture(*d.chat->thumbnail, int(l.lead.width()), c.pixelRatio)
                    : QImage();
            paintChatRowThumbnail(painter, l.lead, &picture, face);
        }
    } else if (*d.tile == GroupTile::channel) {
        ChannelGlyph::paint(painter, l.lead, d.muted, d.askToJoin, face.colors.surfaceMuted,
                            d.muted ? face.colors.inkMuted : face.colors.primary);
    } else {
        paintThreadFaces(painter, l.lead.topLeft(), d.faces, ringColour, face, pictures_, c.pixelRatio);
    }

    // Title, its marks and the time.
    painter.setFont(font(kTitlePx, d.unread ? QFont::ExtraBold : QFont::DemiBold));
    painter.setPen(face.colors.ink);
    painter.drawText(l.title, Qt::AlignVCenter | Qt::AlignLeft, l.titleText);
    const QColor markColour = quiet(d, face, 0.6);
    if (!l.badge.isNull()) {
        // The toolkit's error container over the surface, as the badge's widget form draws it.
        MatureBadge::paint(painter, l.badge, d.matureText, font(10, QFont::Normal),
                           blend(face.colors.danger, 0.16, face.colors.surface), face.colors.ink);
    }
    for (const auto& [box, which] : l.marks) {
        switch (which) {
            case ChatRowMark::discoverable:
                paintGlyph(painter, Glyph::publicOutline, box, face.colors.primary);
                break;
            case ChatRowMark::boosted:
                paintGlyph(painter, Glyph::rocket, box, rocketColour(tokens, l.art.get()));
                break;
            case ChatRowMark::muted:
                paintMutedChatIcon(painter, box, markColour);
                break;
            case ChatRowMark::pinned:
                paintPinnedChatIcon(painter, box, markColour);
                break;
        }
    }
    QColor timeColour = quiet(d, face, 0.5);
    if (d.unread) {
        // An unread time takes the notice colour, but plain ink when the chat is muted or has a
        // backdrop.
        timeColour = (!d.muted && !d.backdrop) ? face.notice() : face.colors.ink;
    }
    painter.setFont(font(kBodyPx, d.unread ? QFont::Bold : QFont::Normal));
    painter.setPen(timeColour);
    painter.drawText(l.time, Qt::AlignVCenter | Qt::AlignRight, d.time);

    // The lines under the title.
    for (const auto& [box, what] : l.lines) {
        // The numbers are those layout() put beside each box. The folder's text starts 17 px in,
        // after a 13 px icon and a 4 px gap, and is shortened here because layout() reserves only
        // its box.
        if (what == 0 && d.folderText) {
            paintGlyph(painter, Glyph::folder, QRectF(box.left(), box.center().y() - 6.5, 13, 13),
                       face.colors.primary);
            painter.setFont(font(12, QFont::Medium));
            painter.setPen(face.colors.primary);
            painter.drawText(
                box.adjusted(17, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(painter.font()).elidedText(*d.folderText, Qt::ElideRight, box.width() - 17));
        } else if (what == 1) {
            painter.setFont(font(kBodyPx, d.unread ? QFont::DemiBold : QFont::Normal));
            painter.setPen(d.unread ? face.colors.ink : quiet(d, face, 0.7));
            painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, l.secondText);
        } else if (what == 2) {
            paintOwnerAndCount(painter, box, l.ownerText, d.chat->messageCount, l.ownerWraps,
                               quiet(d, face, 0.5), quiet(d, face, 0.6));
        }
    }
    // layout() sets the dot's box only for an unread chat, so both places must test the same flag.
    if (d.unread) {
        paintDot(painter, l.dot, d, face);
        paintUnreadRowAccent(painter, l.frame, radius, d.muted, face);
    }
    // The frame's border lies over the face (the accent included); the keyboard's ring over that.
    painter.setBrush(Qt::NoBrush);
    if (look.borderWidth > 0 && look.border.alpha() > 0) {
        // A stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside the frame: 1 px for a 2 px border, with the corner radius reduced by the
        // same amount.
        const double inset = look.borderWidth / 2;
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.drawRoundedRect(l.frame.adjusted(inset, inset, -inset, -inset), radius - inset,
                                radius - inset);
    }
    // A selected row already has a 2 px border in the primary colour at this place, so the ring is
    // left out there.
    if (c.current && !d.selected) {
        painter.setPen(QPen(withAlpha(face.colors.primary, 0.6), 2));
        painter.drawRoundedRect(l.frame.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.restore();
}

}  // namespace zt
