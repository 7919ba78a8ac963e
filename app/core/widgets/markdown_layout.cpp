/*
 * Turns Markdown into a flat list of text blocks with md4c, then lays them out, paints them and
 * answers hit tests with QTextLayout, without a widget. The order is text and style first, then
 * `layout(width)`, then painting and queries. A changed text or style invalidates the layouts, and
 * until the next `layout` painting draws nothing and point queries give an empty answer or 0.
 * Selection, `positionAt` and `textBetween` all count in `plainText()`, so the block offsets must
 * match the way that text is joined.
 */
#include "core/widgets/markdown_layout.h"

#include <md4c.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>

namespace zt {

namespace {

// Breaks a line inside a single QTextLayout. It is one UTF-16 unit, like the line feed that
// replaces it in `plainText()`, so the swap moves no offset.
const QChar kLineSeparator(0x2028);

// md4c hands over entities as written. A name that is not in the table comes back unchanged, with
// its `&` and `;`.
QString decodeEntity(const QString& entity) {
    static const QHash<QString, QString> named = {
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&nbsp;"), QString(QChar(0xA0))},
        {QStringLiteral("&copy;"), QString(QChar(0xA9))},
        {QStringLiteral("&mdash;"), QString(QChar(0x2014))},
        {QStringLiteral("&ndash;"), QString(QChar(0x2013))},
        {QStringLiteral("&hellip;"), QString(QChar(0x2026))},
    };
    if (const auto it = named.constFind(entity); it != named.cend()) {
        return *it;
    }
    if (entity.startsWith(QLatin1String("&#")) && entity.endsWith(QLatin1Char(';'))) {
        // Cuts the digits out of both forms: `&#65;` has 5 characters, so 2 are taken from index
        // 2; `&#x41;` has 6, so 2 are taken from index 3. Both give `A`.
        const bool hex =
            entity.size() > 3 && (entity[2] == QLatin1Char('x') || entity[2] == QLatin1Char('X'));
        bool ok = false;
        const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates and values above 0x10FFFF are no characters and become the replacement
        // character. A valid code above 0xFFFF adds two UTF-16 units to the text.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return QString(QChar(0xFFFD));
    }
    return entity;
}

// Collects md4c's callbacks into blocks.
struct Collector {
    using Block = MarkdownLayout::Block;
    using Kind = MarkdownLayout::BlockKind;

    // One nesting level of lists; `next` is the number the next item of an ordered list gets.
    struct List {
        bool ordered = false;
        unsigned next = 1;
    };
    // A span whose end has not come yet. `start` is an index into the text of the block being
    // filled.
    struct OpenSpan {
        MD_SPANTYPE type;
        int start;
        QString url;
    };

    explicit Collector(std::vector<Block>& blocks) : out(blocks) {}

    std::vector<Block>& out;
    std::vector<List> lists;
    std::vector<OpenSpan> spans;
    int quoteDepth = 0;
    bool open = false;  // out.back() takes text
    bool inCodeBlock = false;
    std::optional<QString> itemMarker;  // the marker for the first block of the current list item

    // Ends the current block; calling it with none open is harmless. md4c ends each line of a code
    // block with a line feed, so without the trimming a code block would show an empty last line.
    // The trimming needs `inCodeBlock` to be still set, which is why `leaveBlock` clears it only
    // after this call.
    void close() {
        if (open && inCodeBlock) {
            QString& text = out.back().text;
            while (text.endsWith(kLineSeparator)) {
                text.chop(1);
            }
        }
        open = false;
        spans.clear();
    }

    // Starts a block, deriving its final kind from the containers around it: a paragraph inside a
    // list becomes a list item, one inside a quote alone becomes a quote.
    void begin(Kind kind, int level = 0) {
        close();
        Block block;
        block.kind = kind;
        block.level = level;
        block.quoteDepth = quoteDepth;
        if (!lists.empty() && kind != Kind::heading) {
            if (kind == Kind::paragraph) {
                block.kind = Kind::listItem;
            }
            // Within lists the level is the nesting depth, 2 for an item of a list inside a list.
            // A heading is left out of this branch because its level means its rank.
            block.level = static_cast<int>(lists.size());
            // Only the first block of an item takes the marker; a second paragraph of the same
            // item is indented alike but has none.
            if (itemMarker) {
                block.marker = *itemMarker;
                itemMarker.reset();
            }
        } else if (kind == Kind::paragraph && quoteDepth > 0) {
            block.kind = Kind::quote;
        }
        out.push_back(block);
        // A rule takes no text, so text that came after it would start a new paragraph.
        open = kind != Kind::rule;
    }

