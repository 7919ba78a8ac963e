/*
 * Lays out, paints and hit-tests the cards of public chats as rows of a painted list. make() turns
 * a chat and the viewer's state into row data with the texts already worded and filtered, layout()
 * measures that data once into a CardLayout, and paint(), hitTest() and the height queries read
 * both. While the threads line folds, foldAt() gives the offsets that painting and the shown
 * height share. A card on a nameplate keeps its still parts in an image stored in the layout,
 * which layContent() refreshes when something drawn in it changes.
 */
#include "features/world/presentation/discover_chat_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"
#include "core/theme/toolkit_theme.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/prepared_text.h"
#include "core/widgets/row_fills.h"
#include "core/widgets/row_picture.h"
#include "features/world/domain/world_values.h"
#include "features/world/presentation/boost_sheet.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/canvas/image_bands.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The margins lie outside the card's frame and the padding inside it, so content starts 12 + 12 =
// 24 from the row's left edge and 6 + 12 = 18 from its top.
constexpr double kMarginX = 12;
constexpr double kMarginY = 6;
constexpr double kPadding = 12;
constexpr double kGap = 12;
constexpr double kButtonHeight = 32;
constexpr double kRsvpHeight = 28;

// The size is cut to whole pixels, not rounded: 12.9 would give 12.
QFont font(double px, int weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(int(px));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

// This font and the four below are built on first use, so none is made during static
// initialisation, before the application object exists. Layout and painting share them: a text
// elided in one font and drawn in another would no longer fit its box.
const QFont& titleFont() {
    static const QFont f = font(15, QFont::DemiBold);
    return f;
}
const QFont& bodyFont() {
    static const QFont f = font(12);
    return f;
}
const QFont& taglineFont() {
    static const QFont f = font(13, QFont::Normal, true);
    return f;
}
const QFont& buttonFont() {
    static const QFont f = font(13, QFont::DemiBold);
    return f;
}
const QFont& sessionFont() {
    static const QFont f = font(12, QFont::DemiBold);
    return f;
}

// Where everything on a card goes, in the row's own coordinates, with the threads line at rest.
// The functions below cast the list's PaintedRowLayout to this type unchecked, so a layout handed
// to them must come from layout(). Boxes of parts the card lacks stay null; painting and hit
// testing look at the row data's flags before using them.
struct CardLayout : PaintedRowLayout {
    QRectF frame;
    QRectF thumb;
    QRectF title;
    QString titleText;
    QRectF badge;
    QRectF facts;
    QString factsText;
    QList<QPair<QRectF, QString>> tagline;
    QRectF owner;
    QString ownerText;
    QRectF threads;
    QRectF session;
    QString sessionText;
    QRectF rsvp;
    QRectF action;
    QRectF boostBadge;
    double columnBottom = 0;  // the thumbnail's and the action column's lowest edge
    double infoBottom = 0;    // the information column's, with the threads line settled
    // Null when the chat has no thumbnail; the globe is drawn then.
    std::shared_ptr<InstantImagePaint> picture;
    // Set only when the row's data has a backdrop. paint() relies on that and dereferences
    // d.backdrop after testing art alone.
    std::shared_ptr<NameplateArt> art;
    // What a card on a moving plate shows over it (picture, texts, buttons), drawn once into an image
    // for the row's data, its place within a device pixel and what it is drawn in, and laid over each
    // step's plate: only the plate moves.
    struct Kept {
        // Compared by address. Holding the data here keeps that address from being reused by newer
        // data, which would make a stale image look current.
        std::shared_ptr<const PaintedRowData> data;
        // The picture as it was drawn: the one shown (kept alive, so a new one is never taken for
        // it), and whether its load had failed or was held back.
        std::shared_ptr<const image_cache::DecodedImage> picture;
        // Zero without a picture, else the packed flags that layContent() builds.
        int pictureState = 0;
        QTransform device;  // the painter's device transform, less whole pixels
        bool hovered = false;
        bool pressed = false;
        quint64 inks = 0;
        QRect pixels;  // the image's device pixels at that transform
        QImage image;
    };
    // Mutable because painting gets the layout as const, yet fills this cache. It goes away with
    // the layout, so a new layout starts without an image.
    mutable std::optional<Kept> kept;
};

// One switch for all cards in the process, set through setKeepsContent().
bool keepsContent = true;

// How much lower than settled the card's bottom is drawn at `nowMs` (negative: higher), while its
// threads line folds; what lies under the line moves by `lift`.
struct Fold {
    double lift = 0;
    double bottom = 0;
};
// Both offsets are zero unless the threads line is moving. The lift is the line's height now less
// its settled height, so it is negative while the line shows less than that.
Fold foldAt(const DiscoverChatCardData& d, const CardLayout& l, qint64 nowMs) {
    if (!d.threads || !WorldThreadsLine::moving(*d.threads, nowMs)) {
        return {};
    }
    Fold f;
    f.lift = WorldThreadsLine::shownHeight(*d.threads, l.threads.width(), nowMs) - l.threads.height();
    const double settled = std::max(l.infoBottom, l.columnBottom);
    // The card follows the information column only as far as the other columns let it. With
    // infoBottom 150, columnBottom 120 and a lift of -40, the content ends at max(110, 120) = 120,
    // so the bottom rises by 30, not 40.
    f.bottom = std::max(l.infoBottom + f.lift, l.columnBottom) - settled;
    return f;
}

// The spinner takes a square as wide as a button is high and needs no text. The default covers
// Open, Cancel Request, Full and Join: a 40 wide label gives 72, a 20 wide one is held at 64.
double actionWidth(const DiscoverChatCardData& d) {
    const QFontMetricsF metrics(buttonFont());
    switch (d.action) {
        case CardAction::busy:
            return 32;
        case CardAction::yours:
            return metrics.horizontalAdvance(d.actionText) + 20;
        default:
            return std::max(64.0, metrics.horizontalAdvance(d.actionText) + 32);
    }
}

// The 40 pays for what paintContent() puts around the text: 28 before it for the inset and glyph,
// 8 after it, and 4 to spare. Change the two together.
double rsvpWidth(const QString& text) {
    return QFontMetricsF(font(12, QFont::DemiBold)).horizontalAdvance(text) + 40;
}

// At most `lines` lines of `text` broken at `width`, the last elided when more would follow.
QList<QPair<QRectF, QString>> wrapped(const QString& text, const QFont& f, double width, double top,
                                      double left, int lines) {
    QList<QPair<QRectF, QString>> out;
    QTextLayout layout(text, f);
    layout.beginLayout();
    const QFontMetricsF metrics(f);
    double y = top;
    // Stops at the line limit or when the text runs out, whichever comes first, so a short text
    // gives fewer boxes than `lines` and an empty list is possible.
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        // The last permitted line takes all the remaining text, not just its own piece, so the
        // elision has something to cut and the ellipsis appears. simplified() turns line breaks in
        // that rest into spaces, as it is drawn on one line.
        if (out.size() == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            piece = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        }
        out.append({QRectF(left, y, width, metrics.height()), piece.trimmed()});
        y += metrics.height();
    }
    layout.endLayout();
    return out;
}

