#pragma once
// The two small views of the AI summaries: the blinking bar after a summary that is still arriving,
// and the summary text itself, laid out as Markdown.
//
//     auto* text = new SummaryMarkdownView(this);
//     text->setMarkdown(state.partialSummary);       // parsed again only when the text changed
//     auto* cursor = new StreamingCursor(tokens.colors.primary, clock, this);
//
// Summaries are the AI's text: raw HTML in them shows as the text it is, images are never fetched and
// links are never followed (a link is drawn as one, nothing more). The text can be selected with the
// mouse and copied (Ctrl+C or the context menu). UI thread only.

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/widgets/markdown_layout.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

// A bar 2 wide and 16 high, 2 px after the text before it, whose opacity rises from 0 to 1 over
// 500 ms and falls back over the next 500 ms (ease-in-out), without end while it is shown.
class StreamingCursor : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kHalfPeriodMs = 500;
    static constexpr int kGap = 2;
    static constexpr int kBarWidth = 2;
    static constexpr int kBarHeight = 16;

    StreamingCursor(QColor color, async::Clock& clock, QWidget* parent = nullptr);
    ~StreamingCursor() override;

    // The opacity `elapsedMs` after the cursor appeared.
    static double opacityAt(qint64 elapsedMs);
    double opacity() const;
    bool running() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> ticker_;
    qint64 startedMs_ = 0;
};

// A summary as Markdown: paragraphs in the body style with line height 1.5, level-two headings in the
// medium title style, bold, with line height 1.8, list bullets in the body style; as high as its text.
class SummaryMarkdownView : public QWidget {
    Q_OBJECT

public:
    explicit SummaryMarkdownView(QWidget* parent = nullptr);
    ~SummaryMarkdownView() override;

    void setMarkdown(const QString& markdown);
    const QString& markdown() const { return layout_.markdown(); }
    const MarkdownLayout& layout() const { return layout_; }
    // The plain text shown (what a full selection copies).
    QString shownText() const { return layout_.plainText(); }
    QString selectedText() const;
    void selectAll();
    // A view kept just after the end of the text (the streaming cursor), centred on the last line.
    void setTrailing(QWidget* trailing);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyle();
    void placeTrailing();
    void copySelection() const;

    mutable MarkdownLayout layout_;
    int anchor_ = -1;
    int caret_ = -1;
    QWidget* trailing_ = nullptr;
};

}  // namespace zt