    // md4c reports no paragraph for the items of a tight list: their text comes straight after the
    // item. The block is therefore started here, when the first text or span arrives.
    Block& current() {
        if (!open) {
            begin(Kind::paragraph);
        }
        return out.back();
    }

    void enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
            case MD_BLOCK_QUOTE:
                // Each container closes the block before it, so text that follows a nested list or
                // quote starts a block of its own instead of joining the earlier one.
                close();
                ++quoteDepth;
                break;
            case MD_BLOCK_UL:
                close();
                lists.push_back(List{false, 1});
                break;
            case MD_BLOCK_OL:
                close();
                lists.push_back(List{true, static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start});
                break;
            case MD_BLOCK_LI:
                close();
                if (!lists.empty()) {
                    List& list = lists.back();
                    // A list that starts at 3 gives its items `3.`, `4.` and so on. The marker
                    // waits here until `begin` makes the item's first block.
                    itemMarker =
                        list.ordered ? QString::number(list.next++) + QLatin1Char('.') : QStringLiteral("•");
                }
                break;
            case MD_BLOCK_HR:
                begin(Kind::rule);
                break;
            case MD_BLOCK_H:
                begin(Kind::heading, static_cast<int>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level));
                break;
            case MD_BLOCK_CODE:
                begin(Kind::code);
                // Set only after `begin`, which closes the previous block; set earlier, it would
                // make `close` trim that block as if it were code.
                inCodeBlock = true;
                break;
            case MD_BLOCK_P:
            case MD_BLOCK_HTML:
                begin(Kind::paragraph);
                break;
            default:
                break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type) {
        switch (type) {
            case MD_BLOCK_QUOTE:
                close();
                --quoteDepth;
                break;
            case MD_BLOCK_UL:
            case MD_BLOCK_OL:
                close();
                if (!lists.empty()) {
                    lists.pop_back();
                }
                break;
            case MD_BLOCK_LI:
                close();
                // An item without text never used its marker; kept, it would land on the next
                // block of an enclosing item.
                itemMarker.reset();
                break;
            case MD_BLOCK_CODE:
                close();
                inCodeBlock = false;
                break;
            case MD_BLOCK_H:
            case MD_BLOCK_P:
            case MD_BLOCK_HTML:
                close();
                break;
            default:
                break;
        }
    }

    void enterSpan(MD_SPANTYPE type, void* detail) {
        Block& block = current();
        // Only the start is known yet: the length of the text so far. `current()` has to come
        // first, since it may open the block that is measured here.
        OpenSpan span{type, static_cast<int>(block.text.size()), QString()};
        if (type == MD_SPAN_A) {
            const MD_ATTRIBUTE& href = static_cast<const MD_SPAN_A_DETAIL*>(detail)->href;
            // md4c's strings are not zero-terminated, so the size must be passed along.
            span.url = QString::fromUtf8(href.text, static_cast<qsizetype>(href.size));
        }
        spans.push_back(span);
    }

    // Turns the innermost open span into a format range. In `a **bc**` the bold span starts at 2
    // and the text has 4 characters when it ends, which gives the range 2 with length 2. A span
    // without text leaves no range and no link.
    void leaveSpan(MD_SPANTYPE type) {
        if (spans.empty() || !open) {
            return;
        }
        const OpenSpan span = spans.back();
        spans.pop_back();
        if (span.type != type) {
            return;
        }
        Block& block = out.back();
        const int length = static_cast<int>(block.text.size()) - span.start;
        if (length <= 0) {
            return;
        }
        QTextCharFormat format;
        switch (type) {
            case MD_SPAN_EM:
                format.setFontItalic(true);
                break;
            case MD_SPAN_STRONG:
                format.setFontWeight(QFont::Bold);
                break;
            case MD_SPAN_DEL:
                format.setFontStrikeOut(true);
                break;
            case MD_SPAN_CODE:
                format.setFontFixedPitch(true);
                format.setFontFamilies({QStringLiteral("monospace")});
                break;
            case MD_SPAN_A:
                format.setFontUnderline(true);
                format.setProperty(QTextFormat::UserProperty, true);  // coloured with the style's link colour
                // Kept apart from the format, since `linkAt` needs the target and the range but no
                // style.
                block.links.append(MarkdownLayout::Link{span.start, length, span.url});
                break;
            // An image ends up here: its alternative text stays in the block as ordinary text.
            default:
                return;
        }
        block.spans.append(QTextLayout::FormatRange{span.start, length, format});
    }