// Draws the main button in the look of its action, and leaves the painter as it found it on both
// ways out.
void paintButton(QPainter& painter, const QRectF& box, CardAction action, const QString& text,
                 const ZtTokens& tokens, const CardColors& colors, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = box.height() / 2;
    QColor fill = Qt::transparent;
    QColor ink = tokens.colors.primary;
    QPen border = Qt::NoPen;
    switch (action) {
        case CardAction::busy: {
            painter.setPen(QPen(tokens.colors.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
            // starts at twelve and covers three quarters of the circle. Nothing here turns it.
            painter.drawArc(QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)), 90 * 16, 270 * 16);
            painter.restore();
            return;
        }
        case CardAction::yours:
            fill = colors.secondaryContainer;
            ink = colors.onSecondaryContainer;
            break;
        case CardAction::open:
            fill = colors.secondaryContainer;
            ink = colors.onSecondaryContainer;
            break;
        case CardAction::cancelRequest:
            border = QPen(withAlpha(tokens.colors.danger, 0.5), 1);
            ink = tokens.colors.danger;
            break;
        case CardAction::full:
            fill = withAlpha(tokens.colors.ink, 0.08);
            ink = withAlpha(tokens.colors.ink, 0.38);
            break;
        case CardAction::join:
            fill = tokens.colors.primary;
            ink = tokens.colors.onPrimary;
            break;
    }
    // Full and the "yours" label do nothing when clicked, so they get no hover tint. An outlined
    // button has no fill to blend with and takes a faint wash of its ink instead.
    if (hovered && action != CardAction::full && action != CardAction::yours) {
        fill = fill.alpha() == 0 ? withAlpha(ink, 0.08) : lerpColor(fill, ink, 0.08);
    }
    painter.setPen(border);
    painter.setBrush(fill);
    // Half a pixel inward keeps a one pixel border inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), action == CardAction::yours ? 8 : radius,
                            action == CardAction::yours ? 8 : radius);
    painter.setFont(action == CardAction::yours ? font(12, QFont::DemiBold) : buttonFont());
    painter.setPen(ink);
    drawPreparedText(painter, box, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace

// The values are matched by position, and neighbours share a type, so a changed order would swap
// colours without a compile error.
CardColors CardColors::of(const ColorScheme& scheme, bool dark) {
    return {scheme.tertiary,
            scheme.secondaryContainer,
            scheme.onSecondaryContainer,
            scheme.errorContainer,
            scheme.onErrorContainer,
            scheme.outlineVariant,
            dark};
}

// The first case that applies wins, and the order matters. An owner who is also a member gets
// "yours"; a member stays on Open while busy, which painting dims and hitTest() refuses; a pending
// request can still be cancelled when the chat has since filled up.
CardAction DiscoverChatCard::actionOf(const DiscoverChat& chat, bool busy, bool requested) {
    if (chat.isOwn) {
        return CardAction::yours;
    }
    if (chat.isMember) {
        return CardAction::open;
    }
    if (busy) {
        return CardAction::busy;
    }
    if (requested) {
        return CardAction::cancelRequest;
    }
    return chat.isFull ? CardAction::full : CardAction::join;
}

// Collects all that layout and painting need, so neither has to ask a service or the translations.
// Whatever depends on time is fixed at in.now: a session that goes live or a boost that ends shows
// once the data is made again.
std::shared_ptr<DiscoverChatCardData> DiscoverChatCard::make(const DiscoverChat& chat, const Inputs& in,
                                                             const AppLocalizations& texts,
                                                             ContentFilterService* filter) {
    auto d = std::make_shared<DiscoverChatCardData>();
    d->chat = chat;
    d->busy = in.busy;
    d->requested = in.requested;
    d->colors = in.colors;
    // Title and tagline go through different filter calls: the title's takes the chat's mature
    // flag into account, the tagline's is not given it. Without a filter both are shown as they
    // come.
    d->title = filter ? filter->filterForWorld(chat.title, chat.mature) : chat.title;
    // A tagline of nothing but spaces counts as none, so it takes no line on the card.
    if (chat.tagline && !chat.tagline->trimmed().isEmpty()) {
        d->tagline = filter ? filter->censorAlways(*chat.tagline) : *chat.tagline;
    }
    // The participant count comes first and is present on each card, such as "3/10"; language and
    // genre follow only where the chat names them.
    QStringList facts{u"%1/%2"_s.arg(chat.activeParticipantCount).arg(chat.maxParticipants)};
    if (chat.language) {
        facts.append(languageLabel(*chat.language));
    }
    if (chat.genre) {
        facts.append(genreLabel(*chat.genre));
    }
    d->facts = facts.join(u" \u00B7 "_s);
    d->owner = texts.worldBy() + u" "_s + chat.ownerUsername;
    d->matureText = texts.worldMatureBadge();
    d->boosted = chat.isBoostedAt(in.now);
    d->boostedText = texts.worldBoosted();
    d->boostedTip = texts.worldBoostedCardNote();
    d->backdrop = Backdrop::drawable(chat.nameplate);
    // The line needs threads to show, the feature switched on and a source to take them from;
    // otherwise d->threads stays unset and takes no height. The card works on a snapshot, so its
    // layout and its painting see the same rows.
    if (chat.threadCount > 0 && in.threadsOn && in.threads) {
        d->threads = in.threads->snapshot(texts);
    }
    if (chat.sessionAt && in.sessionsOn) {
        d->sessionShown = true;
        d->sessionLive = chat.isSessionLiveAt(in.now);
        d->sessionText = sessionWhen(texts, *chat.sessionAt, in.now);
        if (chat.sessionRsvps >= 1) {
            d->sessionText += u" \u00B7 "_s + texts.sessionGoing(chat.sessionRsvps);
        }
        // The RSVP button exists only while the session is still ahead. A live session keeps its
        // line but has no button, and layout, painting and hit testing all read that from rsvpText
        // being unset.
        if (chat.isSessionAheadAt(in.now)) {
            d->rsvpText = chat.going ? texts.sessionYoureIn() : texts.sessionImIn();
        }
        d->going = chat.going;
    }
    d->action = actionOf(chat, in.busy, in.requested);
    switch (d->action) {
        case CardAction::yours:
            d->actionText = texts.worldYourChat();
            break;
        case CardAction::open:
            d->actionText = texts.worldOpen();
            break;
        // The spinner has no label, so the text stays empty.
        case CardAction::busy:
            break;
        case CardAction::cancelRequest:
            d->actionText = texts.worldCancelRequest();
            break;
        case CardAction::full:
            d->actionText = texts.worldFull();
            break;
        case CardAction::join:
            d->actionText = texts.worldJoin();
            break;
    }
    return d;
}

// The key comes from the chat's id, so new data for the same chat lands on the same row. It is
// read before the data is moved into the row.
PaintedRow DiscoverChatCard::row(std::shared_ptr<DiscoverChatCardData> data) {
    const QString key = keyFor(data->chat.chatId);
    return PaintedRow{key, kKind, std::move(data)};
}

DiscoverChatCardKind::DiscoverChatCardKind(PaintedList* list, async::Clock& clock)
    : list_(list),
      clock_(clock),
      plates_(std::make_unique<BakedPlates>([list = QPointer<PaintedList>(list)](const QStringList&) {
          // The callback holds the list through a QPointer and does nothing once the list is gone.
          // It repaints the whole viewport, whichever plates the argument names.
          if (list) {
              list->viewport()->update();
          }
      })) {}

// Works from the top down with a running y for the information column, then sizes the frame to the
// tallest of the three columns. The height is the settled one; folding is added later by
// shownHeight().
std::shared_ptr<PaintedRowLayout> DiscoverChatCardKind::layout(const PaintedRow& row,
                                                               const RowLayoutContext& context) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    auto l = std::make_shared<CardLayout>();
    // A list narrower than 200 is laid out as if it were 200 wide, which keeps the widths below
    // from collapsing.
    const double width = std::max(200, context.width);
    const double left = kMarginX + kPadding;
    const double top = kMarginY + kPadding;
    const double right = width - kMarginX - kPadding;
    l->thumb = QRectF(left, top, DiscoverChatCard::kThumbnail, DiscoverChatCard::kThumbnail);

    // Action column.
    const QSizeF badge = BoostBadge::naturalSize(d.boostedText, font(10), true);
    const double actionW = actionWidth(d);
    // Button and boost badge share the right edge, and the column is as wide as the wider one. A
    // 64 wide button over an 80 wide badge gives 80, with the button starting 16 further right
    // than the badge.
    const double columnW = std::max(actionW, d.boosted ? badge.width() : 0.0);
    l->action = QRectF(right - actionW, top + 6, actionW, d.action == CardAction::yours ? 24 : kButtonHeight);
    if (d.boosted) {
        l->boostBadge = QRectF(right - badge.width(), l->action.bottom() + 8, badge.width(), badge.height());
    }

    // Information column.
    const double x = l->thumb.right() + kGap;
    // What the other columns leave. At a width of 400 the right edge is 376; with x at 92 and a
    // column of 80, the texts get 376 - 80 - 12 - 92 = 192. The floor of 40 keeps elision and line
    // breaking working with a positive width.
    const double infoW = std::max(40.0, right - columnW - kGap - x);
    double y = top;
    l->titleText = QFontMetricsF(titleFont()).elidedText(d.title, Qt::ElideRight, infoW);
    l->title = QRectF(x, y, infoW, 20);
    y += 22;
    double factsX = x;
    if (d.chat.mature) {
        const QSizeF size = MatureBadge::naturalSize(d.matureText, font(10));
        // Centred in the 18 high facts line, whose text then starts 6 after the badge.
        l->badge = QRectF(x, y + (18 - size.height()) / 2, size.width(), size.height());
        factsX = l->badge.right() + 6;
    }
    l->facts = QRectF(factsX, y, std::max(0.0, x + infoW - factsX), 18);
    l->factsText = QFontMetricsF(bodyFont()).elidedText(d.facts, Qt::ElideRight, l->facts.width());
    y += 20;
    if (d.tagline) {
        y += 2;
        l->tagline = wrapped(*d.tagline, taglineFont(), infoW, y, x, 2);
        // Advances by the lines actually made, so a tagline that fits on one line leaves no gap
        // for a second.
        y += l->tagline.size() * QFontMetricsF(taglineFont()).height() + 2;
    }
    l->ownerText = QFontMetricsF(bodyFont()).elidedText(d.owner, Qt::ElideRight, infoW);
    l->owner = QRectF(x, y, infoW, 18);
    y += 20;
    if (d.threads) {
        // The resting height for this width; foldAt() measures its lift against it.
        const double h = WorldThreadsLine::height(*d.threads, infoW);
        l->threads = QRectF(x, y, infoW, h);
        y += h + 2;
    }
    if (d.sessionShown) {
        y += 2;
        const QFontMetricsF metrics(sessionFont());
        const double textW = metrics.horizontalAdvance(d.sessionText);
        const double buttonW = d.rsvpText ? rsvpWidth(*d.rsvpText) : 0;
        // The 20 is the mark before the text and the 8 the gap before the button. With infoW 300
        // and a 100 wide button, a 150 wide text needs 278 and shares the row; a 180 wide one
        // needs 308, so the button drops 4 below the session line.
        const bool oneRow = !d.rsvpText || textW + 20 + 8 + buttonW <= infoW;
        const double lineW = d.rsvpText && oneRow ? infoW - buttonW - 8 : infoW;
        const double lineH = d.rsvpText && oneRow ? kRsvpHeight : 20;
        l->session = QRectF(x, y, lineW, lineH);
        // The same 20 that paintContent() skips before drawing the text, so the elided text ends
        // inside the line.
        l->sessionText = metrics.elidedText(d.sessionText, Qt::ElideRight, std::max(0.0, lineW - 20));
        if (d.rsvpText) {
            l->rsvp = oneRow ? QRectF(x + infoW - buttonW, y, buttonW, kRsvpHeight)
                             : QRectF(x, y + lineH + 4, buttonW, kRsvpHeight);
            y = l->rsvp.bottom();
        } else {
            y += lineH;
        }
    }
    l->infoBottom = y;
    // The boost badge hangs below the button, so when present it alone decides how far down the
    // action column reaches.
    l->columnBottom = std::max(l->thumb.bottom(), d.boosted ? l->boostBadge.bottom() : l->action.bottom());
    const double contentBottom = std::max(l->infoBottom, l->columnBottom);
    // The subtraction turns a bottom edge into a height: the frame ends 12 below the content and
    // the row 6 below that. Content ending at 100 gives a frame bottom of 112 and a row height of
    // 118.
    l->frame = QRectF(kMarginX, kMarginY, width - 2 * kMarginX, contentBottom + kPadding - kMarginY);
    l->height = l->frame.bottom() + kMarginY;

    if (d.chat.thumbnail) {
        InstantImageOptions options;
        options.width = DiscoverChatCard::kThumbnail;
        options.height = DiscoverChatCard::kThumbnail;
        // Asked for at the size and pixel ratio it is drawn at. The list and the row key go along
        // so that the picture is tied to this row.
        l->picture = rowPicture(
            AppImages::thumbnail(*d.chat.thumbnail, context.pixelRatio, DiscoverChatCard::kThumbnail),
            options, clock_, list_, row.key, true);
    }
    if (d.backdrop) {
        l->art = std::shared_ptr<NameplateArt>(nameplateArtFor(d.backdrop));
    }
    return l;
}

