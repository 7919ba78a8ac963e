/*
 * Shows a folding card that takes a short idea, runs a priced AI draft and passes the result to
 * the `apply` callback, keeping the undo it returns. `open_`, `writing_` and `undo_` decide what
 * is visible: code changes them, then calls `refresh()` to bring the child widgets into line. To
 * animate a height change, callers take `height()` first and give it to `animateFrom()`, which
 * drives `shownHeight_`, and the size hints report that height while it is set. The card has no
 * layout of its own, so `layoutContent()` places `content_` by hand.
 */
#include "core/ai_draft/ai_draft_card.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/ai_draft/draft_fields.h"
#include "core/ai_draft/draft_runner.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/timed_animation.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A button whose face is a row of an icon, a word and a price (the style draws the button around it).
QPushButton* priceButton(const char* kind, Glyph glyph, const QString& name, QWidget* parent,
                         AiCreditPrice** price, QLabel** label) {
    auto* button = new QPushButton(parent);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* icon = new GlyphIcon(glyph, 18, std::nullopt, button);
    *label = new QLabel(button);
    (*label)->setObjectName(name);
    *price = new AiCreditPrice(0, button);
    // Mouse events pass through the face to the button beneath, so a click on the icon, word or
    // price still presses it.
    for (QWidget* w : std::initializer_list<QWidget*>{icon, *label, *price}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addStretch();
    row->addWidget(icon);
    row->addWidget(*label);
    row->addWidget(*price);
    row->addStretch();
    button->setMinimumHeight(40);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The face colour of a button, for the widgets drawn on it.
void colourFace(QPushButton* button) {
    const auto theme = ThemeScope::of(button);
    QPalette palette = button->palette();
    const QColor ink = ZtStyle::buttonStyleOf(*theme, button).foreground;
    // A style without a foreground colour falls back to the theme's primary colour.
    QColor shown = ink.isValid() ? ink : theme->scheme.primary;
    if (!button->isEnabled()) {
        shown.setAlphaF(0.38);
    }
    palette.setColor(QPalette::WindowText, shown);
    for (QWidget* child : button->findChildren<QWidget*>()) {
        child->setPalette(palette);
    }
}

// A push button takes its size hint from its own text, which is empty here, so the width has to
// come from the row laid out on it. The row is invalidated first so that a changed word or price
// is measured anew.
void fitFace(QPushButton* button) {
    if (QLayout* row = button->layout()) {
        row->invalidate();
        button->setFixedWidth(row->sizeHint().width());
    }
}

}  // namespace

AiDraftCard::AiDraftCard(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), open_(settings_.startOpen) {
    resize_ = new TimedAnimation(async::defaultClock(), 1, this);
    connect(resize_, &TimedAnimation::valueChanged, this, [this](double t) {
        // The target is measured again on each step, so content that changes during the animation
        // is still met. Going from 40 to 200, half the time gives an eased 0.875 and a height of
        // 40 + 160 * 0.875 = 180.
        const int target = contentHeight(width());
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        shownHeight_ = int(std::lround(fromHeight_ + (target - fromHeight_) * eased));
        updateGeometry();
        layoutContent();
    });
    connect(resize_, &TimedAnimation::finished, this, [this] {
        // Dropping the override lets the size hints follow the content again, for instance when
        // the width changes later.
        shownHeight_.reset();
        updateGeometry();
        layoutContent();
    });
    build();
    if (settings_.initialIdea) {
        const QString idea = clipCharacters(settings_.initialIdea->trimmed(), kIdeaMaxCharacters);
        // An idea of nothing but spaces is empty after trimming and leaves the placeholder
        // showing.
        if (!idea.isEmpty()) {
            idea_->setPlainText(idea);
        }
    }
    service_ = aiDraftServiceOrNull();
    if (service_) {
        connect(&service_->prices(settings_.kind), &ChangeNotifier::changed, this, [this] {
            // The height is taken before the new amounts go in, since they can change the size of
            // the buttons.
            const int before = height();
            showPrices();
            animateFrom(before);
        });
        if (aiFeaturesOn()) {
            async::detach(service_->refreshPrices(settings_.kind), u"Drafts"_s);
        }
    }
    refresh();
}

AiDraftCard::~AiDraftCard() = default;

// The lambda keeps its own copy of the settings and can make a fresh card whenever the builder
// calls it. It yields no widget when AI is off or when there is no draft service.
QWidget* AiDraftCard::shown(Settings settings, QWidget* parent) {
    return new AiFeaturesBuilder(
        [settings](QWidget* context, bool on) -> QWidget* {
            if (!on || !aiDraftServiceOrNull()) {
                return nullptr;
            }
            return new AiDraftCard(settings, context);
        },
        parent);
}

// Creates the widgets for the closed and the open form together. Nothing is hidden here:
// `refresh()` picks what shows, so the constructor must call it afterwards.
void AiDraftCard::build() {
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel* openWord = nullptr;
    openButton_ = priceButton("outlined", Glyph::autoAwesome, u"ai-draft-open-text"_s, content_, &openPrice_,
                              &openWord);
    followText(openWord, &AppLocalizations::aiDraftButton);
    openButton_->setObjectName(u"ai-draft-open"_s);
    connect(openButton_, &QPushButton::clicked, this, [this] { setOpen(true); });
    column->addWidget(openButton_);

    box_ = new QWidget(content_);
    box_->setObjectName(u"ai-draft-box"_s);
    auto* inside = new QVBoxLayout(box_);
    inside->setContentsMargins(16, 12, 12, 16);
    inside->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new GlyphIcon(Glyph::autoAwesome, 20, std::nullopt, box_));
    auto* title = new QLabel(box_);
    followText(title, &AppLocalizations::aiDraftButton);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    collapse_ = new QToolButton(box_);
    collapse_->setObjectName(u"ai-draft-collapse"_s);
    followToolTip(collapse_, &AppLocalizations::close);
    followAccessibleName(collapse_, &AppLocalizations::close);
    collapse_->setAutoRaise(true);
    collapse_->setIconSize(QSize(20, 20));
    connect(collapse_, &QToolButton::clicked, this, [this] { setOpen(false); });
    header->addWidget(collapse_);
    inside->addLayout(header);

    hint_ = new QLabel(box_);
    hint_->setWordWrap(true);
    inside->addWidget(hint_);

    idea_ = new QPlainTextEdit(box_);
    idea_->setObjectName(u"ai-draft-idea"_s);
    followPlaceholder(idea_, &AppLocalizations::aiDraftIdeaHint);
    idea_->setTabChangesFocus(true);
    idea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    idea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sees Enter before the editor does and turns it into a write.
    idea_->installEventFilter(this);
    connect(idea_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = idea_->toPlainText();
        const QString clipped = clipCharacters(text, kIdeaMaxCharacters);
        // Text within the limit is not written back, so ordinary typing leaves the editor's
        // content alone.
        if (clipped != text) {
            setEditorText(idea_, clipped);
        }
        const int before = height();
        fitIdeaField();
        // Typing that keeps the same number of lines leaves the height as it was and starts no
        // animation.
        if (contentHeight(width()) != before) {
            animateFrom(before);
        }
    });
    inside->addWidget(idea_);

    writingRow_ = new QWidget(box_);
    auto* writing = new QHBoxLayout(writingRow_);
    writing->setContentsMargins(0, 4, 0, 4);
    writing->setSpacing(8);
    writing->addWidget(new ProgressSpinner(16, 2, std::nullopt, writingRow_));
    auto* writingWord = new QLabel(writingRow_);
    followText(writingWord, &AppLocalizations::aiDraftWriting);
    writingWord->setObjectName(u"ai-draft-writing"_s);
    writing->addWidget(writingWord);
    writing->addStretch();
    inside->addWidget(writingRow_);

    chipsRow_ = new QWidget(box_);
    auto* chips = new QHBoxLayout(chipsRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    undoButton_ = new QPushButton(chipsRow_);
    followText(undoButton_, &AppLocalizations::aiDraftUndo);
    undoButton_->setObjectName(u"ai-draft-undo"_s);
    undoButton_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    undoButton_->setMinimumHeight(40);
    connect(undoButton_, &QPushButton::clicked, this, [this] { undoDraft(); });
    chips->addWidget(undoButton_);
    QLabel* againWord = nullptr;
    tryAgain_ = priceButton("outlined", Glyph::refresh, u"ai-draft-again-text"_s, chipsRow_, &tryAgainPrice_,
                            &againWord);
    followText(againWord, &AppLocalizations::aiDraftTryAgain);
    tryAgain_->setObjectName(u"ai-draft-try-again"_s);
    connect(tryAgain_, &QPushButton::clicked, this, [this] { async::detach(write(), u"Drafts"_s); });
    chips->addWidget(tryAgain_);
    chips->addStretch();
    inside->addWidget(chipsRow_);

    QLabel* writeWord = nullptr;
    writeButton_ =
        priceButton("tonal", Glyph::autoAwesome, u"ai-draft-write-text"_s, box_, &writePrice_, &writeWord);
    followText(writeWord, &AppLocalizations::aiDraftWrite);
    writeButton_->setObjectName(u"ai-draft-write"_s);
    connect(writeButton_, &QPushButton::clicked, this, [this] { async::detach(write(), u"Drafts"_s); });
    inside->addWidget(writeButton_, 0, Qt::AlignLeft);
    // Replaces the fixed policy from `priceButton()` so that the closed card's button can fill the
    // width.
    openButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    column->addWidget(box_);
    showPrices();
}

