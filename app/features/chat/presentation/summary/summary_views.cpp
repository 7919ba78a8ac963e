/*
 * Draws the blinking bar and the selectable summary text. The bar stores no animation state: a
 * timer only asks for repaints, and each paint works out the opacity from the time since
 * construction. The text view leaves parsing, line breaking and hit testing to one MarkdownLayout
 * and keeps the selection as two offsets into its plain text, -1 meaning none. Measuring for a
 * layout can leave that shared object at another width, so code that paints or places things lays
 * it out at the real width first.
 */
#include "features/chat/presentation/summary/summary_views.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {
// About 30 repaints a second are plenty for a fade this slow.
constexpr qint64 kTickMs = 33;
}  // namespace

StreamingCursor::StreamingCursor(QColor color, async::Clock& clock, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), clock_(clock) {
    setObjectName(QStringLiteral("summary-streaming-cursor"));
    // Lets the mouse through to the text underneath, so a drag can select across the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    startedMs_ = clock_.monotonicMs();
    // Only created here; showEvent starts it and hideEvent stops it, so a hidden bar costs no
    // repaints. startedMs_ stays as it is, and a bar shown again picks up the blink where the
    // clock has got to.
    ticker_ = clock_.createTimer([this] { update(); });
}

// Defined here because the header only forward-declares the timer, and unique_ptr needs the full
// type to delete it.
StreamingCursor::~StreamingCursor() = default;

double StreamingCursor::opacityAt(qint64 elapsedMs) {
    const qint64 period = 2 * kHalfPeriodMs;
    // In C++ the remainder of a negative number is negative, hence the second step: -100 becomes
    // 900. From there 250 and 750 both give t = 0.5 and opacity 0.5, on the way up and down, while
    // 125 gives t = 0.25 and, eased, 0.0625.
    const qint64 within = ((elapsedMs % period) + period) % period;
    const double t =
        within < kHalfPeriodMs ? double(within) / kHalfPeriodMs : double(period - within) / kHalfPeriodMs;
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(t);
}

double StreamingCursor::opacity() const {
    return opacityAt(clock_.monotonicMs() - startedMs_);
}

bool StreamingCursor::running() const {
    return ticker_ && ticker_->isActive();
}

QSize StreamingCursor::sizeHint() const {
    return QSize(kGap + kBarWidth, kBarHeight);
}

void StreamingCursor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor c = color_;
    // Scales the colour's own alpha instead of replacing it: 0.8 at half opacity paints at 0.4.
    c.setAlphaF(float(c.alphaF() * opacity()));
    painter.fillRect(QRectF(kGap, 0, kBarWidth, kBarHeight), c);
}

void StreamingCursor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->startRepeating(kTickMs);
}

void StreamingCursor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->cancel();
}

// --- SummaryMarkdownView ------------------------------------------------------------------------------

SummaryMarkdownView::SummaryMarkdownView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("summary-markdown"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyStyle();
}

SummaryMarkdownView::~SummaryMarkdownView() = default;

void SummaryMarkdownView::applyStyle() {
    const ZtTokens tokens = zt(this);
    MarkdownStyle style;
    style.body = font();
    style.body.setPixelSize(15);
    style.bodyLineHeight = 1.5;
    style.heading = font();
    style.heading.setPixelSize(16);
    style.heading.setBold(true);
    style.headingLineHeight = 1.8;
    style.bullet = style.body;
    style.code = QFont(QStringLiteral("monospace"));
    style.code.setStyleHint(QFont::Monospace);
    style.code.setPixelSize(14);
    style.ink = tokens.colors.ink;
    style.link = tokens.colors.primary;
    style.muted = tokens.colors.inkMuted;
    // changeEvent can call this when nothing relevant has changed; the comparison then saves a new
    // layout.
    if (style != layout_.style()) {
        layout_.setStyle(style);
        updateGeometry();
        update();
    }
}