// A rough figure that looks at which parts exist and ignores width and text. A plain card counts
// as 112, one with tagline, threads and session as 112 + 34 + 30 + 30 = 206.
double DiscoverChatCardKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    return 112 + (d.tagline ? 34 : 0) + (d.threads ? 30 : 0) + (d.sessionShown ? 30 : 0);
}

// Paints from the bottom up: fill, plate, veil, highlight, outline, content. On a plate with
// nothing else moving, the veil, outline and content come from the kept image instead.
void DiscoverChatCardKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                 const RowPaintContext& c) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const auto& settled = static_cast<const CardLayout&>(layout);
    // While the threads line folds, the frame's bottom and what lies under the line follow it.
    const Fold fold = foldAt(d, settled, c.nowMs);
    // The settled layout is shared and const, so a folding card is painted from a copy with the
    // moved boxes. The layout kept for the row stays at rest.
    std::optional<CardLayout> folding;
    if (fold.lift != 0 || fold.bottom != 0) {
        folding = settled;
        folding->frame.setBottom(settled.frame.bottom() + fold.bottom);
        folding->threads.setHeight(settled.threads.height() + fold.lift);
        folding->session.translate(0, fold.lift);
        folding->rsvp.translate(0, fold.lift);
    }
    const CardLayout& l = folding ? *folding : settled;
    // On a plate the content takes the plate's own inks, as every nameplate's content does.
    ZtTokens inked = *c.tokens;
    // Only the copy is changed. Further down, c.tokens still gives the theme's own colours where
    // the plate must not matter, as for the surface.
    if (l.art) {
        inked.colors.ink = l.art->ink().toQColor();
        inked.colors.inkMuted = l.art->inkMuted().toQColor();
        inked.colors.primary = lerpColor(c.tokens->colors.primary, inked.colors.ink, 0.55);
        // The Join button is filled with that lighter primary: the theme's on-primary (white in a light
        // theme) would all but vanish on it, so its label is raised to read against the new fill.
        inked.colors.onPrimary = ensureContrast(c.tokens->colors.onPrimary, inked.colors.primary);
        inked.colors.danger = lerpColor(c.tokens->colors.danger, inked.colors.ink, 0.35);
    }
    const ZtTokens& tokens = l.art ? inked : *c.tokens;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Frame and highlight.
    const double radius = tokens.borderRadius(12);
    QPainterPath shape;
    shape.addRoundedRect(l.frame, radius, radius);
    const QColor surface = c.tokens->colors.surface;
    painter.setPen(Qt::NoPen);
    // A dark theme's card stands a shade above the page.
    const QColor card = d.colors.dark ? lerpColor(surface, c.tokens->colors.ink, 0.05) : surface;
    // The card's fills and outline go through the row fills: a card is rows enough for QPainter to
    // hand each to its threads, sixty times a second on an animated plate. Under a moving plate the
    // fill stays put, so it is laid from the kept frames as the veil over it is.
    const QColor fill =
        d.boosted ? alphaBlend(withAlpha(tokens.colors.warning, d.colors.dark ? 0.12 : 0.06), card) : card;
    // With keeping switched off, this fill is drawn afresh too, not just the content.
    if (l.art && keepsContent)
        frames_.paint(painter, l.frame, radius, fill, QPen(Qt::NoPen), 0);
    else
        fillRoundedRect(painter, l.frame, radius, radius, fill);
    // The outline: the boosted card's in the warning colour, a light theme's plain card's in its line.
    QPen outline(Qt::NoPen);
    // Half the pen's width, so the stroke falls wholly inside the frame: 0.75 for the 1.5 wide
    // boost outline, 0.5 for the plain one.
    double inset = 0;
    if (d.boosted) {
        outline = QPen(withAlpha(tokens.colors.warning, 0.55), 1.5);
        inset = 0.75;
    } else if (!d.colors.dark) {
        outline = QPen(d.colors.outlineVariant.isValid() ? d.colors.outlineVariant : tokens.colors.line, 1);
        inset = 0.5;
    }
    // A busy card gives no hover or press feedback, in line with selectable() and with the taps
    // hitTest() refuses while busy.
    const bool highlighted = (c.hovered || c.pressed) && !d.busy;
    if (l.art) {
        painter.save();
        // Holds the plate to the rounded corners; the inner save and restore lift the clip again
        // before the veil and texts are drawn.
        painter.setClipPath(shape);
        plates_->paintFrame(painter, l.frame, *d.backdrop, *l.art, c.cosmeticSeconds, radius, c.pixelRatio,
                            row.key);
        painter.restore();
    }
    // A veil of the plate's calm colour under the texts, so they read over every part of the plate.
    const QColor veil = l.art ? withAlpha(l.art->calm().toQColor(), 0.45 * l.art->calmStrength()) : QColor();
    const auto content = [&](QPainter& painter) { paintContent(painter, row, l, c, tokens); };
    // Any of these would change the image from one frame to the next, so keeping it would cost a
    // redraw each time. The threads line is tested besides `folding` because a line in motion can
    // have a lift of zero at some instant, and then no folding copy exists.
    const bool still = l.art && !highlighted && !folding && keepsContent &&
                       !(l.picture && l.picture->moving(c.nowMs)) &&
                       !(d.threads && WorldThreadsLine::moving(*d.threads, c.nowMs));
    // Over the moving plate the veil, the outline and the content stay put: a still card lays them as
    // one kept image, the veil and outline under the content in it.
    const auto over = [&](QPainter& painter) {
        // The order inside the image is the one used when drawing directly: veil, then outline,
        // then content on top.
        fillRoundedRect(painter, l.frame, radius, radius, veil);
        if (outline.style() != Qt::NoPen)
            strokeRoundedRect(painter, l.frame.adjusted(inset, inset, -inset, -inset), radius, radius,
                              outline);
        painter.setBrush(Qt::NoBrush);
        content(painter);
    };
    // False means nothing was drawn, and the direct path below takes over. On success the
    // painter's save from the start of paint() must still be undone before returning.
    if (still && layContent(painter, row, settled, c, tokens, over, veil.rgba(),
                            outline.style() != Qt::NoPen ? outline.color().rgba() : 0)) {
        painter.restore();
        return;
    }
    if (l.art && !highlighted) {
        // Kept, laid at every frame.
        frames_.paint(painter, l.frame, radius, veil, outline, inset);
    } else {
        if (l.art)
            fillRoundedRect(painter, l.frame, radius, radius, veil);
        // Laid over the veil but under the outline and content, so the tint does not dull the
        // texts. A press is twice as strong as a hover.
        if (highlighted)
            fillRoundedRect(painter, l.frame, radius, radius,
                            withAlpha(tokens.colors.ink, c.pressed ? 0.07 : 0.035));
        if (outline.style() != Qt::NoPen)
            strokeRoundedRect(painter, l.frame.adjusted(inset, inset, -inset, -inset), radius, radius,
                              outline);
    }
    // The content's own drawing starts without a brush left over from the frame, on this path as
    // in the kept image.
    painter.setBrush(Qt::NoBrush);
    content(painter);
    painter.restore();
}

