/*
 * Builds the tour's page widgets in display order and returns them as a list. An informational
 * page joins a stage showing a sample preview with a text block in a scroll area; on resize it
 * places both by hand and tells the block which font sizes to use. Wording travels as functions of
 * the localizations instead of finished strings, so it can be fetched again when the language
 * changes. The last page offers tiles and a button whose clicks end in the caller's onAction.
 * Labels and tiles must exist before a page registers for theme and language changes, because the
 * callback writes to them.
 */
#include "features/onboarding/presentation/tour_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/message.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/onboarding/presentation/tour_previews.h"
#include "features/onboarding/presentation/tour_stage.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

using Words = std::function<QString(const AppLocalizations&)>;

// Colours a label through WindowText, the palette role QLabel draws plain text with; setting
// another role would leave the text as it was.
void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
}

// Plain text is forced because QLabel's default guesses the format, and a translation that happens
// to look like markup would then be rendered as such. The caller may still switch the format, as
// the body label does.
QLabel* wrapped(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// QLabel has no line height setting for plain text, so the text is wrapped in a styled block and
// needs a rich text label. Escaping keeps characters such as an ampersand literal. The number has
// to be filled in before the text: each arg() call replaces the lowest marker left, and a marker
// inside the text can no longer be replaced once the text goes in last.
QString withLineHeight(const QString& text, int percent) {
    return QStringLiteral("<div style=\"line-height:%1%;\">%2</div>").arg(percent).arg(text.toHtmlEscaped());
}

// The small pill naming the part of the app a page is about.
class TagPill final : public QWidget {
public:
    // The label is kept as a function because the pill's width depends on the wording and must be
    // worked out again for another language.
    TagPill(Glyph glyph, Words label, QWidget* parent)
        : QWidget(parent), glyph_(glyph), label_(std::move(label)) {
        setFixedHeight(26);
        followLanguage(
            this, [this](const AppLocalizations&) { apply(); }, "label");
    }
    // Fetches the wording, then fixes the width from it. The sum mirrors paintEvent: 10 before the
    // glyph, 14 for the glyph, 6 between, the text, and 12 after it. A text 50 px wide gives a
    // pill of 92 px. Change these numbers together with the rectangles in paintEvent.
    void apply() {
        text_ = label_(AppLocalizations::of(this));
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // Measured with f, the same font just given to the widget, which the painter in paintEvent
        // starts out with; measuring another font would clip the text or leave a gap.
        setFixedWidth(10 + 14 + 6 + QFontMetrics(f).horizontalAdvance(text_) + 12);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.primaryContainer);
        // Half the height as radius turns both ends into half circles, whatever the fixed height
        // is.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        paintGlyph(p, glyph_, QRectF(10, 6, 14, 14), tokens.colors.onPrimaryContainer);
        p.setPen(tokens.colors.onPrimaryContainer);
        // The text starts at 30, the sum of 10, 14 and 6 used for the width in apply().
        p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    Glyph glyph_;
    Words label_;
    QString text_;
};

// The message type's pill of the message kinds: at least 92 wide, in the type's bubble colour.
class KindPill final : public QWidget {
public:
    // The font is set before the language callback is registered, since that callback measures
    // with fontMetrics() and would otherwise size the pill for the inherited font.
    KindPill(MessageType type, QWidget* parent) : QWidget(parent), type_(type) {
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        setFont(f);
        followLanguage(
            this,
            [this](const AppLocalizations& l10n) {
                // 32 is where paintEvent starts the text, 12 is the space after it. A label 40 px
                // wide asks for 84 and gets the minimum of 92; one of 70 px gets 114. The label
                // itself isn't stored: paintEvent asks for it again with the same arguments, so
                // both calls must stay alike.
                const int wanted =
                    32 +
                    fontMetrics().horizontalAdvance(MessagePresentation::typeLabel(type_, false, &l10n)) + 12;
                setFixedSize(qMax(92, wanted), 28);
                update();
            },
            "size");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(MessagePresentation::typeColor(type_, tokens));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        // A type other than the three named here falls through to the info glyph, so a new message
        // type still paints something.
        const Glyph glyph = type_ == MessageType::ic         ? Glyph::personOutline
                            : type_ == MessageType::ooc      ? Glyph::chatBubbleOutline
                            : type_ == MessageType::narrator ? Glyph::menuBook
                                                             : Glyph::infoOutline;
        paintGlyph(p, glyph, QRectF(12, 6, 16, 16), tokens.colors.bubbleInk);
        p.setFont(font());
        p.setPen(tokens.colors.bubbleInk);
        const AppLocalizations& l10n = AppLocalizations::of(this);
        // The rectangle ends 4 px before the right edge, while the size callback reserved 12 px,
        // so the measured text fits: for a 114 px pill, 78 px are there for 70 px of text.
        p.drawText(QRectF(32, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   MessagePresentation::typeLabel(type_, false, &l10n));
    }

private:
    MessageType type_;
};

// The numbered circle beside a step's text.
class StepBadge final : public QWidget {
public:
    // The number is drawn as given; callers count from 1.
    StepBadge(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(22, 22); }

protected:
    // The canvas is put together anew for each paint from the current theme, language, pixel ratio
    // and font, so the badge keeps no copies that could go stale.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const ZtTokens tokens = zt(this);
        const AppLocalizations& l10n = AppLocalizations::of(this);
        TourCanvas canvas{p, tokens, l10n, l10n.localeName(), 1, devicePixelRatioF(), font()};
        tour_paint::stepNumber(canvas, QPointF(0, 0), number_, tokens.colors.primary);
    }

private:
    int number_;
};

// Describes a text block before any widget exists. Without a tag no pill is made, kinds adds the
// rows explaining three message types, and an empty steps list adds no numbered rows. Title and
// body must hold callable functions, as applyTexts() calls them without checking.
struct PageText {
    std::optional<std::pair<Glyph, Words>> tag;
    Words title;
    Words body;
    bool kinds = false;
    QList<Words> steps;
};

// The text of an informational page: tag, title, body and its extra part.
class TourTextBlock final : public QWidget {
public:
    // Lays out the widgets once and leaves the labels empty; fonts, words and colours come from
    // applyTexts(). The parts present are fixed here, so later changes to content_ would not add
    // or remove rows.
    TourTextBlock(PageText content, QWidget* parent) : QWidget(parent), content_(std::move(content)) {
        auto* stack = new QVBoxLayout(this);
        // The 8 px on the right keep the text off the scroll bar of the area the block is placed
        // in.
        stack->setContentsMargins(0, 0, 8, 0);
        stack->setSpacing(0);
        if (content_.tag) {
            stack->addWidget(new TagPill(content_.tag->first, content_.tag->second, this), 0, Qt::AlignLeft);
            stack->addSpacing(14);
        }
        title_ = wrapped(this);
        title_->setAccessibleDescription(QStringLiteral("heading"));
        stack->addWidget(title_);
        stack->addSpacing(10);
        body_ = wrapped(this);
        // Overrides the plain text format from wrapped(), because applyTexts() gives this label
        // the markup from withLineHeight(). Left plain, it would show the tags.
        body_->setTextFormat(Qt::RichText);
        stack->addWidget(body_);
        if (content_.kinds) {
            stack->addSpacing(16);
            const std::pair<MessageType, Words> kinds[] = {
                {MessageType::ic, [](const AppLocalizations& l) { return l.tourChatIc(); }},
                {MessageType::ooc, [](const AppLocalizations& l) { return l.tourChatOoc(); }},
                {MessageType::narrator, [](const AppLocalizations& l) { return l.tourChatNarrator(); }},
            };
            // The pill follows the language by itself, whereas the label beside it is only a
            // QLabel; it is therefore put in extras_ with its function so that applyTexts() can
            // fill it.
            for (const auto& [type, words] : kinds) {
                auto* row = new QHBoxLayout;
                row->setSpacing(12);
                row->addWidget(new KindPill(type, this), 0, Qt::AlignTop);
                QLabel* label = wrapped(this);
                extras_.append({label, words});
                row->addWidget(label, 1);
                stack->addLayout(row);
                stack->addSpacing(10);
            }
        }
        if (!content_.steps.isEmpty()) {
            stack->addSpacing(16);
            for (int i = 0; i < content_.steps.size(); ++i) {
                auto* row = new QHBoxLayout;
                row->setSpacing(12);
                // The badge shows i + 1 while the text is read at i, so the first entry of steps
                // is step 1.
                row->addWidget(new StepBadge(i + 1, this), 0, Qt::AlignTop);
                QLabel* label = wrapped(this);
                extras_.append({label, content_.steps.at(i)});
                row->addWidget(label, 1);
                stack->addLayout(row);
                stack->addSpacing(10);
            }
        }
        // Stays last: the callback registered here uses title_, body_ and extras_, and run any
        // earlier it would meet null labels or miss rows.
        followTexts();
    }

    // Called by the page on each layout pass, so an unchanged value returns early and spares
    // setting every font and text again. The flag starts as true; a page that is narrow at its
    // first layout therefore restyles the block once.
    void setWide(bool wide) {
        if (wide == wide_) {
            return;
        }
        wide_ = wide;
        applyTexts();
    }

private:
    // The words and colours are set again after each change of language or theme.
    void followTexts() {
        followTheme(
            this, [this](const ZtTokens&) { applyTexts(); }, "texts");
        followLanguageChanges(
            this, [this] { applyTexts(); }, "texts");
    }
    // Brings all labels up to date in one go, whatever changed: theme, language or width. It can
    // be repeated freely because it replaces fonts, texts and colours and adds no widgets.
    void applyTexts() {
        const AppLocalizations& l10n = AppLocalizations::of(this);
        const ZtTokens tokens = zt(this);
        QFont titleFont = font();
        titleFont.setPixelSize(wide_ ? 30 : 22);
        titleFont.setWeight(QFont::ExtraBold);
        title_->setFont(titleFont);
        title_->setText(content_.title(l10n));
        setInk(title_, tokens.colors.ink);
        QFont bodyFont = font();
        bodyFont.setPixelSize(wide_ ? 18 : 15);
        body_->setFont(bodyFont);
        const QString body = content_.body(l10n);
        body_->setText(withLineHeight(body, 140));
        // The label's text is markup by now, so the unwrapped wording is given as the accessible
        // name for screen readers.
        body_->setAccessibleName(body);
        setInk(body_, tokens.colors.inkMuted);
        // Covers the rows of message kinds as well as the steps; both are stored as a label with
        // the function that yields its words.
        for (const auto& [label, words] : extras_) {
            QFont f = font();
            f.setPixelSize(wide_ ? 15 : 14);
            label->setFont(f);
            label->setText(words(l10n));
            setInk(label, tokens.colors.ink);
        }
    }

    // Kept for the life of the block, since its title and body functions are called again at each
    // refresh.
    PageText content_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    // The labels belong to this widget through Qt's parent link; the list only points to them.
    QList<std::pair<QLabel*, Words>> extras_;
    bool wide_ = true;
};

}  // namespace

