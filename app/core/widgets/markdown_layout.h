#pragma once
// Markdown text (summaries, assistant answers) laid out for painting, without a widget: parsed once into
// blocks of styled text, each block's lines cached per width.
//
//     MarkdownLayout md(summaryText);
//     md.setStyle(style);                           // fonts, colours, line heights
//     const double h = md.layout(width);            // lines are broken again only for a new width or style
//     md.paint(painter, rowBox.topLeft());          // const: paints the last layout
//     if (auto url = md.linkAt(click - rowBox.topLeft())) openLink(*url);
//
// Understood: paragraphs, headings, bullet and numbered lists (nested), block quotes, fenced and indented
// code, rules, hard breaks, emphasis, strong, strike-through, inline code and links (written and bare web
// addresses). Raw HTML is not interpreted: it shows as the text it is. Message text never goes through
// here; its own rules (links, actions, emoji) draw it.
//
// Positions are offsets into plainText() (the blocks' texts joined by line breaks), so a row can select a
// range, paint it selected and copy it. UI thread only (QTextLayout).

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace zt {

struct MarkdownStyle {
    QFont body;
    double bodyLineHeight = 1.5;  // a multiple of the font's pixel size
    QFont heading;                // level two; level one is a fifth larger, deeper levels bold body type
    double headingLineHeight = 1.8;
    QFont bullet;  // list marks
    QFont code;
    QColor ink;
    QColor link;
    QColor muted;  // quote bars, code backgrounds and rules (blended faintly)
    double blockSpacing = 8;
    double indent = 20;  // per list level and quote

    bool operator==(const MarkdownStyle&) const = default;
};

struct MarkdownSelection {
    int from = 0;
    int to = 0;
    QColor background;
};

class MarkdownLayout {
public:
    enum class BlockKind { paragraph, heading, listItem, code, quote, rule };

    struct Link {
        int start = 0;  // within the block's text
        int length = 0;
        QString url;
    };

    struct Block {
        BlockKind kind = BlockKind::paragraph;
        int level = 0;  // heading level; list depth (1 for a top-level item)
        int quoteDepth = 0;
        QString marker;  // "•" or "3." on the first block of a list item
        QString text;
        QList<QTextLayout::FormatRange> spans;  // bold, italic, strike, code, links
        QList<Link> links;
    };

    explicit MarkdownLayout(const QString& markdown = QString());
    ~MarkdownLayout();
    MarkdownLayout(MarkdownLayout&&) noexcept;
    MarkdownLayout& operator=(MarkdownLayout&&) noexcept;

    void setMarkdown(const QString& markdown);
    const QString& markdown() const { return markdown_; }
    void setStyle(const MarkdownStyle& style);
    const MarkdownStyle& style() const { return style_; }

    const std::vector<Block>& blocks() const { return blocks_; }
    QString plainText() const;
    QString textBetween(int from, int to) const;

    // Lays the blocks out at `width` (a no-op for the width and style of the last layout) and gives the
    // height. paint, linkAt and positionAt use the last layout.
    double layout(double width);
    double width() const { return width_; }
    double height() const { return height_; }
    // Line breaking runs so far (tests: a repeated width must not run it again).
    int layoutPasses() const { return passes_; }

    void paint(QPainter& painter, const QPointF& topLeft,
               const std::optional<MarkdownSelection>& selection = std::nullopt) const;
    // The link under `point` (relative to the layout's top-left), if any.
    std::optional<QString> linkAt(const QPointF& point) const;
    // The text position nearest to `point`.
    int positionAt(const QPointF& point) const;
    // Where the text ends in the last layout: the end of its last line, as a box of no width and that
    // line's height (relative to the layout's top-left); none before a layout or without text. A
    // streaming text puts its cursor here.
    std::optional<QRectF> endOfText() const;

private:
    struct Laid;

    void parse();
    void buildLayouts();
    QFont fontOf(const Block& block) const;
    double lineHeightOf(const Block& block) const;
    double leftOf(const Block& block) const;

    QString markdown_;
    MarkdownStyle style_;
    std::vector<Block> blocks_;
    std::vector<std::unique_ptr<Laid>> laid_;
    bool layoutsBuilt_ = false;
    double width_ = -1;
    double height_ = 0;
    int passes_ = 0;
};

}  // namespace zt