void SummaryMarkdownView::setMarkdown(const QString& markdown) {
    if (markdown == layout_.markdown()) {
        // The same text again keeps the selection; a changed text drops it below, since the
        // offsets belonged to the old one.
        return;
    }
    layout_.setMarkdown(markdown);
    anchor_ = caret_ = -1;
    updateGeometry();
    update();
    placeTrailing();
}

void SummaryMarkdownView::setTrailing(QWidget* trailing) {
    trailing_ = trailing;
    if (trailing_) {
        trailing_->setParent(this);
        // setParent hides a widget, so it has to be shown again. trailing_ is a plain pointer: the
        // widget must stay alive until it is replaced or cleared with null.
        trailing_->show();
    }
    placeTrailing();
}

void SummaryMarkdownView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTrailing();
}

void SummaryMarkdownView::placeTrailing() {
    if (!trailing_) {
        return;
    }
    layout_.layout(std::max(1, width()));
    const std::optional<QRectF> end = layout_.endOfText();
    // With no text the bar sits at the top left.
    const QRectF at = end.value_or(QRectF(0, 0, 0, trailing_->height()));
    // Keeps the bar inside the view: at width 300 with a bar 4 wide, an end at 299.2 rounds up to
    // 300 and is held at 296. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    const int x = std::clamp(int(std::ceil(at.left())), 0, std::max(0, width() - trailing_->width()));
    trailing_->move(x, int(std::round(at.center().y() - trailing_->height() / 2.0)));
    trailing_->raise();
}

int SummaryMarkdownView::heightForWidth(int width) const {
    return int(std::ceil(layout_.layout(std::max(1, width))));
}

QSize SummaryMarkdownView::sizeHint() const {
    // Before the view has a width, 400 stands in so that a height can be worked out.
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize SummaryMarkdownView::minimumSizeHint() const {
    return QSize(40, 0);
}

QString SummaryMarkdownView::selectedText() const {
    if (anchor_ < 0 || caret_ < 0 || anchor_ == caret_) {
        return QString();
    }
    // A drag may run backwards, so the offsets are ordered first: anchor 12 and caret 5 give the
    // text from 5 to 12.
    return layout_.textBetween(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void SummaryMarkdownView::selectAll() {
    anchor_ = 0;
    caret_ = int(layout_.plainText().size());
    update();
}

void SummaryMarkdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    layout_.layout(width());
    std::optional<MarkdownSelection> selection;
    if (anchor_ >= 0 && caret_ >= 0 && anchor_ != caret_) {
        QColor shade = zt(this).colors.primary;
        shade.setAlphaF(0.25f);
        selection = MarkdownSelection{std::min(anchor_, caret_), std::max(anchor_, caret_), shade};
    }
    layout_.paint(painter, QPointF(0, 0), selection);
}

void SummaryMarkdownView::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave the selection alone, so a right click can still copy it.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    layout_.layout(width());
    anchor_ = caret_ = layout_.positionAt(event->position());
    update();
}

void SummaryMarkdownView::mouseMoveEvent(QMouseEvent* event) {
    // setMarkdown may clear the anchor in the middle of a drag; the rest of that drag is then
    // ignored until the next press.
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0) {
        return;
    }
    caret_ = layout_.positionAt(event->position());
    update();
}

void SummaryMarkdownView::mouseReleaseEvent(QMouseEvent* event) {
    // A press and release in place only places the caret: links are never followed from here.
    QWidget::mouseReleaseEvent(event);
}

void SummaryMarkdownView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SummaryMarkdownView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QAction* copy = followMadeText(menu.addAction(texts.copy()), &AppLocalizations::copy);
    copy->setEnabled(!selectedText().isEmpty());
    QAction* all = followMadeText(menu.addAction(texts.selectAll()), &AppLocalizations::selectAll);
    // Dismissing the menu gives null, which matches neither action.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy) {
        copySelection();
    } else if (chosen == all) {
        selectAll();
    }
}

void SummaryMarkdownView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        applyStyle();
    }
}

void SummaryMarkdownView::copySelection() const {
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

}  // namespace zt
