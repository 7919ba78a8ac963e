/*
 * Measures, paints and hit-tests the rows of the media history lists. layout() turns a row's data
 * and the list's width into a height plus whatever the later calls need, and painting, hit tests
 * and embedded widgets work from that stored layout, so measuring and painting have to agree on
 * fonts, margins and widths. Link and file rows take their frame and click areas from one base
 * class, while grid and footer rows stand alone. A hit leaves here as a plain part number, which
 * the tab view turns back into an item or an action. The classes stay private to this file and are
 * reached through the factories at its end.
 */
#include "features/chat/presentation/media_history/media_history_rows.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>

#include "core/images/app_images.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/halo_text.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "features/chat/voice/voice_message_bubble.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// MediaHistoryTabView::columns() has these two gaps written into its arithmetic as plain numbers
// (4 for both outer paddings, 2 for one gap). Change them together, or the tiles no longer keep to
// the size the column count was picked for.
constexpr double kSpacing = 2;
constexpr double kPadding = 2;

QString elided(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

// `text` wrapped at `width` onto at most two lines, the second cut with an ellipsis when it goes on.
QStringList twoLines(const QFont& font, const QString& text, double width) {
    HaloParagraph p;
    p.text = text;
    p.font = font;
    // A narrow row can leave less than nothing for text: 100 px wide with the show-in-chat button
    // gives 100 - 60 - 72 = -32. The wrap then runs at 1 px instead of a negative width.
    p.width = std::max(1.0, width);
    p.size = QSizeF(p.width, 0);
    p.maxLines = 2;
    return p.lines();
}

QFont sized(QFont f, int px, QFont::Weight weight = QFont::Normal) {
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

void paintShowInChat(QPainter& p, const QRectF& box, const ZtTokens& t, bool hovered) {
    if (hovered) {
        QColor h = t.colors.ink;
        h.setAlphaF(0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawEllipse(box);
    }
    paintGlyph(p, Glyph::chatBubbleOutline, box.adjusted(10, 10, -10, -10), t.colors.inkMuted);
}

// The 40 px square ends 12 px before the row's right edge and is centred vertically: a row of 400
// by 76 gives x 348 to 388 and y 18 to 58. Painting and hit testing both take it from here. Texts
// stop 60 px before the edge when the button is there, which leaves 8 px between them.
QRectF showInChatBox(int width, double height) {
    return QRectF(width - 52, (height - 40) / 2, 40, 40);
}

// `pictures` runs parallel to the row's items, one entry per item and null where there is nothing
// to load; paint() indexes both with the same number.
struct GridLayout : PaintedRowLayout {
    double cell = 0;
    std::vector<std::shared_ptr<InstantImagePaint>> pictures;
};

class GridKind final : public PaintedRowDelegate {
public:
    // Neither the clock nor the list is owned, and layout() uses both for the pictures it makes,
    // so they have to outlive the calls made to this delegate.
    GridKind(async::Clock& clock, PaintedList* list) : clock_(clock), list_(list) {}

    static double cellFor(int width, int columns) {
        // What is left after both paddings and the gaps between columns, shared evenly: 400 px
        // with 3 columns gives (400 - 4 - 4) / 3, about 130.7. The floor of 1 keeps a very narrow
        // list from getting empty or negative tiles. `columns` must not be 0.
        return std::max(1.0, (width - 2 * kPadding - (columns - 1) * kSpacing) / columns);
    }
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& c) const override {
        const auto& r = dataAs<MediaGridRow>(row);
        auto l = std::make_shared<GridLayout>();
        l->cell = cellFor(c.width, r.columns);
        // The gap below the tiles belongs to the row itself, so stacked rows are spaced without
        // help from the list. Only the first row adds the outer padding on top, and cellRect()
        // shifts its tiles down by the same amount.
        l->height = l->cell + kSpacing + (r.top ? kPadding : 0);
        for (const MediaHistoryItem& item : r.items) {
            const QString source = mediaTileSource(*item.attachment);
            if (source.isEmpty()) {
                // The null holds the item's place. Skipping it would shift the later pictures onto
                // the wrong tiles.
                l->pictures.push_back(nullptr);
                continue;
            }
            InstantImageOptions options;
            options.fit = ImageFit::cover;
            l->pictures.push_back(
                rowPicture(AppImages::attachment(source, 300), options, clock_, list_, row.key, true));
        }
        return l;
    }
    double estimatedHeight(const PaintedRow& row, int width) const override {
        // Leaves out the first row's extra 2 px, which layout() adds when it measures the row.
        return cellFor(width, dataAs<MediaGridRow>(row).columns) + kSpacing;
    }
    QRectF cellRect(const PaintedRow& row, const GridLayout& l, int column) const {
        const auto& r = dataAs<MediaGridRow>(row);
        return QRectF(kPadding + column * (l.cell + kSpacing), r.top ? kPadding : 0, l.cell, l.cell);
    }
    void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& base,
               const RowPaintContext& c) const override {
        const auto& r = dataAs<MediaGridRow>(row);
        const auto& l = static_cast<const GridLayout&>(base);
        const ZtTokens& t = *c.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        for (size_t i = 0; i < r.items.size(); ++i) {
            const QRectF cell = cellRect(row, l, int(i));
            // The tile's ground is painted before the picture, so a picture that has nothing to
            // draw yet, or fails, still leaves a visible square.
            p.fillRect(cell, t.colors.surfaceMuted.isValid() ? t.colors.surfaceMuted : t.colors.surface);
            const auto& picture = l.pictures[i];
            if (picture) {
                picture->paint(p, cell, c.nowMs);
                if (picture->failed()) {
                    paintGlyph(p, Glyph::brokenImage, QRectF(cell.center() - QPointF(14, 14), QSizeF(28, 28)),
                               t.colors.inkMuted);
                }
            } else {
                paintGlyph(p, Glyph::brokenImage, QRectF(cell.center() - QPointF(14, 14), QSizeF(28, 28)),
                           t.colors.inkMuted);
            }
            // The play mark goes on last and does not depend on the picture: a video without a
            // thumbnail shows it over the broken-image glyph. The disc has a radius of 20, so it
            // is 40 px across with a 28 px glyph inside.
            if (r.items[i].attachment->type == AttachmentType::video) {
                const QPointF mid = cell.center();
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 110));
                p.drawEllipse(mid, 20, 20);
                paintGlyph(p, Glyph::play, QRectF(mid - QPointF(14, 14), QSizeF(28, 28)), Qt::white);
            }
        }
    }
    int hitTest(const PaintedRow& row, const PaintedRowLayout& base, QPointF local) const override {
        const auto& r = dataAs<MediaGridRow>(row);
        const auto& l = static_cast<const GridLayout&>(base);
        for (size_t i = 0; i < r.items.size(); ++i) {
            if (cellRect(row, l, int(i)).contains(local)) {
                // Parts count from 1, so the first tile answers 1 and the reader subtracts 1 to
                // get its index. The gaps between tiles and the unused places of a short last row
                // answer -1.
                return int(i) + 1;
            }
        }
        return -1;
    }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& l,
                                            QPointF local) const override {
        return hitTest(row, l, local) > 0 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
    }