void AiDraftCard::showPrices() {
    const AiDraftPrices prices = service_ ? service_->prices(settings_.kind).value() : AiDraftPrices{};
    // A free draft shows 0 on all three buttons, whatever the full price is.
    const int full = prices.freeDraft ? 0 : prices.full;
    for (AiCreditPrice* p : {openPrice_, tryAgainPrice_, writePrice_}) {
        p->setAmount(full);
    }
    // `openButton_` is left out because a fixed width would stop it from stretching across the
    // card.
    for (QPushButton* b : {tryAgain_, writeButton_}) {
        fitFace(b);
    }
}

// Sets the children from the current state, so it can be called after any change. In the open box,
// a run shows the spinner row, an applied draft shows undo and try again, and otherwise the write
// button shows. The two rows and the write button exclude one another.
void AiDraftCard::refresh() {
    const auto theme = ThemeScope::of(this);
    openButton_->setVisible(!open_);
    openButton_->setEnabled(settings_.enabled);
    box_->setVisible(open_);
    // While a run is under way the close button is disabled, so a click cannot fold the card over
    // its progress.
    collapse_->setEnabled(!writing_);
    collapse_->setIcon(glyphIcon(Glyph::clear, theme->scheme.onSurfaceVariant, 20));
    // Read from the catalogue the card follows: the card is made before its form is placed.
    followText(hint_, [this](const AppLocalizations& t) { return undo_ ? t.aiDraftAdded() : t.aiDraftHint(); });
    idea_->setEnabled(!writing_ && settings_.enabled);
    writingRow_->setVisible(writing_);
    chipsRow_->setVisible(!writing_ && undo_);
    tryAgain_->setEnabled(settings_.enabled);
    writeButton_->setVisible(!writing_ && !undo_);
    writeButton_->setEnabled(settings_.enabled);
    undoButton_->setIcon(glyphIcon(Glyph::undo, theme->scheme.primary, 18));
    QPalette muted = hint_->palette();
    muted.setColor(QPalette::WindowText, theme->scheme.onSurfaceVariant);
    hint_->setPalette(muted);
    // Must come after the `setEnabled()` calls above, because `colourFace()` fades the colour of a
    // disabled button.
    for (QPushButton* b : {openButton_, tryAgain_, writeButton_}) {
        colourFace(b);
    }
    fitIdeaField();
    content_->updateGeometry();
    updateGeometry();
    layoutContent();
    update();
}