    void text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size) {
        Block& block = current();
        // Converted before it is appended, so that span and link positions count UTF-16 units, as
        // QTextLayout does, and not UTF-8 bytes.
        const QString piece = QString::fromUtf8(data, static_cast<qsizetype>(size));
        switch (type) {
            case MD_TEXT_NULLCHAR:
                block.text += QChar(0xFFFD);
                break;
            case MD_TEXT_BR:
                block.text += kLineSeparator;
                break;
            case MD_TEXT_SOFTBR:
                // A line break in the source that is not a hard one only separates words, so the
                // paragraph can wrap at the width it is given.
                block.text += QLatin1Char(' ');
                break;
            case MD_TEXT_ENTITY:
                block.text += decodeEntity(piece);
                break;
            case MD_TEXT_CODE:
                block.text += inCodeBlock ? QString(piece).replace(QLatin1Char('\n'), kLineSeparator) : piece;
                break;
            default:
                block.text += piece;
                break;
        }
    }
};

// md4c is a C library and takes plain functions. `self` is the collector given to `md_parse`, and
// returning 0 tells the parser to go on; another value would stop it.
int onEnterBlock(MD_BLOCKTYPE type, void* detail, void* self) {
    static_cast<Collector*>(self)->enterBlock(type, detail);
    return 0;
}
int onLeaveBlock(MD_BLOCKTYPE type, void*, void* self) {
    static_cast<Collector*>(self)->leaveBlock(type);
    return 0;
}
int onEnterSpan(MD_SPANTYPE type, void* detail, void* self) {
    static_cast<Collector*>(self)->enterSpan(type, detail);
    return 0;
}
int onLeaveSpan(MD_SPANTYPE type, void*, void* self) {
    static_cast<Collector*>(self)->leaveSpan(type);
    return 0;
}
int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    static_cast<Collector*>(self)->text(type, text, size);
    return 0;
}

// The size in pixels. A font set in points reports no pixel size, so points are converted at 96
// per inch: 12 points give 16 pixels. With neither, the font's height serves.
double fontSizeOf(const QFont& font) {
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() > 0 ? font.pointSizeF() * 4.0 / 3.0 : QFontMetricsF(font).height();
}

// A style's font made from a family name alone (a code font, say) does not take the application font's
// matching strategy, and it is laid out here with no widget or painter to complete it: the
// application's strategy is added to its own, as for fonts drawn elsewhere. On Windows that keeps
// to outline faces, since the toolkit's GDI engine cannot take a bitmap-only face that the fallback
// for a missing character may reach.
QFont withTheApplicationsStrategy(QFont font) {
    const auto strategy = QFont::StyleStrategy(font.styleStrategy() | QGuiApplication::font().styleStrategy());
    if (strategy != font.styleStrategy()) {
        font.setStyleStrategy(strategy);
    }
    return font;
}

}  // namespace

// The layout of one block, at the same index in `laid_` as the block in `blocks_`. `top` and
// `left` are relative to the top left of the whole text, and `marker` is null for a block without
// one.
struct MarkdownLayout::Laid {
    QTextLayout text;
    std::unique_ptr<QTextLayout> marker;
    double top = 0;
    double height = 0;
    double left = 0;
    double lineHeight = 0;
    int offset = 0;  // of the block's text in plainText()
};

MarkdownLayout::MarkdownLayout(const QString& markdown) : markdown_(markdown) {
    parse();
}

// Defaulted here because `Laid` is complete only in this file, and destroying or moving the owned
// layouts needs the complete type.
MarkdownLayout::~MarkdownLayout() = default;
MarkdownLayout::MarkdownLayout(MarkdownLayout&&) noexcept = default;
MarkdownLayout& MarkdownLayout::operator=(MarkdownLayout&&) noexcept = default;

void MarkdownLayout::setMarkdown(const QString& markdown) {
    if (markdown == markdown_) {
        return;
    }
    markdown_ = markdown;
    parse();
}

void MarkdownLayout::setStyle(const MarkdownStyle& style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    // The parsed blocks hold nothing of the style, not even the link colour, so a new style needs
    // new layouts but no new parse.
    layoutsBuilt_ = false;
    width_ = -1;
}

