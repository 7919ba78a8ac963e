/*
 * Runs the first-run tour as one widget: a top bar, a pager whose pages lie side by side, and a
 * bottom bar with Back, dots and Next. Keys and bar buttons lead to goTo(), which updates the
 * index, the shared Session and both bars, then jumps or starts a timed slide. The slide changes
 * one fractional offset, and placePages() turns it into page geometry and visibility. Closing goes
 * through finish() or skip(), which share the session's closed flag: the first call sends the
 * analytics event and emits closeRequested, later ones do nothing. The widget does not take itself
 * off screen; that is left to whoever listens to closeRequested.
 */
#include "features/onboarding/presentation/first_run_tour.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/layout/content_box.h"
#include "core/platform/platform_motion.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/app_icon_image.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/domain/feature_switches.h"
#include "features/onboarding/presentation/tour_pages.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

namespace {

// Unset: the platform's setting; tests force it.
MotionOverride& reducedFlag() {
    // Built on first use and handed out by reference, so a forced value holds for all tours in the
    // process, not just for one widget.
    static MotionOverride reduced;
    return reduced;
}

QPushButton* barButton(const QString& objectName, const char* kind, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);  // the arrows and Escape stay with the tour
    return button;
}

}  // namespace

bool TourMotion::reduced() {
    return reducedFlag().reduced();
}

void TourMotion::setReduced(bool reduced) {
    reducedFlag().force(reduced);
}

QString tourActionName(TourAction action) {
    switch (action) {
        case TourAction::createCharacter:
            return QStringLiteral("character");
        case TourAction::browseWorld:
            return QStringLiteral("world");
        case TourAction::startChat:
            return QStringLiteral("chat");
        case TourAction::explore:
            return QStringLiteral("explore");
    }
    // Reached when no case matches, for instance a value cast from an integer. Leaving out a
    // default label lets compilers warn when a new action has no case.
    return QStringLiteral("explore");
}

// ---- FirstRunTopBar ----

FirstRunTopBar::FirstRunTopBar(std::function<void()> onSkip, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("first-run-top-bar"));
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(10);
    row->addWidget(new AppIconImage(28, 7, this), 0, Qt::AlignVCenter);
    name_ = new QLabel(this);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    skip_ = barButton(QStringLiteral("tour_skip"), "text", this);
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    // Without a handler nothing is connected and Skip starts hidden, so setSkipVisible(true) makes
    // sense just for a bar that was given one.
    if (onSkip) {
        connect(skip_, &QPushButton::clicked, this, [onSkip = std::move(onSkip)] { onSkip(); });
    } else {
        skip_->hide();
    }
    applyTexts();
}

void FirstRunTopBar::setSkipVisible(bool visible) {
    skip_->setVisible(visible);
}

void FirstRunTopBar::applyTexts() {
    name_->setText(QStringLiteral("Zantux"));
    skip_->setText(AppLocalizations::of(this).skip());
}

void FirstRunTopBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        applyTexts();
    }
    QWidget::changeEvent(event);
}

// ---- TourDots ----

TourDots::TourDots(int count, QWidget* parent, async::Clock* clock) : QWidget(parent), count_(count) {
    setObjectName(QStringLiteral("tour-dots"));
    setFixedHeight(16);
    move_ = new TimedAnimation(clock ? *clock : async::defaultClock(), 1.0, this);
    // Each tick lands in progress_, the one animated value that emphasis() reads, and asks for a
    // repaint.
    connect(move_, &TimedAnimation::valueChanged, this, [this](double value) {
        progress_ = value;
        update();
    });
    applyTexts();
}

QSize TourDots::sizeHint() const {
    // The single 14 is the extra width of the current dot. Two dots share it during a move, so the
    // row keeps its length: seven dots take 7 * 8 + 6 * 6 + 14 = 106 px, eight take 120.
    return QSize(count_ * 8 + (count_ - 1) * 6 + 14, 16);
}