// ---- TourInfoPage ----

TourInfoPage::TourInfoPage(std::shared_ptr<const TourPreview> preview, QWidget* text, QWidget* parent)
    : QWidget(parent), text_(text) {
    // The stage and the scroll area get no layout. arrange() sets their geometry, so a further
    // child of this page would have to be placed there too.
    stage_ = new TourStage(std::move(preview), this);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the area stretch the text widget to its own width, which makes the labels wrap; with
    // horizontal scrolling off, wider text would be cut.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // The text widget may arrive with a different parent. From here the scroll area owns it and
    // deletes it along with the page, so the caller must not delete it or hand it to a second
    // page.
    text_->setParent(scroll_);
    text_->setAutoFillBackground(false);
    scroll_->setWidget(text_);
}

// The one place that triggers arrange(), so stage and text get their first geometry with the
// page's first resize event.
void TourInfoPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Places the stage and the text for the current size. The block's font sizes are switched before
// anything is measured, because heightForWidth() depends on them.
void TourInfoPage::arrange() {
    wide_ = width() >= 760;
    // The constructor accepts any widget as text; one that isn't a TourTextBlock is placed the
    // same way but gets no change of font size.
    if (auto* block = dynamic_cast<TourTextBlock*>(text_)) {
        block->setWide(wide_);
    }
    const QRect inner = rect().adjusted(wide_ ? 32 : 16, wide_ ? 16 : 8, wide_ ? -32 : -16, wide_ ? -16 : -8);
    if (wide_) {
        const int gap = 40;
        // Gives the stage 11/20 of the width left after the gap, rounded down, and the text the
        // remainder, so no pixel is lost. At a page width of 760 the inner width is 696: the stage
        // gets 656 * 11 / 20 = 360 and the text 296.
        const int stageWidth = (inner.width() - gap) * 11 / 20;
        const int textWidth = inner.width() - gap - stageWidth;
        // Caps the stage at 560 and centres it. On a page 700 high the inner height is 668, so the
        // stage starts 54 below the inner top.
        const int stageHeight = qMin(560, inner.height());
        stage_->setGeometry(inner.left(), inner.top() + (inner.height() - stageHeight) / 2, stageWidth,
                            stageHeight);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Measured 12 px narrower than the column to leave room for a scroll bar; the narrower
        // width can only wrap more, so the height isn't underestimated.
        const int wanted = text_->heightForWidth(textWidth - 12);
        // heightForWidth() returns -1 when the widget has no height that depends on width; the
        // text then takes the full height. Otherwise a short text gets just what it needs and is
        // centred beside the stage, and a long one is cut to the inner height and scrolls.
        const int textHeight = qMin(inner.height(), wanted > 0 ? wanted : inner.height());
        scroll_->setGeometry(inner.left() + stageWidth + gap, inner.top() + (inner.height() - textHeight) / 2,
                             textWidth, textHeight);
        return;
    }
    // With the bar always present, its appearance can't change the width available to the text.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int wanted = text_->heightForWidth(inner.width() - 16);
    // The upper bound for the text, rounded down. A page 800 high has an inner height of 784,
    // hence a limit of 454. Text wanting 300 gets 300 and leaves 468 for the stage after the gap
    // of 16; text wanting 600 gets 454, scrolls, and leaves 314.
    const int limit = int(inner.height() * kTextShare);
    const int textHeight = qMin(limit, wanted > 0 ? wanted : limit);
    const int gap = 16;
    // On a very low page the text and the gap can use up everything; the stage then shrinks to 0
    // instead of getting a negative height.
    const int stageHeight = qMax(0, inner.height() - textHeight - gap);
    stage_->setGeometry(inner.left(), inner.top(), inner.width(), stageHeight);
    scroll_->setGeometry(inner.left(), inner.top() + stageHeight + gap, inner.width(), textHeight);
}