void MarkdownLayout::parse() {
    blocks_.clear();
    Collector collector(blocks_);
    // md4c passes pointers into this buffer to the callbacks, so it has to live until `md_parse`
    // returns.
    const QByteArray utf8 = markdown_.toUtf8();
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Without HTML, tags stay in the text as typed characters. The two autolink flags also make
    // links of bare web addresses that have no angle brackets around them.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEURLAUTOLINKS |
                   MD_FLAG_PERMISSIVEWWWAUTOLINKS;
    parser.enter_block = onEnterBlock;
    parser.leave_block = onLeaveBlock;
    parser.enter_span = onEnterSpan;
    parser.leave_span = onLeaveSpan;
    parser.text = onText;
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &collector);
    collector.close();
    // `laid_` still belongs to the old blocks at this point. Clearing this flag keeps painting and
    // hit tests from pairing the two by index until `layout` has rebuilt it.
    layoutsBuilt_ = false;
    width_ = -1;
    height_ = 0;
}

// A rule has no text but still adds an empty part and thus a line feed, just as it takes up one
// position in `buildLayouts`.
QString MarkdownLayout::plainText() const {
    QStringList parts;
    for (const Block& block : blocks_) {
        parts << QString(block.text).replace(kLineSeparator, QLatin1Char('\n'));
    }
    return parts.join(QLatin1Char('\n'));
}

QString MarkdownLayout::textBetween(int from, int to) const {
    const QString all = plainText();
    // The ends may come in either order and may lie outside the text: 5 and 2 give the same piece
    // as 2 and 5, and an end beyond the text is moved to its last position.
    const int a = std::clamp(std::min(from, to), 0, static_cast<int>(all.size()));
    const int b = std::clamp(std::max(from, to), 0, static_cast<int>(all.size()));
    return all.mid(a, b - a);
}

// Level 1 takes the heading font in bold at 1.2 times its size, level 2 the heading font as it is,
// and deeper levels the body font in bold. A heading font of 20 pixels gives 24 at level 1.
QFont MarkdownLayout::fontOf(const Block& block) const {
    const QFont styled = [&] {
        switch (block.kind) {
            case BlockKind::heading: {
                if (block.level == 2) {
                    return style_.heading;
                }
                QFont font = block.level == 1 ? style_.heading : style_.body;
                font.setBold(true);
                if (block.level == 1) {
                    // A font has its size either in pixels or in points, and the unused one is not
                    // positive, so the one that is set gets scaled.
                    if (font.pixelSize() > 0) {
                        font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * 1.2)));
                    } else if (font.pointSizeF() > 0) {
                        font.setPointSizeF(font.pointSizeF() * 1.2);
                    }
                }
                return font;
            }
            case BlockKind::code:
                return style_.code;
            default:
                return style_.body;
        }
    }();
    return withTheApplicationsStrategy(styled);
}

double MarkdownLayout::lineHeightOf(const Block& block) const {
    const QFont font = fontOf(block);
    const double factor = block.kind == BlockKind::heading ? style_.headingLineHeight
                          : block.kind == BlockKind::code  ? 1.3
                                                           : style_.bodyLineHeight;
    // The factor applies to the font size: 16 pixels with a factor of 1.5 give 24. The font's own
    // height is the lower limit, so a small factor cannot make lines overlap.
    return std::max(QFontMetricsF(font).height(), factor * fontSizeOf(font));
}

double MarkdownLayout::leftOf(const Block& block) const {
    // Quotes and list levels indent alike. A list item at level 2 inside one quote stands 3
    // indents in; with an indent of 20 that is 60. The 8 added for code is the padding between its
    // box and its text.
    const int levels = block.quoteDepth + (block.kind == BlockKind::listItem ? block.level : 0);
    return levels * style_.indent + (block.kind == BlockKind::code ? 8 : 0);
}

// Does the work that does not depend on the width: text, fonts, colours and offsets. A mere resize
// reuses all of it and only breaks the lines anew.
void MarkdownLayout::buildLayouts() {
    laid_.clear();
    int offset = 0;
    for (const Block& block : blocks_) {
        auto laid = std::make_unique<Laid>();
        laid->text.setText(block.text);
        laid->text.setFont(fontOf(block));
        // A copy, so that the link colour of the current style goes into the layout while the
        // block's own ranges stay free of style.
        QList<QTextLayout::FormatRange> spans = block.spans;
        for (QTextLayout::FormatRange& span : spans) {
            if (span.format.property(QTextFormat::UserProperty).toBool()) {
                span.format.setForeground(style_.link);
            }
        }
        laid->text.setFormats(spans);
        QTextOption option;
        // Code often has long runs without a space, which would stick out of the box if lines
        // could break only between words.
        option.setWrapMode(block.kind == BlockKind::code ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                         : QTextOption::WordWrap);
        laid->text.setTextOption(option);
        if (!block.marker.isEmpty()) {
            laid->marker = std::make_unique<QTextLayout>(block.marker, withTheApplicationsStrategy(style_.bullet));
        }
        laid->offset = offset;
        // The 1 stands for the line feed that `plainText()` puts between blocks. Texts `ab` and
        // `cde` get the offsets 0 and 3, matching `ab\ncde`.
        offset += static_cast<int>(block.text.size()) + 1;
        laid_.push_back(std::move(laid));
    }
    layoutsBuilt_ = true;
}