// Images already kept are not dropped; they are just not used while this is off, and may serve
// again when it is turned back on if they still match.
void DiscoverChatCardKind::setKeepsContent(bool keeps) {
    keepsContent = keeps;
}

// Draws the still content from the image kept in the layout, making it first if anything it
// depends on has changed. It returns false before touching the painter when an image could not
// stand in for direct drawing, so the caller can draw in full.
bool DiscoverChatCardKind::layContent(QPainter& painter, const PaintedRow& row,
                                      const PaintedRowLayout& layout, const RowPaintContext& c,
                                      const ZtTokens& tokens, const std::function<void(QPainter&)>& content,
                                      QRgb veil, QRgb outline) {
    const auto& l = static_cast<const CardLayout&>(layout);
    // With opacity or another blend mode, overlapping shapes drawn one by one look different from
    // one finished image laid down as a whole.
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    // Moves and scales pass; rotation, shear and perspective do not, since the image is laid down
    // upright.
    if (device.type() > QTransform::TxScale) {
        return false;
    }
    // The content's device pixels, and the transform that draws it there less whole pixels: the
    // image is drawn as the painter would draw it, shifted by whole pixels, so its pixels are those.
    const QRect pixels = device.mapRect(l.frame.adjusted(-2, -2, 2, 2)).toAlignedRect();
    // An empty area has nothing to keep. The limit bounds the memory per card: 4096 by 4096 at
    // four bytes a pixel is already 64 MiB.
    if (pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096) {
        return false;
    }
    // Whole pixels drop out, so scrolling by them keeps the image valid. With the row at y 100.25
    // the area starts at 104.25, cut to 104, leaving -3.75; at 103.25 it is cut to 107, again
    // -3.75. At 100.5 it is -3.5, and the image is redrawn.
    const QTransform shifted = device * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    const auto& ink = tokens.colors;
    // The colours are mixed into one number for the comparison below. Veil and outline take part
    // because they are drawn into the image as well.
    const quint64 inks =
        (quint64(ink.ink.rgba()) << 32 | ink.inkMuted.rgba()) ^ (quint64(ink.primary.rgba()) << 16) ^
        (quint64(c.tokens->colors.surface.rgba()) << 8) ^ (quint64(veil) << 24) ^ (quint64(outline) << 4);
    std::shared_ptr<const image_cache::DecodedImage> picture = l.picture ? l.picture->shown() : nullptr;
    // One for having a picture, plus 2, 4 and 8 for failed, deferred and released, which add up to
    // 15 at most. The fade starts at 16, so it cannot run into them. A failed picture with a fade
    // of 0 gives 3.
    const int pictureState = !l.picture
                                 ? 0
                                 : 1 + (l.picture->failed() ? 2 : 0) + (l.picture->deferred() ? 4 : 0) +
                                       (l.picture->released() ? 8 : 0) + (int(l.picture->fade()) << 4);
    // The size in pixels is compared but not the position, which changes with scrolling. Hover
    // counts although highlighted cards do not get here: a busy card is not highlighted, yet its
    // button may still take the hover tint.
    const bool same = l.kept && l.kept->data == row.data && l.kept->picture == picture &&
                      l.kept->pictureState == pictureState && l.kept->device == shifted &&
                      l.kept->pixels.size() == pixels.size() && l.kept->hovered == c.hovered &&
                      l.kept->pressed == c.pressed && l.kept->inks == inks;
    if (!same) {
        CardLayout::Kept kept{row.data,  std::move(picture), pictureState, shifted,
                              c.hovered, c.pressed,          inks,         pixels,
                              QImage()};
        kept.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        kept.image.fill(Qt::transparent);
        QPainter p(&kept.image);
        // A new painter starts with default hints, pen, brush and font. Copying them makes the
        // content come out as it would on the caller's painter, smooth edges included.
        p.setRenderHints(painter.renderHints());
        p.setTransform(shifted);
        p.setPen(painter.pen());
        p.setBrush(painter.brush());
        p.setFont(painter.font());
        content(p);
        // The painter must be finished before the image it draws on is moved away.
        p.end();
        l.kept = std::move(kept);
    }
    // Placed by the current pixels, not the stored ones, so an image made before a scroll lands
    // where the card is now.
    canvas::drawImageInBands(painter, pixels.topLeft(), l.kept->image);
    return true;
}