// ---- TourActionTile ----

TourActionTile::TourActionTile(int glyph, bool primary, QWidget* parent)
    : QWidget(parent), glyph_(glyph), primary_(primary) {
    // The glyph is carried as an int and cast back to Glyph in paintEvent, so it must be the value
    // of a real Glyph.
    setCursor(Qt::PointingHandCursor);
    // The vertical positions in paintEvent are written for a height of 72; the title and hint rows
    // don't adapt to another one.
    setFixedHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The tile paints its texts itself and has no child labels, so they are also passed on as
// accessible name and description. update() is needed because nothing else notices that the stored
// strings changed.
void TourActionTile::setTexts(QString title, QString hint) {
    title_ = std::move(title);
    hint_ = std::move(hint);
    setAccessibleName(title_);
    setAccessibleDescription(hint_);
    update();
}

// Paints from back to front: card, circle with glyph, two lines of text, chevron. Colours are read
// from the theme at each paint, so none are stored in the tile.
void TourActionTile::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    const ThemeColors& colors = tokens.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px outline lies fully inside the widget and falls on
    // whole pixels at a scale of 1.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = tokens.borderRadius(16);
    QColor fill = primary_ ? colors.primary : colors.surface;
    if (hover_) {
        // The filled tile is brightened by 8 % on hover; the plain one gets a faint tint derived
        // from the primary colour.
        fill = primary_ ? fill.lighter(108) : tour_paint::container(tokens, colors.primary, 0.08);
    }
    p.setPen(primary_ ? Qt::NoPen : QPen(colors.line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    const QColor ink = primary_ ? colors.onPrimary : colors.ink;
    QColor muted = primary_ ? colors.onPrimary : colors.inkMuted;
    // The filled tile has no separate muted colour, so its hint and chevron use the ink at 85 %
    // opacity.
    if (primary_) {
        muted.setAlphaF(0.85);
    }
    const QRectF circle(14, (height() - 44) / 2.0, 44, 44);
    p.setPen(Qt::NoPen);
    QColor circleFill = primary_ ? colors.onPrimary : colors.primaryContainer;
    if (primary_) {
        circleFill.setAlphaF(0.2);
    }
    p.setBrush(circleFill);
    p.drawEllipse(circle);
    paintGlyph(p, Glyph(glyph_), circle.adjusted(11, 11, -11, -11),
               primary_ ? colors.onPrimary : colors.onPrimaryContainer);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    QFont hintFont = font();
    hintFont.setPixelSize(13);
    // The circle spans 14 to 58, so the text starts at 72. The 44 px taken off on the right hold
    // the chevron: at a width of 360 the text ends at 316 and the chevron starts at 324.
    const double x = circle.right() + 14;
    const double textWidth = width() - x - 44;
    p.setFont(titleFont);
    p.setPen(ink);
    // Title and hint are shortened with an ellipsis, each measured in its own font, so a long
    // translation can't run into the chevron.
    p.drawText(QRectF(x, 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, textWidth));
    p.setFont(hintFont);
    p.setPen(muted);
    p.drawText(QRectF(x, 36, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(hintFont).elidedText(hint_, Qt::ElideRight, textWidth));
    paintGlyph(p, Glyph::chevronRight, QRectF(width() - 36, (height() - 22) / 2.0, 22, 22), muted);
}

// Qt keeps sending mouse events to the widget that was pressed, even when the pointer has left it.
// The check on the rectangle thus lets the user cancel by releasing outside. The signal goes out
// before the base handler runs, so a directly connected slot must not delete the tile on the spot;
// deleteLater() suits that case.
void TourActionTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

// paintEvent reads hover_ for the fill only, so entering and leaving need no more than the flag
// and a repaint.
void TourActionTile::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QWidget::enterEvent(event);
}

void TourActionTile::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- the ready page ----

namespace {

// The closing page: heading, text, three action tiles, a text button and a footnote in one
// scrolling column. Stretches at both ends centre the column's content when there is height to
// spare, and the area scrolls when there isn't. Tiles and button report through the one callback
// given to the constructor.
class ReadyPage final : public QWidget {
public:
    ReadyPage(std::function<void(TourAction)> onAction, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tour-ready-page"));
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->viewport()->setAutoFillBackground(false);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        auto* column = new QWidget;
        column->setAutoFillBackground(false);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(20, 12, 20, 12);
        stack->setSpacing(0);
        stack->addStretch(1);
        title_ = wrapped(column);
        title_->setAlignment(Qt::AlignHCenter);
        title_->setAccessibleDescription(QStringLiteral("heading"));
        stack->addWidget(title_);
        stack->addSpacing(10);
        body_ = wrapped(column);
        body_->setAlignment(Qt::AlignHCenter);
        stack->addWidget(body_);
        stack->addSpacing(24);
        // The order matters beyond the display: applyTexts() addresses the tiles by position, so a
        // row moved or inserted here needs the same change there.
        const struct {
            const char* key;
            Glyph glyph;
            bool primary;
            TourAction action;
        } tiles[] = {
            {"tour_action_character", Glyph::personAdd, true, TourAction::createCharacter},
            {"tour_action_world", Glyph::publicOutline, false, TourAction::browseWorld},
            {"tour_action_chat", Glyph::addCircleOutline, false, TourAction::startChat},
        };
        for (const auto& tile : tiles) {
            auto* widget = new TourActionTile(int(tile.glyph), tile.primary, column);
            widget->setObjectName(QString::fromLatin1(tile.key));
            // Copied out so that the lambda owns its value; the tiles array is gone by the time a
            // click arrives.
            const TourAction action = tile.action;
            connect(widget, &TourActionTile::clicked, this, [onAction, action] {
                // An empty callback is allowed and makes the click do nothing; calling an empty
                // std::function would throw.
                if (onAction) {
                    onAction(action);
                }
            });
            tiles_.append(widget);
            stack->addWidget(widget);
            stack->addSpacing(10);
        }
        stack->addSpacing(4);
        explore_ = new QPushButton(column);
        explore_->setObjectName(QStringLiteral("tour_action_explore"));
        explore_->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
        explore_->setCursor(Qt::PointingHandCursor);
        explore_->setFocusPolicy(Qt::NoFocus);
        connect(explore_, &QPushButton::clicked, this, [onAction] {
            if (onAction) {
                onAction(TourAction::explore);
            }
        });
        stack->addWidget(explore_, 0, Qt::AlignHCenter);
        stack->addSpacing(16);
        footnote_ = wrapped(column);
        footnote_->setAlignment(Qt::AlignHCenter);
        stack->addWidget(footnote_);
        stack->addStretch(1);
        // The scroll area takes ownership of the box passed to it.
        scroll->setWidget(new ContentBox(560, column));
        // Runs after all labels and tiles are in place, as applyTexts() uses each of them,
        // including tiles_.at(2).
        followTexts();
    }

private:
    // The words and colours are set again after each change of language or theme.
    void followTexts() {
        followTheme(
            this, [this](const ZtTokens&) { applyTexts(); }, "texts");
        followLanguageChanges(
            this, [this] { applyTexts(); }, "texts");
    }
    // Sets fonts, words and colours for the whole page. The tiles get their strings directly,
    // since they paint their own text, while the labels and the button go through followText().
    void applyTexts() {
        const AppLocalizations& l10n = AppLocalizations::of(this);
        const ZtTokens tokens = zt(this);
        QFont titleFont = font();
        titleFont.setPixelSize(26);
        titleFont.setWeight(QFont::ExtraBold);
        title_->setFont(titleFont);
        followText(title_, &AppLocalizations::tourReadyTitle);
        setInk(title_, tokens.colors.ink);
        QFont bodyFont = font();
        bodyFont.setPixelSize(15);
        body_->setFont(bodyFont);
        followText(body_, &AppLocalizations::tourReadyBody);
        setInk(body_, tokens.colors.inkMuted);
        tiles_.at(0)->setTexts(l10n.tourActionCharacter(), l10n.tourActionCharacterHint());
        // The name of the world section is inserted from its own catalogue entry, so the sentence
        // follows when that entry is translated differently. The footnote does the same with two
        // names.
        tiles_.at(1)->setTexts(l10n.chatsEmptyBrowseWorld(l10n.world()), l10n.tourActionWorldHint());
        tiles_.at(2)->setTexts(l10n.tourActionChat(), l10n.tourActionChatHint());
        followText(explore_, &AppLocalizations::tourActionExplore);
        QFont small = font();
        small.setPixelSize(12);
        footnote_->setFont(small);
        followText(footnote_, [](const AppLocalizations& t) {
            return t.tourReadyFootnote(t.profile(), t.helpFeedback());
        });
        setInk(footnote_, tokens.colors.inkMuted);
    }

    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    // In the order of the table in the constructor: character, world, chat.
    QList<TourActionTile*> tiles_;
    QPushButton* explore_ = nullptr;
    QLabel* footnote_ = nullptr;
};

}  // namespace

// Works in two passes: it first collects preview kind and text for each informational page, then
// creates the widgets. Pages belong to parent; if that is null, the caller owns them.
QList<QWidget*> buildTourPages(const TourPageOptions& options, QWidget* parent) {
    TourPreviewOptions previews;
    previews.sessions = options.sessions;
    previews.webHost = options.webHost;
    const Words chats = [](const AppLocalizations& l) { return l.chats(); };
    const Words world = [](const AppLocalizations& l) { return l.world(); };
    // Fills a PageText from its parts. The kinds flag keeps its default of false, and leaving out
    // the steps gives a page without numbered rows.
    const auto text = [](std::optional<std::pair<Glyph, Words>> tag, Words title, Words body,
                         QList<Words> steps = {}) {
        PageText page;
        page.tag = std::move(tag);
        page.title = std::move(title);
        page.body = std::move(body);
        page.steps = std::move(steps);
        return page;
    };
    struct Info {
        TourPreviewKind kind;
        PageText text;
    };
    QList<Info> infos;
    // The welcome page is the only one without a tag, so its title starts at the top of the block.
    infos.append({TourPreviewKind::welcome,
                  text(
                      std::nullopt, [](const AppLocalizations& l) { return l.tourWelcomeTitle(); },
                      [](const AppLocalizations& l) { return l.tourWelcomeBody(); })});
    infos.append(
        {TourPreviewKind::character,
         text(
             std::pair<Glyph, Words>{Glyph::peopleOutline,
                                     [](const AppLocalizations& l) { return l.mentionTabCharacters(); }},
             [](const AppLocalizations& l) { return l.tourCharactersTitle(); },
             [](const AppLocalizations& l) { return l.tourCharactersBody(); })});
    PageText chat = text(
        std::pair<Glyph, Words>{Glyph::chatBubbleOutline, chats},
        [](const AppLocalizations& l) { return l.tourChatTitle(); },
        [](const AppLocalizations& l) { return l.tourChatBody(); });
    // Must be set before the append below, which stores a copy of the page.
    chat.kinds = true;
    infos.append({TourPreviewKind::chat, chat});
    infos.append(
        {TourPreviewKind::addCharacter,
         text(
             std::pair<Glyph, Words>{Glyph::chatBubbleOutline, chats},
             [](const AppLocalizations& l) { return l.tourAddTitle(); },
             [](const AppLocalizations& l) { return l.tourAddBody(); },
             {[](const AppLocalizations& l) { return l.tourAddStep1(); },
              [](const AppLocalizations& l) { return l.tourAddStep2(l.addYourCharacter()); },
              [](const AppLocalizations& l) { return l.tourAddStep3(l.narrator(), l.speakerUnselect()); }})});
    // Appending here, between adding a character and the world pages, is what gives the AI page
    // its place; without the option the world page moves up by one.
    if (options.withAi) {
        infos.append({TourPreviewKind::ai,
                      text(
                          std::pair<Glyph, Words>{Glyph::smartToyOutline, chats},
                          [](const AppLocalizations& l) { return l.tourAiTitle(); },
                          [](const AppLocalizations& l) { return l.tourAiBody(); },
                          {[](const AppLocalizations& l) { return l.tourAiStep1(l.allowAiCharacters()); },
                           [](const AppLocalizations& l) { return l.tourAiStep2(); },
                           [](const AppLocalizations& l) { return l.tourAiStep3(); }})});
    }
    infos.append({TourPreviewKind::world,
                  text(
                      std::pair<Glyph, Words>{Glyph::publicOutline, world},
                      [](const AppLocalizations& l) { return l.tourWorldTitle(); },
                      [](const AppLocalizations& l) { return l.tourWorldBody(l.world(), l.worldJoin()); })});
    infos.append(
        {TourPreviewKind::worldFilters,
         text(
             std::pair<Glyph, Words>{Glyph::publicOutline, world},
             [](const AppLocalizations& l) { return l.tourFiltersTitle(l.world()); },
             [](const AppLocalizations& l) { return l.tourFiltersBody(); },
             {[](const AppLocalizations& l) { return l.tourFiltersStep1(l.worldFilters(), l.world()); },
              [](const AppLocalizations& l) {
                  // The names of the settings and the button are passed in from their own entries,
                  // so the instructions quote the labels in the current language.
                  return l.tourFiltersStep2(l.worldSettingLanguage(), l.worldSettingGenre(),
                                            l.worldApplyFilters());
              },
              [](const AppLocalizations& l) { return l.tourFiltersStep3(l.worldShowMature()); }})});

    QList<QWidget*> pages;
    for (const Info& info : infos) {
        // Created under parent at first; the TourInfoPage made next moves it into its scroll area.
        // Inside this loop the name text means the block and hides the lambda above.
        auto* text = new TourTextBlock(info.text, parent);
        pages.append(new TourInfoPage(tourPreview(info.kind, previews), text, parent));
    }
    // Added outside the loop because it has neither preview nor text block; being appended after
    // the loop keeps it last.
    pages.append(new ReadyPage(options.onAction, parent));
    return pages;
}

}  // namespace zt