private:
    async::Clock& clock_;
    PaintedList* list_;
};

// The width is kept because hitTest() and bindEmbed() are handed the layout but not the width it
// was made for.
struct WideLayout : PaintedRowLayout {
    int width = 0;
};

// Link and file rows share the frame: a leading round icon (or the voice bubble), texts, the
// show-in-chat button at the end and a divider indented 72 px.
class ListRowKind : public PaintedRowDelegate {
public:
    virtual bool showsInChat(const PaintedRow& row) const = 0;
    // The row's height at `width` (0: not known yet, the one-line height).
    virtual double heightOf(const PaintedRow& row, double width) const = 0;

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& c) const override {
        auto l = std::make_shared<WideLayout>();
        l->height = heightOf(row, c.width);
        l->width = c.width;
        return l;
    }
    double estimatedHeight(const PaintedRow& row, int width) const override { return heightOf(row, width); }
    int hitTest(const PaintedRow& row, const PaintedRowLayout& base, QPointF local) const override {
        const auto& l = static_cast<const WideLayout&>(base);
        // Only the vertical range is tested; the row counts as hit across its whole width.
        if (local.y() < 0 || local.y() >= l.height) {
            return -1;
        }
        // The button lies inside the row, so it is tested first. With the order reversed, a tap on
        // it would open the item.
        if (showsInChat(row) && showInChatBox(l.width, l.height).contains(local)) {
            return kMediaPartShowInChat;
        }
        return kMediaPartRow;
    }
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& l, QPointF local) const override {
        return hitTest(row, l, local) == kMediaPartShowInChat ? tip_ : QString();
    }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow&, const PaintedRowLayout&,
                                            QPointF) const override {
        return Qt::PointingHandCursor;
    }
    void setTip(QString tip) { tip_ = std::move(tip); }

