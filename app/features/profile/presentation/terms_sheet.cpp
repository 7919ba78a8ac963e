/*
 * Keeps a child widget out of reach behind a sheet for as long as the gate reports pending terms.
 * The overlay listens to the gate's `changed` signal, and `rebuild()` compares the gate with what
 * is on screen and puts up or takes down a navigator that holds the dimming barrier and the sheet.
 * Two timed animations drive the picture: one is read when the barrier paints, the other by
 * `place()`, which slides the sheet up from the bottom edge. The sheet sends the agreement to the
 * gate and shows its progress or failure, but it does not close itself: that follows from the
 * gate's next change.
 */
#include "features/profile/presentation/terms_sheet.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/platform/platform_motion.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/profile/data/terms_gate.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"

namespace zt {

namespace {

constexpr double kBarrierOpacity = 0.54;
constexpr qint64 kFadeMs = 200;
constexpr qint64 kSlideMs = 250;
constexpr int kRadius = 20;

// Unset: the platform's setting; tests force it.
MotionOverride& reducedMotionFlag() {
    // One flag for the whole process, made on first use, so a forced value holds for every
    // overlay.
    static MotionOverride reduced;
    return reduced;
}

QPushButton* makeButton(const QString& name, const char* kind, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Sets both roles so that one helper serves labels, which draw with `WindowText`, and buttons,
// which draw with `ButtonText`.
void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
    followRole(widget, QPalette::ButtonText, colour);
}

// A link row: leading glyph, the text, and the open-in-new mark at the end.
QPushButton* makeLinkRow(const QString& name, Glyph glyph, QWidget* parent) {
    // The button has no text of its own: what it shows are child widgets in a layout. That is why
    // `setLinkText` gives it an accessible name, and why the children let the mouse through to it.
    QPushButton* row = makeButton(name, "text", parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    auto* lead = new GlyphIcon(glyph, 24, std::nullopt, row);
    lead->setObjectName(QStringLiteral("lead"));
    auto* label = new QLabel(row);
    label->setObjectName(QStringLiteral("label"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* trail = new GlyphIcon(Glyph::openInNew, 20, std::nullopt, row);
    trail->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(lead);
    layout->addWidget(label, 1);
    layout->addWidget(trail);
    // A push button works out its size from its own text, which is empty here, and not from the
    // layout inside it, so the height has to be given.
    row->setMinimumHeight(48);
    return row;
}

// Finds the children by the object names given in `makeLinkRow`; the names in the two functions
// must stay the same, or the row silently keeps no text or colour.
void setLinkText(QPushButton* row, const CatalogueText& text, const QColor& primary, const QColor& ink) {
    followAccessibleName(row, text);
    if (auto* label = row->findChild<QLabel*>(QStringLiteral("label"))) {
        followText(label, text);
        setInk(label, ink);
    }
    if (auto* lead = row->findChild<GlyphIcon*>(QStringLiteral("lead"))) {
        lead->setColor(primary);
    }
}

}  // namespace

// ---- TermsSheet ----

TermsSheet::TermsSheet(TermsGate& gate, TermsSheetActions actions, QWidget* parent)
    : QWidget(parent), gate_(&gate), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("terms_sheet"));
    // The sheet itself can hold the keyboard focus, which is where the overlay puts it when it
    // opens and when the covered child is given focus.
    setFocusPolicy(Qt::StrongFocus);
    // The outer layout holds the scroll area as item 0 and the block of buttons as item 1. Only
    // the first stretches, so the buttons stay in view when the text has to scroll.
    // `preferredHeight` counts on this order.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 16);
    outer->setSpacing(8);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is present at all times, so the text wraps at the same width whether it overflows or
    // not, and `preferredHeight` can subtract the bar without checking.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // `QScrollArea::setWidget` turns on background filling for its content. The transparent
    // colours, inherited from the viewport, keep that fill from covering the sheet's painted
    // surface.
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll_->setPalette(clear);
    scroll_->viewport()->setPalette(clear);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 8);
    column->setSpacing(12);
    auto* icon = new GlyphIcon(Glyph::shield, 32, std::nullopt, content);
    icon->setObjectName(QStringLiteral("terms_icon"));
    column->addWidget(icon, 0, Qt::AlignLeft);
    title_ = new QLabel(content);
    title_->setObjectName(QStringLiteral("terms_title"));
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    // A 10 point font becomes 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title_->setFont(bold);
    title_->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(title_);
    body_ = new QLabel(content);
    body_->setWordWrap(true);
    column->addWidget(body_);
    termsLink_ = makeLinkRow(QStringLiteral("terms_open_terms"), Glyph::editNote, content);
    privacyLink_ = makeLinkRow(QStringLiteral("terms_open_privacy"), Glyph::shield, content);
    column->addWidget(termsLink_);
    column->addWidget(privacyLink_);
    // Takes up the spare height, so the rows above keep their size when the area is taller than
    // its content.
    column->addStretch(1);
    scroll_->setWidget(content);
    outer->addWidget(scroll_, 1);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(24, 0, 24, 0);
    bottom->setSpacing(8);
    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("terms_agree_failed"));
    failure_->setWordWrap(true);
    failure_->hide();
    bottom->addWidget(failure_);
    agree_ = makeButton(QStringLiteral("terms_agree"), "filled", this);
    agree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    agree_->setMinimumHeight(44);
    auto* agreeLayout = new QHBoxLayout(agree_);
    agreeLayout->setContentsMargins(0, 0, 0, 0);
    // The spinner lies inside the button, over the place of its text; `applyState` empties the
    // text whenever the spinner shows.
    spinner_ = new ProgressSpinner(20, 2, std::nullopt, agree_);
    spinner_->hide();
    agreeLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    bottom->addWidget(agree_);
    auto* row = new AdaptiveButtonRow(12, 4);
    delete_ = makeButton(QStringLiteral("terms_delete_account"), "text", this);
    signOut_ = makeButton(QStringLiteral("terms_sign_out"), "text", this);
    row->addWidget(delete_);
    row->addWidget(signOut_);
    bottom->addLayout(row);
    outer->addLayout(bottom);