// The new dot grows while the old one shrinks by the same share, so the shares add up to 1. Going
// from dot 1 to dot 2 at progress 0.25 gives dot 1 0.75, dot 2 0.25 and the others 0. Before the
// first move both indices are 0, and that dot is fully wide.
double TourDots::emphasis(int i) const {
    if (i == index_) {
        return i == from_ ? 1.0 : progress_;
    }
    if (i == from_) {
        return 1.0 - progress_;
    }
    return 0.0;
}

void TourDots::setIndex(int index) {
    if (index == index_) {
        return;
    }
    from_ = index_;
    index_ = index;
    // Done before the motion check, so the accessible name is right at once whether the dots jump
    // or move.
    applyTexts();
    if (TourMotion::reduced()) {
        progress_ = 1;
        update();
        return;
    }
    progress_ = 0;
    // The last move left the animation at its end, so it is rewound before it runs forward again.
    move_->setValue(0);
    move_->forward(220);
}

void TourDots::applyTexts() {
    setAccessibleName(AppLocalizations::of(this).tourPageOf(index_ + 1, count_));
}

void TourDots::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        applyTexts();
    }
    QWidget::changeEvent(event);
}

void TourDots::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The row is measured first and painted second, because the starting x that centres it depends
    // on the full length.
    double total = 0;
    for (int i = 0; i < count_; ++i) {
        total += 8 + 14 * emphasis(i) + (i > 0 ? 6 : 0);
    }
    double x = (width() - total) / 2;
    const double y = (height() - 8) / 2.0;
    for (int i = 0; i < count_; ++i) {
        const double e = emphasis(i);
        const double w = 8 + 14 * e;
        const QColor off = tokens.colors.line;
        const QColor on = tokens.colors.primary;
        // Mixes the two theme colours channel by channel: a share of 0 gives the line colour, 1
        // the primary colour, 0.5 the middle between them.
        p.setBrush(QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * e),
                                    float(off.greenF() + (on.greenF() - off.greenF()) * e),
                                    float(off.blueF() + (on.blueF() - off.blueF()) * e)));
        p.drawRoundedRect(QRectF(x, y, w, 8), 4, 4);
        x += w + 6;
    }
}

// ---- TourBottomBar ----