// Draws what lies on top of the card's surface, from the layout's boxes. It is used for the screen
// and for the kept image alike, so what it draws should follow from its arguments; anything new it
// depends on also has to enter the comparison in layContent().
void DiscoverChatCardKind::paintContent(QPainter& painter, const PaintedRow& row,
                                        const PaintedRowLayout& layout, const RowPaintContext& c,
                                        const ZtTokens& tokens) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);

    // Picture: the globe circle until (or unless) the picture shows.
    const QColor container =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer : tokens.colors.primary;
    const QColor onContainer = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                                          : tokens.colors.onPrimary;
    const auto plain = [&](QPainter& p, const QRectF& box) {
        p.setPen(Qt::NoPen);
        p.setBrush(container);
        p.drawEllipse(box);
    };
    const auto globe = [&](QPainter& p, const QRectF& box) {
        plain(p, box);
        paintGlyph(p, Glyph::publicOutline, QRectF(box.center() - QPointF(12, 12), QSizeF(24, 24)),
                   onContainer);
    };
    if (l.picture) {
        painter.save();
        QPainterPath circle;
        circle.addEllipse(l.thumb);
        // Cuts the thumbnail to a circle; the restore below removes the clip before the texts.
        painter.setClipPath(circle);
        l.picture->paint(painter, l.thumb, c.nowMs, plain, globe);
        painter.restore();
    } else {
        globe(painter, l.thumb);
    }

    // Information column.
    const QColor ink = tokens.colors.ink;
    painter.setFont(titleFont());
    painter.setPen(ink);
    drawPreparedText(painter, l.title, Qt::AlignLeft | Qt::AlignVCenter, l.titleText);
    if (d.chat.mature) {
        const QColor fill =
            d.colors.errorContainer.isValid() ? d.colors.errorContainer : tokens.colors.danger;
        const QColor on =
            d.colors.onErrorContainer.isValid() ? d.colors.onErrorContainer : tokens.colors.onDanger;
        MatureBadge::paint(painter, l.badge, d.matureText, font(10), fill, on);
    }
    painter.setFont(bodyFont());
    painter.setPen(tokens.colors.inkMuted);
    drawPreparedText(painter, l.facts, Qt::AlignLeft | Qt::AlignVCenter, l.factsText);
    if (!l.tagline.isEmpty()) {
        painter.setFont(taglineFont());
        // On a nameplate the tagline takes the plate's ink rather than the accent colour.
        painter.setPen(d.backdrop ? ink : tokens.colors.primary);
        for (const auto& [box, text] : l.tagline) {
            drawPreparedText(painter, box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    painter.setFont(bodyFont());
    painter.setPen(tokens.colors.inkMuted);
    drawPreparedText(painter, l.owner, Qt::AlignLeft | Qt::AlignVCenter, l.ownerText);
    if (d.threads) {
        WorldThreadsLine::paint(painter, l.threads, *d.threads, tokens, c.nowMs);
    }
    if (d.sessionShown) {
        const QColor accent = d.sessionLive ? tokens.colors.danger : tokens.colors.primary;
        // The mark is 16 wide and the text starts at 20, which leaves a gap of 4. The live dot is
        // centred in the same box, so the text does not shift when a session goes live.
        const QRectF mark(l.session.left(), l.session.center().y() - 8, 16, 16);
        if (d.sessionLive) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(mark.center(), 4.5, 4.5);
        } else {
            paintGlyph(painter, Glyph::event, mark, accent);
        }
        painter.setFont(sessionFont());
        painter.setPen(accent);
        drawPreparedText(painter, l.session.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         l.sessionText);
        if (d.rsvpText) {
            painter.save();
            const QRectF box = l.rsvp;
            const double r = box.height() / 2;
            if (d.going) {
                painter.setPen(QPen(withAlpha(tokens.colors.primary, 0.6), 1));
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(d.colors.secondaryContainer.isValid()
                                     ? d.colors.secondaryContainer
                                     : withAlpha(tokens.colors.primary, 0.15));
            }
            // Dimmed while an operation runs, as hitTest() then refuses the button; the enclosing
            // save and restore confine the opacity to it.
            if (d.busy) {
                painter.setOpacity(0.45);
            }
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            const QColor on = d.going
                                  ? tokens.colors.primary
                                  : (d.colors.onSecondaryContainer.isValid() ? d.colors.onSecondaryContainer
                                                                             : tokens.colors.primary);
            // The glyph spans 10 to 24 from the button's left edge and the text begins at 28,
            // within the 40 that rsvpWidth() adds.
            paintGlyph(painter, d.going ? Glyph::check : Glyph::notificationsActive,
                       QRectF(box.left() + 10, box.center().y() - 7, 14, 14), on);
            painter.setFont(font(12, QFont::DemiBold));
            painter.setPen(on);
            drawPreparedText(painter, box.adjusted(28, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             *d.rsvpText);
            painter.restore();
        }
    }

    // Action column.
    painter.save();
    // Other busy cards show the spinner; a member's keeps its Open button, so dimming is what
    // tells that it is not available.
    if (d.busy && d.action == CardAction::open) {
        painter.setOpacity(0.45);
    }
    // The hover passed on is the whole card's, so the button tints wherever the pointer is over
    // the row.
    paintButton(painter, l.action, d.action, d.actionText, tokens, d.colors, c.hovered);
    painter.restore();
    if (d.boosted) {
        const QColor tertiary = d.colors.tertiary.isValid() ? d.colors.tertiary : tokens.colors.secondary;
        BoostBadge::paint(painter, l.boostBadge, d.boostedText, font(10), true, tertiary);
    }
}

QString DiscoverChatCardKind::toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                        QPointF local) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    return d.boosted && l.boostBadge.contains(local) ? d.boostedTip : QString();
}