protected:
    void paintFrame(QPainter& p, const PaintedRowLayout& l, const RowPaintContext& c, bool showInChat) const {
        const ZtTokens& t = *c.tokens;
        if (showInChat) {
            paintShowInChat(p, showInChatBox(c.width, l.height), t, false);
        }
        // The divider takes the last pixel of the row's own height, and the row heights already
        // include it.
        p.fillRect(QRectF(72, l.height - 1, c.width - 72, 1), t.colors.line);
    }
    static void paintRound(QPainter& p, const QRectF& icon, Glyph glyph, const ZtTokens& t) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.primaryContainer);
        p.drawEllipse(icon);
        paintGlyph(p, glyph, icon.adjusted(9, 9, -9, -9), t.colors.onPrimaryContainer);
    }

private:
    QString tip_;
};

class LinkKind final : public ListRowKind {
public:
    static constexpr double kTitleLine = 20;

    bool showsInChat(const PaintedRow& row) const override { return dataAs<MediaLinkRow>(row).showInChat; }
    // The title takes up to two lines; the link and the byline one each.
    static QStringList titleLines(const MediaLinkRow& r, double width) {
        // heightOf() and paint() both get their lines here, with the same font and width. If they
        // differed, the height could allow for one title line while two are painted, and the
        // byline would run out of the row.
        return twoLines(titleFont(), r.title, textWidth(r, width));
    }
    double heightOf(const PaintedRow& row, double width) const override {
        const auto& r = dataAs<MediaLinkRow>(row);
        const qsizetype lines = width > 0 ? std::max<qsizetype>(1, titleLines(r, width).size()) : 1;
        // One title line needs 10 + 20 + 18 + 18 + 10 = 76: top margin, title, link, byline,
        // bottom margin. A second title line makes it 96. An empty title is counted as one line,
        // so the row never falls below 76.
        return 76 + (lines - 1) * kTitleLine;
    }
    void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& l,
               const RowPaintContext& c) const override {
        const auto& r = dataAs<MediaLinkRow>(row);
        const ZtTokens& t = *c.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        paintRound(p, QRectF(16, (l.height - 40) / 2, 40, 40), Glyph::link, t);
        const double left = 72;
        const double right = c.width - (r.showInChat ? 60 : 16);
        const QFont base = sized(QFont(), 14);
        p.setFont(titleFont());
        p.setPen(t.colors.ink);
        double y = 10;
        // `y` moves down with the title, so the link and the byline follow directly under its last
        // line: at 30 and 48 after one line, at 50 and 68 after two.
        for (const QString& line : titleLines(r, c.width)) {
            p.drawText(QRectF(left, y, right - left, kTitleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kTitleLine;
        }
        p.setFont(sized(base, 13));
        p.setPen(t.colors.primary);
        p.drawText(QRectF(left, y, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(p.font(), r.item.link.toString(), right - left));
        p.setPen(t.colors.inkMuted);
        p.drawText(QRectF(left, y + 18, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(p.font(), r.byline, right - left));
        paintFrame(p, l, c, r.showInChat);
    }

private:
    static QFont titleFont() { return sized(sized(QFont(), 14), 15, QFont::DemiBold); }
    static double textWidth(const MediaLinkRow& r, double width) {
        return width - (r.showInChat ? 60 : 16) - 72;
    }
};

// Goes by the end of the name alone, whatever its case: "Report.PDF" gets the document glyph, and
// a name with another ending or none gets the plain file outline.
Glyph fileGlyph(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(".pdf"_L1)) {
        return Glyph::description;
    }
    if (lower.endsWith(".zip"_L1) || lower.endsWith(".7z"_L1) || lower.endsWith(".rar"_L1)) {
        return Glyph::archive;
    }
    if (lower.endsWith(".txt"_L1) || lower.endsWith(".md"_L1)) {
        return Glyph::editNote;
    }
    return Glyph::fileOutline;
}

class FileKind final : public ListRowKind {
public:
    static constexpr double kVoiceTop = 8;

    bool showsInChat(const PaintedRow& row) const override { return dataAs<MediaFileRow>(row).showInChat; }
    static bool voice(const PaintedRow& row) {
        return dataAs<MediaFileRow>(row).item.attachment->type == AttachmentType::audio;
    }
    static constexpr double kDetailLine = 20;

    // The size and the byline, joined, on up to two lines.
    static QString detail(const MediaFileRow& r) {
        const QString size = mediaHistorySizeText(r.item.attachment->fileSize);
        // Without a size text the separator is dropped too, so the line never starts with a
        // dangling dot.
        return size.isEmpty() ? r.byline : size + u" · "_s + r.byline;
    }
    static QStringList detailLines(const MediaFileRow& r, double width) {
        return twoLines(sized(sized(QFont(), 14), 13), detail(r), width - (r.showInChat ? 60 : 16) - 72);
    }
    double heightOf(const PaintedRow& row, double width) const override {
        if (voice(row)) {
            // A voice row has a fixed height whatever its width: the top gap, the bubble, 4 px, an
            // 18 px byline and 10 px below. paint() and bindEmbed() place their parts by the same
            // numbers.
            return kVoiceTop + VoiceMessageBubble::kHeight + 4 + 18 + 10;
        }
        const auto& r = dataAs<MediaFileRow>(row);
        const qsizetype lines = width > 0 ? std::max<qsizetype>(1, detailLines(r, width).size()) : 1;
        // One detail line needs 36 + 20 + 16 = 72, and a second makes it 92. paint() starts the
        // details at 36 to match.
        return 72 + (lines - 1) * kDetailLine;
    }
    void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& l,
               const RowPaintContext& c) const override {
        const auto& r = dataAs<MediaFileRow>(row);
        const ZtTokens& t = *c.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        const QFont base = sized(QFont(), 14);
        const double right = c.width - (r.showInChat ? 60 : 16);
        // Only the byline and the frame are painted for a voice message. The bubble above them is
        // a real widget, placed by bindEmbed(), and the byline starts at the bubble's left edge,
        // 16 px in, not at the text indent of 72.
        if (voice(row)) {
            p.setFont(sized(base, 13));
            p.setPen(t.colors.inkMuted);
            const double top = kVoiceTop + VoiceMessageBubble::kHeight + 4;
            p.drawText(QRectF(16, top, right - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(p.font(), r.byline, right - 16));
            paintFrame(p, l, c, r.showInChat);
            return;
        }
        const Attachment& a = *r.item.attachment;
        paintRound(p, QRectF(16, (l.height - 40) / 2, 40, 40), fileGlyph(a.fileName), t);
        const double left = 72;
        p.setFont(sized(base, 15, QFont::DemiBold));
        p.setPen(t.colors.ink);
        p.drawText(QRectF(left, 12, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(p.font(), a.fileName, right - left));
        p.setFont(sized(base, 13));
        p.setPen(t.colors.inkMuted);
        double y = 36;
        for (const QString& line : detailLines(r, c.width)) {
            p.drawText(QRectF(left, y, right - left, kDetailLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kDetailLine;
        }
        paintFrame(p, l, c, r.showInChat);
    }
    int embedKind(const PaintedRow& row) const override { return voice(row) ? 1 : 0; }
    QWidget* createEmbed(int, QWidget* parent) const override { return new VoiceMessageBubble(parent); }
    QRectF bindEmbed(QWidget* embed, const PaintedRow& row, const PaintedRowLayout& base,
                     double) const override {
        const auto& r = dataAs<MediaFileRow>(row);
        // The embed arrives as a plain QWidget, hence the cast. The clip's id joins the message
        // and the attachment, so two attachments of one message stay apart; open() in the screen
        // builds a video's id in the same form.
        auto* bubble = qobject_cast<VoiceMessageBubble*>(embed);
        if (bubble) {
            bubble->setClip(*r.item.attachment,
                            u"media-history/"_s + r.item.message.messageId + u'/' + r.item.attachment->id,
                            false);
        }
        return QRectF(16, kVoiceTop, voiceWidth(static_cast<const WideLayout&>(base).width, r.showInChat),
                      VoiceMessageBubble::kHeight);
    }
    // The bubble's width on a row: at most its own, and short of the show-in-chat button.
    static double voiceWidth(double rowWidth, bool showInChat) {
        // A 400 px row with the button leaves 400 - 16 - 60 = 324, which is then held between 120
        // and the bubble's own maximum. std::clamp needs that maximum to be at least
        // kVoiceMinWidth.
        const double room = rowWidth - 16 - (showInChat ? 60 : 16);
        return std::clamp(room, kVoiceMinWidth, double(VoiceMessageBubble::kMaxWidth));
    }
    static constexpr double kVoiceMinWidth = 120;
};

class FooterKind final : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        const auto& r = dataAs<MediaFooterRow>(row);
        // With nothing to say, the footer shrinks to 8 px of space under the last row, yet it
        // remains a row of the list.
        l->height = r.loading || r.failed ? 56 : 8;
        return l;
    }
    void paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& l,
               const RowPaintContext& c) const override {
        const auto& r = dataAs<MediaFooterRow>(row);
        const ZtTokens& t = *c.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF mid(c.width / 2.0, l.height / 2);
        if (r.loading) {
            // One turn a second, taken from the clock and not from a stored angle: at 250 ms into
            // the second it is 90 degrees. drawArc() counts in sixteenths of a degree and
            // counter-clockwise, so the minus sign makes it turn clockwise. The arc covers 270
            // degrees and leaves a quarter open.
            const double turn = double(c.nowMs % 1000) / 1000.0 * 360.0;
            p.setPen(QPen(t.colors.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(mid - QPointF(10, 10), QSizeF(20, 20)), int(-turn * 16), 270 * 16);
        } else if (r.failed) {
            p.setFont(sized(QFont(), 14, QFont::DemiBold));
            p.setPen(t.colors.primary);
            p.drawText(QRectF(0, 0, c.width, l.height), Qt::AlignCenter, r.retry);
        }
    }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const override {
        return dataAs<MediaFooterRow>(row).loading;
    }
    int hitTest(const PaintedRow& row, const PaintedRowLayout& l, QPointF local) const override {
        // Only a failed footer can be hit, so the spinner and the empty strip do not react to
        // clicks.
        return dataAs<MediaFooterRow>(row).failed && local.y() >= 0 && local.y() < l.height ? kMediaPartRow
                                                                                            : -1;
    }
    bool selectable(const PaintedRow& row) const override { return dataAs<MediaFooterRow>(row).failed; }
};

}  // namespace

QString mediaTileSource(const Attachment& a) {
    switch (a.type) {
        case AttachmentType::video:
            // A video never falls back to its own address, which is no picture. The empty string
            // makes GridKind store a null picture and paint the broken-image glyph.
            return a.thumbnailUrl.value_or(QString());
        case AttachmentType::gif:
            if (a.previewUrl && !a.previewUrl->isEmpty()) {
                return *a.previewUrl;
            }
            if (a.thumbnailUrl && !a.thumbnailUrl->isEmpty()) {
                return *a.thumbnailUrl;
            }
            return a.url;
        default:
            return a.url;
    }
}

std::shared_ptr<PaintedRowDelegate> makeMediaGridKind(async::Clock& clock, PaintedList* list) {
    return std::make_shared<GridKind>(clock, list);
}

std::shared_ptr<PaintedRowDelegate> makeMediaLinkKind(const QString& showInChatTip) {
    auto kind = std::make_shared<LinkKind>();
    // The tip is set while the concrete type is still at hand; the caller only gets the base
    // pointer.
    kind->setTip(showInChatTip);
    return kind;
}

std::shared_ptr<PaintedRowDelegate> makeMediaFileKind(const QString& showInChatTip) {
    auto kind = std::make_shared<FileKind>();
    kind->setTip(showInChatTip);
    return kind;
}

std::shared_ptr<PaintedRowDelegate> makeMediaFooterKind() {
    return std::make_shared<FooterKind>();
}

}  // namespace zt