// Works out the text width from the card, not from the field, whose own geometry may not be
// updated yet. The 28 is the box's left and right margins from `build()`, 16 + 12. With a card 300
// wide, a frame of 1 and a document margin of 4, the text gets 300 - 28 - 2 - 8 - 4 = 258. The
// width never goes below 40.
void AiDraftCard::fitIdeaField() {
    // One to four lines, by what the text takes at the field's width.
    const QFontMetrics metrics(idea_->font());
    int lines = 0;
    // The field's width follows the card's (the box's margins and the text's own padding inside).
    const int width = std::max(
        40, this->width() - 28 - idea_->frameWidth() * 2 - int(idea_->document()->documentMargin() * 2) - 4);
    // An empty field is measured by its placeholder, so a hint that wraps is given room too.
    const QString shown = idea_->toPlainText().isEmpty() ? idea_->placeholderText() : idea_->toPlainText();
    for (const QString& paragraph : shown.split(u'\n')) {
        const QRect r = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, paragraph);
        // A blank paragraph has no height of its own but still counts as one line, so "a", a blank
        // line and "b" make three.
        lines += std::max(1, r.height() / std::max(1, metrics.lineSpacing()));
    }
    // Text beyond four lines scrolls inside the field.
    lines = std::clamp(lines, 1, 4);
    const int margins = int(idea_->document()->documentMargin() * 2) + idea_->frameWidth() * 2;
    idea_->setFixedHeight(lines * metrics.lineSpacing() + margins + 4);
}

