/*
 * Shows a long text cut to a few lines, with a button that opens all of it in a bottom sheet. A
 * resize runs measure, which asks cutTo for a preview, stores it in shown_ and cut_ and places the
 * button; paintEvent then draws what linesAt makes of those two. The size hints repeat the
 * computation without touching the stored state. Font, width and line limit have to agree between
 * measuring and painting, or the button would overlap the text or leave a gap.
 */
#include "features/world/presentation/world_chat_about.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kButtonHeight = 40;

// Line breaks become the layout's own separators (one character each, so offsets stay the text's).
QString forLayout(const QString& text) {
    // QTextLayout does not break at '\n' by itself; without the separators the paragraphs would
    // run into each other.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    return laid;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

// Lays the text out line by line and stops at the seventh, which proves that it does not fit. The
// result is the trimmed head with an ellipsis when the sixth line ends a paragraph, and otherwise
// the full text, which linesAt elides later. A value therefore means "cut", not "shorter than the
// text".
std::optional<QString> WorldChatAbout::cutTo(const QString& text, const QFont& font, double maxWidth) {
    QTextLayout layout(forLayout(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int sixthEnd = -1;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Zero or negative widths are raised to one pixel, so a widget without a size can still be
        // laid out.
        line.setLineWidth(std::max(1.0, maxWidth));
        ++lines;
        if (lines == kMaxLines) {
            // The offset where the sixth line ends: the line under its own left edge on its baseline.
            const int start = line.xToCursor(0);
            QTextLine holding = layout.lineForTextPosition(start);
            if (!holding.isValid()) {
                holding = line;
            }
            // This is an offset into the whole text: a line that starts at 200 and has 40
            // characters gives 240.
            sixthEnd = holding.textStart() + holding.textLength();
        } else if (lines > kMaxLines) {
            more = true;
            break;
        }
    }
    layout.endLayout();
    if (!more || sixthEnd < 0) {
        return std::nullopt;
    }
    const QString head = text.left(sixthEnd);
    int i = sixthEnd;
    // Blanks after the break are skipped, so a newline behind them still counts as the end of the
    // paragraph.
    while (i < text.size() && isBlank(text.at(i))) {
        ++i;
    }
    const bool endsParagraph = head.endsWith(u'\n') || (i < text.size() && text.at(i) == u'\n');
    if (!endsParagraph) {
        return text;
    }
    // Trailing white space goes, newlines included: a head ending in "Done. \n" ends in "Done."
    // before the ellipsis is added. The no-break space keeps the ellipsis from wrapping away from
    // the last word.
    int end = head.size();
    while (end > 0 && head.at(end - 1).isSpace()) {
        --end;
    }
    return head.left(end) + QChar(0x00A0) + QChar(0x2026);
}

// A maxLines of zero sets no limit. Newlines at the end of a line are dropped, and an empty
// paragraph stays as an empty string, so it still takes up a row when painted.
QStringList WorldChatAbout::linesAt(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList shown;
    const QString laid = forLayout(text);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max(1.0, width));
        // Cut from the original text, which works because the laid-out copy has the same offsets.
        QString part = text.mid(line.textStart(), line.textLength());
        while (part.endsWith(u'\n')) {
            part.chop(1);
        }
        // With six lines allowed, this applies once five are stored: a sixth line from 200 to 240
        // in a text of 300 characters has more behind it and is elided.
        if (maxLines > 0 && shown.size() == maxLines - 1 &&
            line.textStart() + line.textLength() < text.size()) {
            // More text follows the last line shown: it ends with the view's own ellipsis.
            QString rest = text.mid(line.textStart());
            // The elided line must be a single one, so newlines become spaces. That can pull the
            // next paragraph up into this line, a case cutTo avoids by giving a line that ends a
            // paragraph its own ellipsis.
            rest.replace(u'\n', u' ');
            shown.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(part);
        if (maxLines > 0 && shown.size() == maxLines) {
            break;
        }
    }
    layout.endLayout();
    return shown;
}

WorldChatAbout::WorldChatAbout(std::optional<QString> heading, QString keyPrefix, QString text,
                               QString chatTitle, QWidget* parent)
    : QWidget(parent),
      heading_(std::move(heading)),
      keyPrefix_(std::move(keyPrefix)),
      text_(std::move(text)),
      chatTitle_(std::move(chatTitle)) {
    // The string parameters have been moved from, so the body reads the members instead.
    setObjectName(keyPrefix_ + u"-text"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    more_ = worldButton(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).worldReadMore(),
                        WorldButton::text, this);
    more_->setObjectName(keyPrefix_ + u"-more"_s);
    more_->setMinimumSize(48, kButtonHeight);
    more_->setFixedHeight(kButtonHeight);
    more_->hide();
    connect(more_, &QPushButton::clicked, this, [this] {
        // A slot cannot await a coroutine, so the task is detached. It receives its own copies of
        // the strings.
        async::detach(showWorldAboutSheet(this, heading_, keyPrefix_, text_, chatTitle_), u"WorldAbout"_s);
    });
    // No width has been measured yet, so the text counts as whole until the first resize.
    shown_ = text_;
}

QFont WorldChatAbout::textFont() const {
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

// measuredWidth_ starts at -1, so the first resize always measures; a repeated width keeps the
// stored preview.
void WorldChatAbout::measure(int width) {
    if (width == measuredWidth_) {
        return;
    }
    measuredWidth_ = width;
    const std::optional<QString> preview = cutTo(text_, textFont(), width);
    // The flag is stored because comparing shown_ with text_ would not do: the preview of a cut
    // text may be the full text.
    cut_ = preview.has_value();
    shown_ = preview.value_or(text_);
    more_->setVisible(cut_);
    more_->move(0, textHeight(width));
    more_->resize(more_->sizeHint().width(), kButtonHeight);
}

int WorldChatAbout::textHeight(int width) const {
    const std::optional<QString> preview = cutTo(text_, textFont(), width);
    const QStringList lines = linesAt(preview.value_or(text_), textFont(), width, preview ? kMaxLines : 0);
    // Rounded up so that the last line keeps its full height: six lines of 16.4 make 98.4 and take
    // 99 pixels.
    return int(std::ceil(lines.size() * QFontMetricsF(textFont()).lineSpacing()));
}

// A layout may ask about widths it never applies, so nothing is stored here. For 99 pixels of text
// the answer is 139 with a cut and 99 without.
int WorldChatAbout::heightForWidth(int width) const {
    const bool cut = cutTo(text_, textFont(), width).has_value();
    return textHeight(width) + (cut ? kButtonHeight : 0);
}

QSize WorldChatAbout::sizeHint() const {
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

QSize WorldChatAbout::minimumSizeHint() const {
    return {40, heightForWidth(width() > 0 ? width() : 320)};
}

void WorldChatAbout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool was = cut_;
    measure(event->size().width());
    // The button's row comes or goes with cut_, so the parent layout has to ask for the size
    // again.
    if (was != cut_) {
        updateGeometry();
    }
}

void WorldChatAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont f = textFont();
    p.setFont(f);
    p.setPen(zt(this).colors.ink);
    const double spacing = QFontMetricsF(f).lineSpacing();
    double y = 0;
    // The limit is needed here too, since shown_ may hold the full text; linesAt then supplies the
    // ellipsis.
    for (const QString& line : linesAt(shown_, f, width(), cut_ ? kMaxLines : 0)) {
        p.drawText(QRectF(0, y, width(), spacing), int(Qt::AlignLeft | Qt::AlignVCenter), line);
        y += spacing;
    }
}

WorldAboutSheet::WorldAboutSheet(std::optional<QString> heading, QString keyPrefix, QString text,
                                 QString chatTitle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(keyPrefix + u"-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens& tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* title =
        worldLabel(heading.value_or(texts.worldAbout()), 22, QFont::Bold, tokens.colors.ink, this);
    title->setObjectName(keyPrefix + u"-heading"_s);
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);
    if (!chatTitle.isEmpty()) {
        column->addSpacing(2);
        QLabel* sub = worldLabel(chatTitle, 12, QFont::Normal, tokens.colors.inkMuted, this, 1);
        sub->setObjectName(keyPrefix + u"-title"_s);
        sub->setContentsMargins(16, 0, 16, 0);
        column->addWidget(sub);
    }
    column->addSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which matters because no horizontal bar could reach
    // text beyond it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget takes ownership below.
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(16, 4, 16, 24);
    QLabel* full = worldLabel(text, 14, QFont::Normal, tokens.colors.ink, body);
    full->setObjectName(keyPrefix + u"-full"_s);
    full->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    full->setContextMenuPolicy(Qt::DefaultContextMenu);
    inner->addWidget(full);
    // Keeps a short text at the top when the viewport is taller than it.
    inner->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // The stretch hands the remaining height to the scroll area, so the headings stay in place
    // while the text scrolls.
    column->addWidget(scroll, 1);
}

QCoro::Task<void> showWorldAboutSheet(QWidget* context, std::optional<QString> heading, QString keyPrefix,
                                      QString text, QString chatTitle) {
    // If the widget is gone when the builder runs, the guard yields null and the sheet looks up
    // its texts and colours through itself.
    QPointer<QWidget> parent(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const QString name = keyPrefix + u"-sheet"_s;
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context, [=] { return new WorldAboutSheet(heading, keyPrefix, text, chatTitle, parent.data()); },
        options, name);
    // The task ends only when the sheet's result arrives; the value itself is not used.
    co_await shown;
}

}  // namespace zt