TourBottomBar::TourBottomBar(int count, std::function<void()> onBack, std::function<void()> onNext,
                             QWidget* parent, async::Clock* clock)
    : QWidget(parent), count_(count) {
    setObjectName(QStringLiteral("tour-bottom-bar"));
    dots_ = new TourDots(count, this, clock);
    back_ = barButton(QStringLiteral("tour_back"), "text", this);
    next_ = barButton(QStringLiteral("tour_next"), "filled", this);
    next_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
    if (onBack) {
        connect(back_, &QPushButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    }
    if (onNext) {
        connect(next_, &QPushButton::clicked, this, [onNext = std::move(onNext)] { onNext(); });
    }
    applyTexts();
    // The dots already stand at 0 and ignore this; the call is here to hide Back and to show Next
    // when there is more than one page.
    setIndex(0);
    setFixedHeight(64);
}

void TourBottomBar::setIndex(int index) {
    index_ = index;
    dots_->setIndex(index);
    back_->setVisible(index > 0);
    next_->setVisible(index < count_ - 1);
}

// Ends with arrange() because a new language changes the label widths, and with them the button
// sizes and fonts.
void TourBottomBar::applyTexts() {
    followText(back_, &AppLocalizations::tourBack);
    followText(next_, &AppLocalizations::tourNext);
    setThemedIcon(next_, Glyph::arrowForward, &ThemeColors::onPrimary, 18);
    arrange();
}

// Chooses the form from the width alone. The height it sets (64 or 80) triggers another resize,
// but that cannot flip the choice, so the layout settles.
void TourBottomBar::arrange() {
    const int w = width();
    oneRow_ = w >= kOneRowWidth;
    const int margin = 16;
    const int buttonHeight = 40;
    auto fit = [](QPushButton* button, int room) {
        // Scaled down to its share of the row when the label does not fit.
        QFont font = button->font();
        // Back to 14 px before measuring; otherwise a label shrunk in a narrow bar would stay
        // small after the bar widens.
        font.setPixelSize(14);
        button->setFont(font);
        int wanted = button->sizeHint().width();
        if (wanted > room && room > 0) {
            // A label wanting 168 px in a room of 120 gets 14 * 120 / 168 = 10 px. The font does
            // not go below 8, and the button is held to the room either way.
            font.setPixelSize(qMax(8, 14 * room / wanted));
            button->setFont(font);
            wanted = room;
        }
        return qMin(wanted, room);
    };
    if (oneRow_) {
        setFixedHeight(64);
        // Each button may take a third of the space inside the margins, which leaves the middle
        // for the dots. At 440 px that is (440 - 32) / 3 = 136, while eight dots need 120.
        const int half = (w - 2 * margin) / 3;
        const int backWidth = fit(back_, half);
        const int nextWidth = fit(next_, half);
        const int y = (64 - buttonHeight) / 2;
        back_->setGeometry(margin, y, backWidth, buttonHeight);
        next_->setGeometry(w - margin - nextWidth, y, nextWidth, buttonHeight);
        const int dotsWidth = dots_->sizeHint().width();
        dots_->setGeometry((w - dotsWidth) / 2, (64 - dots_->height()) / 2, dotsWidth, dots_->height());
    } else {
        setFixedHeight(24 + 56);
        const int dotsWidth = qMin(w, dots_->sizeHint().width());
        dots_->setGeometry((w - dotsWidth) / 2, 8, dotsWidth, dots_->height());
        // The buttons split the row with a 12 px gap between them: a 400 px bar gives each up to
        // (400 - 32 - 12) / 2 = 178.
        const int half = (w - 2 * margin - 12) / 2;
        const int backWidth = fit(back_, half);
        const int nextWidth = fit(next_, half);
        const int y = 24 + (56 - buttonHeight) / 2;
        back_->setGeometry(margin, y, backWidth, buttonHeight);
        next_->setGeometry(w - margin - nextWidth, y, nextWidth, buttonHeight);
    }
}

void TourBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void TourBottomBar::changeEvent(QEvent* event) {
    // A palette change counts too, since applyTexts() also sets the arrow icon in a theme colour.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        applyTexts();
    }
    QWidget::changeEvent(event);
}

// ---- FirstRunTour ----

FirstRunTour::FirstRunTour(QString via, bool withAi, QWidget* parent, async::Clock* clock)
    : QWidget(parent), session_(std::make_shared<Session>()), withAi_(withAi), count_(withAi ? 8 : 7) {
    // The session is held by shared_ptr so that it can be read after the widget is gone, which
    // showFirstRunTour() does once the route has closed.
    session_->via = std::move(via);
    setObjectName(QStringLiteral("first_run_tour"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    top_ = new FirstRunTopBar([this] { skip(); }, column);
    stack->addWidget(top_);
    pager_ = new QWidget(column);
    pager_->setObjectName(QStringLiteral("tour-pages"));
    pager_->installEventFilter(this);
    stack->addWidget(pager_, 1);
    bottom_ = new TourBottomBar(
        count_, [this] { back(); }, [this] { next(); }, column, clock);
    stack->addWidget(bottom_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ContentBox(1040, column, this));
    slide_ = new TimedAnimation(clock ? *clock : async::defaultClock(), 1.0, this);
    // The animation runs evenly from 0 to 1 and the curve is applied here. Halfway through,
    // OutCubic gives 1 - 0.5^3 = 0.875, so a slide from page 1 to page 2 already stands at 1.875.
    connect(slide_, &TimedAnimation::valueChanged, this, [this](double value) {
        setOffset(slideFrom_ +
                  (slideTo_ - slideFrom_) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(value));
    });
    buildPages();
}

FirstRunTour::~FirstRunTour() = default;

void FirstRunTour::buildPages() {
    TourPageOptions options;
    options.withAi = withAi_;
    // Read once while the pages are built; switching it later does not change a tour that is
    // already open.
    options.sessions = SessionsSwitch::on().value();
    options.onAction = [this](TourAction action) { finish(action); };
    // The sample invitation link shows the service's public web address.
    try {
        options.webHost = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString())).host();
    } catch (const std::exception&) {
        options.webHost.clear();  // no environment loaded: the link shows its path only
    }
    pages_ = buildTourPages(options, pager_);
    // The dots, onLast() and the range check in goTo() use count_, so it has to agree with what
    // buildTourPages() returns for the same options.
    Q_ASSERT(pages_.size() == count_);
    placePages();
}