// Tells which part of the card a point hits, or -1 for none. The small targets are tested before
// the card itself, since they lie inside its frame. Points in the margin around the frame hit
// nothing.
int DiscoverChatCardKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout,
                                  QPointF local) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    if (!l.frame.contains(local)) {
        return -1;
    }
    if (l.action.contains(local)) {
        // Full and "yours" fall through, so a click there counts as a tap on the card. The spinner
        // falls through as well, but ends at -1 because the card is busy.
        const bool live = d.action == CardAction::join || d.action == CardAction::cancelRequest ||
                          (d.action == CardAction::open && !d.busy);
        if (live) {
            return DiscoverChatCard::action;
        }
    }
    if (d.rsvpText && l.rsvp.contains(local)) {
        // Returns at once when busy, so that a click on the dimmed button does nothing.
        return d.busy ? -1 : DiscoverChatCard::rsvp;
    }
    if (d.threads && l.threads.contains(local)) {
        const WorldThreadsLine::Hit hit =
            WorldThreadsLine::hitTest(*d.threads, l.threads.width(), local - l.threads.topLeft());
        if (hit.header) {
            return DiscoverChatCard::threadsHeader;
        }
        if (hit.openChatId) {
            for (int i = 0; i < d.threads->rows.size(); ++i) {
                if (d.threads->rows[i].openChatId == hit.openChatId) {
                    // The row's index is carried in the part number: the third thread gives
                    // threadOpen + 2, and threadChatOf() takes it apart again. Thread parts answer
                    // on a busy card too.
                    return DiscoverChatCard::threadOpen + i;
                }
            }
        }
    }
    return d.busy ? -1 : DiscoverChatCard::tap;
}