// Only the visible form changes: the typed idea and a pending undo survive closing and reopening.
void AiDraftCard::setOpen(bool open) {
    if (open == open_) {
        return;
    }
    const int before = height();
    open_ = open;
    refresh();
    animateFrom(before);
    if (open_) {
        idea_->setFocus();
    }
}

// Changes what the user can start from now on; a run already under way is not stopped.
void AiDraftCard::setEnabledSetting(bool enabled) {
    settings_.enabled = enabled;
    refresh();
}

void AiDraftCard::undoDraft() {
    const int before = height();
    // `undo_` is emptied before the call, so the same draft cannot be undone twice, and the
    // `refresh()` below brings back the write button.
    if (Undo undo = std::exchange(undo_, Undo{})) {
        undo();
    }
    refresh();
    animateFrom(before);
}

// Shared by the write button, try again and Enter. It asks for consent, switches to the writing
// state, awaits the draft and applies it. A call during a run, or while the card is disabled, does
// nothing.
QCoro::Task<void> AiDraftCard::write() {
    if (writing_ || !settings_.enabled) {
        co_return;
    }
    // The room check is skipped when a draft is already applied, since that draft is taken back
    // before the next one goes in. Without a `hasRoom` callback the fields count as having room.
    if (!undo_ && settings_.hasRoom && !settings_.hasRoom()) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).aiDraftNothingToFill());
        co_return;
    }
    // The card can be destroyed during either await, so `self` is tested after each one before any
    // member is used.
    QPointer<AiDraftCard> self(this);
    QCoro::Task<bool> asking = AiDraftGates::current().consent(this);
    const bool allowed = co_await std::move(asking);
    if (!allowed || !self) {
        co_return;
    }
    // Qt moves focus to the next widget when the focused one is disabled. Clearing it first keeps
    // `refresh()` from sending the focus elsewhere as it disables the idea field.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    int before = height();
    writing_ = true;
    refresh();
    animateFrom(before);
    const QString idea = idea_->toPlainText();
    const QStringList avoid = RecentDraftNames::avoiding(seenNames_);
    // The callback, idea and names are copied into the lambda, so the request itself does not read
    // the card while it runs.
    auto request = settings_.request;
    QCoro::Task<std::optional<std::shared_ptr<const AiDraft>>> running =
        runAiDraft<std::shared_ptr<const AiDraft>>(this,
                                                   [request, idea, avoid] { return request(idea, avoid); });
    const std::optional<std::shared_ptr<const AiDraft>> draft = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // Measured again because the wait may have been long enough for the height to change.
    before = height();
    // Both the optional and the pointer inside it may be empty. Either way an earlier draft and
    // its undo stay in place.
    if (draft && *draft) {
        const QStringList names = (*draft)->names();
        for (const QString& name : names) {
            // Each name is kept once, and the next attempt passes the list on as names to avoid.
            if (!seenNames_.contains(name)) {
                seenNames_.append(name);
            }
        }
        async::detach(RecentDraftNames::remember(names), u"Drafts"_s);
        // The earlier draft is taken back before the new one is applied, so the new undo leads
        // back to what was there before any draft and not to the previous draft. This waits until
        // a new draft has arrived, so a failed try costs the user nothing.
        if (Undo undo = std::exchange(undo_, Undo{})) {
            undo();
        }
        undo_ = settings_.apply(**draft);
    }
    // Reset after a failed run too, or the guard at the top would refuse every later write.
    writing_ = false;
    refresh();
    animateFrom(before);
}