// Breaks the lines for a width and returns the total height. The same width again returns the
// stored height at once; -1 in `width_` marks that there is no valid result.
double MarkdownLayout::layout(double width) {
    if (!layoutsBuilt_) {
        buildLayouts();
        width_ = -1;
    }
    if (width == width_) {
        return height_;
    }
    ++passes_;
    width_ = width;
    double y = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& block = blocks_[i];
        Laid& laid = *laid_[i];
        if (i > 0) {
            const bool itemAfterItem =
                block.kind == BlockKind::listItem && blocks_[i - 1].kind == BlockKind::listItem;
            // Items that follow one another stand at half the usual distance, so that a list reads
            // as one group.
            y += itemAfterItem ? style_.blockSpacing / 2 : style_.blockSpacing;
        }
        laid.top = y;
        laid.left = leftOf(block);
        laid.lineHeight = lineHeightOf(block);
        if (block.kind == BlockKind::rule) {
            laid.height = 1;
            y += laid.height;
            continue;
        }
        // Code keeps 8 free on each side: the left through `leftOf`, the right through
        // `lineWidth`, the top and bottom through `lineY` and the height. At a width of 300
        // without indent, 300 - 8 - 8 = 284 is left for the text.
        const double pad = block.kind == BlockKind::code ? 8 : 0;
        // Deep nesting in a narrow space could make the rest zero or negative; lines still get a
        // width of 1.
        const double lineWidth = std::max(1.0, width - laid.left - pad);
        laid.text.beginLayout();
        double lineY = pad;
        for (QTextLine line = laid.text.createLine(); line.isValid(); line = laid.text.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, lineY + (laid.lineHeight - line.height()) / 2));
            lineY += laid.lineHeight;
        }
        laid.text.endLayout();
        laid.text.setPosition(QPointF(laid.left, laid.top));
        if (laid.marker) {
            laid.marker->beginLayout();
            QTextLine line = laid.marker->createLine();
            line.setLineWidth(style_.indent);
            line.setPosition(QPointF(0, (laid.lineHeight - line.height()) / 2));
            laid.marker->endLayout();
            // The marker stands in the indent directly left of the text, on the first line's slot.
            laid.marker->setPosition(QPointF(laid.left - style_.indent, laid.top));
        }
        laid.height = std::max(lineY + pad, laid.lineHeight);
        y += laid.height;
    }
    height_ = y;
    return height_;
}

void MarkdownLayout::paint(QPainter& painter, const QPointF& topLeft,
                           const std::optional<MarkdownSelection>& selection) const {
    // Without a finished layout the positions would be missing or those of an earlier text.
    if (!layoutsBuilt_ || width_ < 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = style_.muted;
    faint.setAlphaF(faint.alphaF() * 0.15f);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& block = blocks_[i];
        const Laid& laid = *laid_[i];
        const QPointF origin = topLeft + QPointF(0, laid.top);
        // One bar for each quote level, in that level's indent. With an indent of 20 and a depth
        // of 2 they stand at 4 and 24.
        for (int d = 0; d < block.quoteDepth; ++d) {
            painter.fillRect(QRectF(topLeft.x() + d * style_.indent + 4, origin.y(), 3, laid.height),
                             style_.muted);
        }
        if (block.kind == BlockKind::rule) {
            painter.fillRect(QRectF(topLeft.x() + laid.left, origin.y(), width_ - laid.left, 1),
                             style_.muted);
            continue;
        }
        if (block.kind == BlockKind::code) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faint);
            // `laid.left` already holds the padding, so the box starts 8 before it.
            painter.drawRoundedRect(
                QRectF(topLeft.x() + laid.left - 8, origin.y(), width_ - laid.left + 8, laid.height), 6, 6);
        }
        QList<QTextLayout::FormatRange> selected;
        if (selection) {
            // Maps the selection from `plainText()` positions to this block and cuts it to the
            // block's text. For a block with offset 3 and 3 characters, a selection from 1 to 5
            // becomes 0 to 2, its first two characters. A block outside the selection gets no
            // range.
            const int from = std::max(std::min(selection->from, selection->to) - laid.offset, 0);
            const int to = std::min(std::max(selection->from, selection->to) - laid.offset,
                                    static_cast<int>(block.text.size()));
            if (to > from) {
                QTextCharFormat format;
                format.setBackground(selection->background);
                selected.append(QTextLayout::FormatRange{from, to - from, format});
            }
        }
        // Has to be set for each block, because the code branch above takes the pen away. Text
        // without a colour of its own is drawn with it.
        painter.setPen(style_.ink);
        // The layout adds its own position, set in `layout`, so it is given `topLeft`; `origin`
        // would count the block's top twice.
        laid.text.draw(&painter, topLeft, selected);
        if (laid.marker) {
            laid.marker->draw(&painter, topLeft);
        }
    }
    painter.restore();
}