QWidget* FirstRunTour::page(int i) const {
    return i >= 0 && i < pages_.size() ? pages_.at(i) : nullptr;
}

// Goes by the page's current width, which placePages() copies from the pager, so the answer means
// something after layout. An index out of range gives false.
bool FirstRunTour::pageIsWide(int i) const {
    const QWidget* shown = page(i);
    return shown && shown->width() >= kWideWidth;
}

// With an offset of 1.25 and a width of 800, page 1 sits at -200 and page 2 at 600, both visible,
// while pages 0 and 3 are hidden. At rest the neighbours are exactly 1.0 away, so a single page
// shows.
void FirstRunTour::placePages() {
    const QSize size = pager_->size();
    for (int i = 0; i < pages_.size(); ++i) {
        QWidget* shown = pages_.at(i);
        const double x = (i - offset_) * size.width();
        shown->setGeometry(int(std::round(x)), 0, size.width(), size.height());
        // Only pages that overlap the view are shown (and painted).
        shown->setVisible(std::abs(i - offset_) < 1.0);
    }
}

void FirstRunTour::setOffset(double offset) {
    offset_ = offset;
    placePages();
}

// Ignores a page out of range, which is why next() and back() can step without checking the ends.
void FirstRunTour::goTo(int page) {
    if (page < 0 || page >= count_) {
        return;
    }
    index_ = page;
    // Kept in step with index_ so that a pop from outside can still be reported with the right
    // page.
    session_->index = page;
    top_->setSkipVisible(!onLast());
    bottom_->setIndex(page);
    // A slide still running would go on writing offsets towards its old target.
    slide_->stop();
    if (TourMotion::reduced() || !isVisible()) {
        setOffset(page);
        return;
    }
    // Starts from where the pager stands, not from a whole page, so turning round in mid-slide
    // does not jump. Both ends are set before the animation is touched because its value handler
    // reads them.
    slideFrom_ = offset_;
    slideTo_ = page;
    slide_->setValue(0);
    slide_->forward(kSlideMs);
}

void FirstRunTour::next() {
    goTo(index_ + 1);
}

void FirstRunTour::back() {
    goTo(index_ - 1);
}

void FirstRunTour::finish(TourAction action) {
    if (session_->closed) {
        return;
    }
    // Set before the signal goes out: closing may bring further clicks or keys to the tour while
    // it leaves, and they must find it closed.
    session_->closed = true;
    Analytics::tourFinished(tourActionName(action), session_->via);
    Q_EMIT closeRequested(action);
}

void FirstRunTour::skip() {
    if (session_->closed) {
        return;
    }
    session_->closed = true;
    Analytics::tourSkipped(index_ + 1, session_->via);
    Q_EMIT closeRequested(std::nullopt);
}

// Arrows are accepted even at the first and last page, where goTo() ignores them, so they do not
// travel on to a parent widget. Other keys do.
void FirstRunTour::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
            next();
            break;
        case Qt::Key_Left:
            back();
            break;
        case Qt::Key_Escape:
            skip();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// The pages are in no layout, so a new pager size has to be passed on to them by hand. The event
// itself goes on to the pager as usual.
bool FirstRunTour::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pager_ && event->type() == QEvent::Resize) {
        placePages();
    }
    return QWidget::eventFilter(watched, event);
}

void FirstRunTour::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePages();
}

void FirstRunTour::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placePages();
    // The bar buttons take no focus, so with the focus here the arrows and Escape arrive in
    // keyPressEvent().
    setFocus(Qt::OtherFocusReason);
}

void FirstRunTour::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // WA_OpaquePaintEvent tells Qt not to clear the background first, so the whole rectangle has
    // to be filled here.
    p.fillRect(rect(), zt(this).colors.bg);
}

}  // namespace zt