// The reverse of hitTest()'s numbering. Parts below threadOpen give a negative index and come back
// empty, as does an index past the end, which can happen if the row's threads changed after the
// hit.
std::optional<QString> DiscoverChatCardKind::threadChatOf(const PaintedRow& row, int part) {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const int index = part - DiscoverChatCard::threadOpen;
    if (!d.threads || index < 0 || index >= d.threads->rows.size()) {
        return std::nullopt;
    }
    return d.threads->rows[index].openChatId;
}

// Lets a card match a taller neighbour. It only grows: a card of 180 stretched to 200 moves its
// frame's bottom from 174 to 194, while the content stays where it was. An image kept at the old
// size no longer matches and is drawn again.
void DiscoverChatCardKind::stretchTo(PaintedRowLayout& layout, double height) {
    auto& l = static_cast<CardLayout&>(layout);
    if (height > l.height) {
        l.frame.setBottom(l.frame.bottom() + (height - l.height));
        l.height = height;
    }
}

QRectF DiscoverChatCardKind::frameOf(const PaintedRowLayout& layout) {
    return static_cast<const CardLayout&>(layout).frame;
}

// Empty for a card without a plate, which has nothing that moves on the cosmetic clock.
std::optional<QRectF> DiscoverChatCardKind::movingFrameOf(const PaintedRowLayout& layout) {
    const auto& l = static_cast<const CardLayout&>(layout);
    return l.art != nullptr ? std::optional<QRectF>(l.frame) : std::nullopt;
}

// Adds the same offset by which paint() moves the frame's bottom, so the margin below the card
// stays the same throughout a fold.
double DiscoverChatCardKind::shownHeight(const PaintedRow& row, const PaintedRowLayout& layout,
                                         qint64 nowMs) const {
    return layout.height +
           foldAt(dataAs<DiscoverChatCardData>(row), static_cast<const CardLayout&>(layout), nowMs).bottom;
}

bool DiscoverChatCardKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                    qint64 nowMs) const {
    const auto& d = dataAs<DiscoverChatCardData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    // A picture may be fading in; the threads line may be folding. A nameplate backdrop moves on the
    // cosmetic clock, whose steps repaint its frame alone (movingFrameOf).
    return (l.picture && l.picture->moving(nowMs)) ||
           (d.threads && WorldThreadsLine::moving(*d.threads, nowMs));
}

// A card with an operation running cannot be selected until new data clears the flag.
bool DiscoverChatCardKind::selectable(const PaintedRow& row) const {
    return !dataAs<DiscoverChatCardData>(row).busy;
}

}  // namespace zt