    connect(agree_, &QPushButton::clicked, this, &TermsSheet::agree);
    connect(termsLink_, &QPushButton::clicked, this, [this] {
        if (actions_.openPage) {
            // The locale is read at the click, so the page opens in the language in use at that
            // moment.
            actions_.openPage(QStringLiteral("terms"), AppLocalizations::of(this).localeName());
        }
    });
    connect(privacyLink_, &QPushButton::clicked, this, [this] {
        if (actions_.openPage) {
            actions_.openPage(QStringLiteral("privacy"), AppLocalizations::of(this).localeName());
        }
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (actions_.deleteAccount) {
            // The sheet passes itself as the widget to act from; it sits inside the overlay's own
            // navigator.
            actions_.deleteAccount(this);
        }
    });
    connect(signOut_, &QPushButton::clicked, this, [this] {
        if (actions_.signOut) {
            actions_.signOut(this);
        }
    });
    applyTexts();
    applyState();
    // The texts and colours set above follow by themselves; the agree button's text is a state.
    followLanguageChanges(
        this, [this] { applyState(); }, "state");
}

// Starts one agreement at a time: `busy_` is set before the request goes out and cleared when it
// returns. An earlier failure message is taken away first, so a retry starts with a plain sheet.
void TermsSheet::agree() {
    if (busy_ || !gate_) {
        return;
    }
    busy_ = true;
    failed_ = false;
    applyState();
    // The sheet may be gone when the answer arrives, because the gate's change can make the
    // overlay remove it. The guarded pointer then reads null and the coroutine ends without
    // touching it.
    QPointer<TermsSheet> self(this);
    QPointer<TermsGate> gate = gate_;
    // The pointers are passed as parameters, not captured. Parameters are copied into the
    // coroutine's frame, while captures would live in the temporary lambda, which is destroyed
    // before the coroutine resumes.
    async::detach(
        [](QPointer<TermsSheet> sheet, QPointer<TermsGate> target) -> QCoro::Task<void> {
            const TermsAgreement result = co_await target->agree();
            if (!sheet) {
                co_return;
            }
            sheet->busy_ = false;
            // Only `failed` brings up the message. After any other result the buttons work again
            // and the sheet stays until the gate is no longer pending.
            sheet->failed_ = result == TermsAgreement::failed;
            sheet->applyState();
        }(self, gate),
        QStringLiteral("Terms"));
}