std::optional<QString> MarkdownLayout::linkAt(const QPointF& point) const {
    if (!layoutsBuilt_ || width_ < 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Laid& laid = *laid_[i];
        if (point.y() < laid.top || point.y() >= laid.top + laid.height || blocks_[i].links.isEmpty()) {
            continue;
        }
        const QPointF local = point - laid.text.position();
        for (int l = 0; l < laid.text.lineCount(); ++l) {
            const QTextLine line = laid.text.lineAt(l);
            // Back from the centred line to the top of its slot, so that the space between two
            // lines of a link also belongs to the link.
            const double lineTop = line.y() - (laid.lineHeight - line.height()) / 2;
            // The natural width ends with the text, so a point right of a short line hits no link.
            if (local.y() < lineTop || local.y() >= lineTop + laid.lineHeight || local.x() < 0 ||
                local.x() > line.naturalTextWidth()) {
                continue;
            }
            // Gives the character under the point. The default, the nearest gap between
            // characters, would count the right half of the last letter as already past the link.
            const int cursor = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const Link& link : blocks_[i].links) {
                if (cursor >= link.start && cursor < link.start + link.length) {
                    return link.url;
                }
            }
        }
    }
    return std::nullopt;
}

// Gives a position for any point: above the text it falls into the first block, between two blocks
// into the lower one, and below everything into the last.
int MarkdownLayout::positionAt(const QPointF& point) const {
    if (!layoutsBuilt_ || width_ < 0 || blocks_.empty()) {
        return 0;
    }
    std::size_t index = blocks_.size() - 1;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (point.y() < laid_[i]->top + laid_[i]->height) {
            index = i;
            break;
        }
    }
    const Laid& laid = *laid_[index];
    // A rule has no lines, so only its offset can be given.
    if (laid.text.lineCount() == 0) {
        return laid.offset;
    }
    const QPointF local = point - laid.text.position();
    // The last line is the answer when the point lies below all lines, as in the bottom padding of
    // a code block.
    int l = laid.text.lineCount() - 1;
    for (int k = 0; k < laid.text.lineCount(); ++k) {
        const QTextLine line = laid.text.lineAt(k);
        if (local.y() < line.y() + line.height()) {
            l = k;
            break;
        }
    }
    // Here the nearest gap between characters is wanted, since a selection starts and ends between
    // them.
    return laid.offset + laid.text.lineAt(l).xToCursor(local.x());
}

// A box of zero width at the right end of the last line of text, in the same coordinates as the
// points given to `linkAt`. Rules at the end are passed over; without any line of text there is no
// result.
std::optional<QRectF> MarkdownLayout::endOfText() const {
    if (!layoutsBuilt_ || width_ < 0) {
        return std::nullopt;
    }
    // Compares before it decrements, so the unsigned index runs down to 0 and the loop ends there,
    // also with no blocks at all.
    for (std::size_t i = blocks_.size(); i-- > 0;) {
        if (blocks_[i].kind == BlockKind::rule) {
            continue;
        }
        const Laid& laid = *laid_[i];
        if (laid.text.lineCount() == 0) {
            continue;
        }
        const QTextLine line = laid.text.lineAt(laid.text.lineCount() - 1);
        const QRectF box = line.naturalTextRect().translated(laid.text.position());
        return QRectF(box.right(), box.top(), 0, box.height());
    }
    return std::nullopt;
}

}  // namespace zt