// Activating the layout first applies pending changes, so a row just shown or hidden is counted.
// The hint wraps, so the height depends on the width.
int AiDraftCard::contentHeight(int width) const {
    QLayout* column = content_->layout();
    column->activate();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                       : column->totalSizeHint().height();
}

void AiDraftCard::animateFrom(int oldHeight) {
    if (!isVisible()) {
        // A hidden card jumps straight to its final state. The reset has to follow `setValue()`,
        // whose handler writes `shownHeight_`.
        resize_->setValue(1);
        shownHeight_.reset();
        updateGeometry();
        return;
    }
    // A change in the middle of an animation starts from the height on screen. Closing at 120, on
    // the way from 40 to 200, runs back from 120 without a jump. `fromHeight_` must be set before
    // the value goes to 0, as the handler reads it.
    fromHeight_ = shownHeight_.value_or(oldHeight);
    resize_->setValue(0);
    resize_->forward(kResizeMs);
}

// The content gets its full height even when the card is shorter, so an animation uncovers or
// clips it instead of squeezing the rows.
void AiDraftCard::layoutContent() {
    content_->setGeometry(0, 0, width(), contentHeight(width()));
}

QSize AiDraftCard::sizeHint() const {
    const QSize inner = content_->layout()->totalSizeHint();
    return {inner.width(), shownHeight_.value_or(contentHeight(std::max(inner.width(), width())))};
}

// During an animation the minimum equals the height shown, so a parent layout does not press the
// card below the current step.
QSize AiDraftCard::minimumSizeHint() const {
    const QSize inner = content_->layout()->totalMinimumSize();
    return {inner.width(), shownHeight_.value_or(inner.height())};
}

// While an animation runs, the given width is ignored and the height of the current step is
// returned.
int AiDraftCard::heightForWidth(int width) const {
    return shownHeight_.value_or(contentHeight(width));
}

void AiDraftCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a new width changes how the idea wraps. Resizes in height alone, as the animation
    // causes, skip the refit.
    if (event->size().width() != event->oldSize().width()) {
        fitIdeaField();
        updateGeometry();
    }
    layoutContent();
}

bool AiDraftCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == idea_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter passes through and makes a new line. Plain Enter is consumed even when
        // `write()` returns early, so it never adds a line to the idea.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            async::detach(write(), u"Drafts"_s);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AiDraftCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // `refresh()` sets palettes itself, so the flag keeps a palette change raised during it from
    // starting another one.
    if (event->type() == QEvent::PaletteChange && !refreshing_) {
        refreshing_ = true;
        refresh();
        refreshing_ = false;
    }
}

void AiDraftCard::paintEvent(QPaintEvent*) {
    if (!open_) {
        return;
    }
    // The outlined box of the open card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = ThemeScope::of(this);
    // The content can be taller than the card during an animation, so the box is cut to the
    // visible part and its lower edge stays in view. The inset of 0.5 centres the 1-wide outline
    // on pixels: a 300 by 120 area is outlined from 0.5 to 299.5 and from 0.5 to 119.5.
    const QRectF box = QRectF(content_->geometry().intersected(rect())).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme->scheme.outlineVariant, 1));
    painter.setBrush(theme->scheme.surfaceContainerLow);
    painter.drawRoundedRect(box, 12, 12);
}

}  // namespace zt