// The height at which nothing needs to scroll at this width; `place()` then caps it. With the
// margins 8 and 16 and the spacing 8 set in the constructor, content of 300 and a bottom block of
// 120 give 8 + 300 + 8 + 120 + 16 = 452.
int TermsSheet::preferredHeight(int width) const {
    QWidget* content = scroll_->widget();
    const int inner = width - scroll_->verticalScrollBar()->sizeHint().width();
    // Wrapped labels get taller as the width shrinks, so the layout is asked for its height at the
    // real text width, not for its general size hint.
    const int contentHeight = content->layout()->hasHeightForWidth()
                                  ? content->layout()->heightForWidth(inner)
                                  : content->sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    int bottom = 0;
    // Starts at 1 because item 0 is the scroll area, whose content was measured above. The spacing
    // is added once below, which fits a single item after it.
    for (int i = 1; i < layout()->count(); ++i) {
        QLayoutItem* item = layout()->itemAt(i);
        bottom += item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    return margins.top() + contentHeight + layout()->spacing() + bottom + margins.bottom();
}

void TermsSheet::applyTexts() {
    const ZtTokens tokens = zt(this);
    followText(title_, &AppLocalizations::termsUpdatedTitle);
    followText(body_, &AppLocalizations::termsUpdatedBody);
    setInk(title_, tokens.colors.ink);
    setInk(body_, tokens.colors.inkMuted);
    if (auto* icon = findChild<GlyphIcon*>(QStringLiteral("terms_icon"))) {
        icon->setColor(tokens.colors.primary);
    }
    setLinkText(termsLink_, &AppLocalizations::termsOfService, tokens.colors.primary, tokens.colors.ink);
    setLinkText(privacyLink_, &AppLocalizations::privacyPolicy, tokens.colors.primary, tokens.colors.ink);
    followText(failure_, &AppLocalizations::termsAgreeFailed);
    setInk(failure_, tokens.colors.danger);
    // The name is set apart from the text, so the button can still be identified to assistive
    // technology while `applyState` has blanked its text.
    followAccessibleName(agree_, &AppLocalizations::termsAgreeAndContinue);
    followText(delete_, &AppLocalizations::deleteAccount);
    setInk(delete_, tokens.colors.danger);
    followText(signOut_, &AppLocalizations::signOut);
}

// The one place that turns `busy_` and `failed_` into what is shown. Call it after changing
// either; it may be repeated freely, as it also runs when the language changes.
void TermsSheet::applyState() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    agree_->setText(busy_ ? QString() : l10n.termsAgreeAndContinue());
    spinner_->setVisible(busy_);
    agree_->setEnabled(!busy_);
    // Deleting the account and signing out are locked too, so neither can be started from here
    // while an agreement is on its way.
    delete_->setEnabled(!busy_);
    signOut_->setEnabled(!busy_);
    failure_->setVisible(failed_);
    if (failed_) {
        // A live region: the failure is announced as soon as it shows.
        failure_->setAccessibleName(failure_->text());
    }
}

void TermsSheet::keyPressEvent(QKeyEvent* event) {
    // No back action: Escape stops here instead of closing anything below.
    event->accept();
}

void TermsSheet::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = tokens.borderRadius(kRadius);
    QPainterPath shape;
    const QRectF box(rect());
    // The path reaches one radius below the widget and is clipped to `box`, so the lower corners
    // fall outside: the top is rounded and the bottom edge straight. With a radius of 20, a sheet
    // 400 high has a path that ends at 420.
    shape.addRoundedRect(box.adjusted(0, 0, 0, radius), radius, radius);
    painter.setClipRect(box);
    // Elevation 8: a soft shade above the top edge.
    for (int step = 4; step >= 1; --step) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, tokens.isDark() ? 30 : 12));
        painter.drawPath(shape.translated(0, -step * 0.5));
    }
    painter.setBrush(tokens.overlay());
    painter.drawPath(shape);
}

// ---- TermsGateOverlay ----

namespace {

// The area above the content while terms are pending: the barrier, and the sheet inside it.
class TermsGateArea final : public QWidget {
public:
    TermsGateArea(std::function<double()> opacity, std::function<void()> resized)
        : opacity_(std::move(opacity)), resized_(std::move(resized)) {
        setObjectName(QStringLiteral("terms_gate_barrier"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // `place()` works from the barrier's size, which the navigator may set after the overlay
        // has handled its own resize, so the sheet is placed again from here.
        resized_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At the end of the fade the opacity is 0.54, an alpha of 138 out of 255.
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * opacity_())));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }  // cannot be dismissed
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }

private:
    std::function<double()> opacity_;
    std::function<void()> resized_;
};

}  // namespace

// Read when `rebuild()` puts up a sheet; a slide that is already running goes on.
void TermsGateOverlay::setReducedMotion(bool reduced) {
    reducedMotionFlag().force(reduced);
}

bool TermsGateOverlay::reducedMotion() {
    return reducedMotionFlag().reduced();
}

// Takes `child` into its own layout, and uses the default clock when `clock` is null. Both
// animations are built from `clock_`, so that member has to stay declared ahead of them.
TermsGateOverlay::TermsGateOverlay(TermsGate& gate, QWidget* child, TermsSheetActions actions,
                                   QWidget* parent, async::Clock* clock)
    : QWidget(parent),
      gate_(&gate),
      child_(child),
      actions_(std::move(actions)),
      clock_(clock ? *clock : async::defaultClock()),
      fade_(std::make_unique<TimedAnimation>(clock_)),
      slide_(std::make_unique<TimedAnimation>(clock_)) {
    setObjectName(QStringLiteral("TermsGateOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    connect(&gate, &TermsGate::changed, this, &TermsGateOverlay::rebuild);
    connect(fade_.get(), &TimedAnimation::valueChanged, this, [this] {
        if (barrier_) {
            barrier_->update();
        }
    });
    connect(slide_.get(), &TimedAnimation::valueChanged, this, [this] { place(); });
    // The terms may already be pending at this point, in which case no `changed` signal would come
    // to show the sheet.
    rebuild();
}

TermsGateOverlay::~TermsGateOverlay() = default;

// Half-way through the fade this is 0.54 * 0.5 = 0.27; without an area it is 0.
double TermsGateOverlay::barrierOpacity() const {
    return area_ ? kBarrierOpacity * fade_->value() : 0.0;
}

// The curve starts fast and slows down: at half the time the sheet has already covered 0.875 of
// its way.
double TermsGateOverlay::slide() const {
    return sheet_ ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(slide_->value()) : 0.0;
}

// Brings the screen in line with the gate. `area_` records whether a sheet is up, so a repeated
// `changed` with the same answer builds nothing new and only refreshes the child's state and the
// placing.
void TermsGateOverlay::rebuild() {
    const bool pending = gate_ && gate_->isPending();
    if (pending && !area_) {
        // A navigator of its own: the dialogs the sheet opens stand above it.
        auto* navigator = new Navigator(this);
        navigator->setObjectName(QStringLiteral("terms_gate"));
        // Set before the push, because the page's builder makes `area_` the parent of the barrier.
        area_ = navigator;
        area_->setGeometry(rect());
        navigator->push(std::make_unique<ShownAtOncePageRoute>(
            RouteSettings{QStringLiteral("terms"), QVariant()}, [this] {
                barrier_ = new TermsGateArea([this] { return barrierOpacity(); }, [this] { place(); });
                // Parented at once so the sheet finds its texts and theme; the navigator re-homes it.
                barrier_->setParent(area_);
                sheet_ = new TermsSheet(*gate_, actions_, barrier_);
                return barrier_.data();
            }));
        if (reducedMotion()) {
            fade_->setValue(1);
            slide_->setValue(1);
        } else {
            // The animations outlive a single showing, so they are set back to the start in case
            // terms become pending again.
            fade_->setValue(0);
            slide_->setValue(0);
            fade_->forward(kFadeMs);
            slide_->forward(kSlideMs);
        }
        area_->show();
        area_->raise();
        if (sheet_) {
            sheet_->show();
            sheet_->setFocus();
        }
    } else if (!pending && area_) {
        fade_->stop();
        slide_->stop();
        area_->hide();
        // Not deleted on the spot: this can run inside a call that began in the sheet itself.
        // Clearing the pointers right away makes `place()` and the opacity treat the sheet as
        // gone.
        area_->deleteLater();
        area_ = nullptr;
        barrier_ = nullptr;
        sheet_ = nullptr;
    }
    if (child_) {
        // Out of keyboard focus and of the accessibility tree while the sheet stands.
        child_->setEnabled(!pending);
        if (pending) {
            // Installing the same filter again does not make it run twice, so repeated calls do no
            // harm.
            child_->installEventFilter(this);
        } else {
            child_->removeEventFilter(this);
        }
    }
    place();
}

// Watches only `child_` itself. Focus that reaches it while the area is up goes to the sheet, and
// the event is swallowed.
bool TermsGateOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && event->type() == QEvent::FocusIn && area_) {
        if (sheet_) {
            sheet_->setFocus();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TermsGateOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Runs on every resize, on every step of the slide and after `rebuild()`, and works out the
// sheet's position afresh each time.
void TermsGateOverlay::place() {
    if (!area_) {
        return;
    }
    // A new geometry can resize the barrier, which calls back into this method; the nested call
    // finds the geometry already equal and goes no deeper here.
    if (area_->geometry() != rect()) {
        area_->setGeometry(rect());
    }
    area_->raise();
    if (!sheet_ || !barrier_) {
        return;
    }
    const QSize box = barrier_->size();
    const int w = std::min(TermsSheet::kMaxWidth, box.width());
    const int maxH = int(box.height() * TermsSheet::kMaxHeightShare);
    const int h = std::min(maxH, sheet_->preferredHeight(w));
    // The sheet hangs from the bottom edge by the part already slid in. In a box 800 high, a sheet
    // of 400 starts at 800, out of sight, stands at 450 when `slide()` is 0.875, and ends at 400.
    const int top = box.height() - int(h * slide());
    sheet_->setGeometry((box.width() - w) / 2, top, w, h);
}

}  // namespace zt
