/*
 * Builds the scrollable rules guide and the button that opens it in a bottom sheet. The scoring
 * table is driven by one static list of example rows: the dice come from a row's faces, the points
 * from running those faces through the rules, and the label from the catalogue. The guide is
 * assembled before it belongs to a window, so texts and colours are taken from a separate context
 * widget and passed down to the helpers. Many labels are also handed over together with the getter
 * for their text, so they can be read again from another catalogue.
 */
#include "features/games/presentation/farkle_guide.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/games/domain/farkle_rules.h"
#include "features/games/presentation/farkle_dice.h"
#include "features/games/presentation/games_look.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// The order here is the order on screen. The names end up in the object names of the table's
// widgets, so changing one changes how those are found. The list is built on first use and lives
// as long as the program, so callers may keep the reference.
const QList<FarkleGuideRow>& farkleGuideRows() {
    static const QList<FarkleGuideRow> rows{
        {FarkleGuideScore::one, u"one"_s, {1}},
        {FarkleGuideScore::five, u"five"_s, {5}},
        {FarkleGuideScore::threeOnes, u"threeOnes"_s, {1, 1, 1}},
        {FarkleGuideScore::threeOfAKind, u"threeOfAKind"_s, {4, 4, 4}},
        {FarkleGuideScore::fourOfAKind, u"fourOfAKind"_s, {3, 3, 3, 3}},
        {FarkleGuideScore::straight, u"straight"_s, {1, 2, 3, 4, 5, 6}},
        {FarkleGuideScore::threePairs, u"threePairs"_s, {2, 2, 4, 4, 6, 6}},
    };
    return rows;
}

QString farkleGuideLabel(FarkleGuideScore score, const AppLocalizations& l10n) {
    // There is no default branch, so a compiler can warn when an enumerator is added without a
    // label. The empty string after the switch is reached only by a value outside the enumeration.
    switch (score) {
        case FarkleGuideScore::one:
            return l10n.farkleGuideScoreOne();
        case FarkleGuideScore::five:
            return l10n.farkleGuideScoreFive();
        case FarkleGuideScore::threeOnes:
            return l10n.farkleGuideScoreThreeOnes();
        case FarkleGuideScore::threeOfAKind:
            // The multiplier follows the rules: three 4s divided by 4.
            return l10n.farkleGuideScoreThreeOfAKind(farkleScore({4, 4, 4}).value_or(0) / 4);
        case FarkleGuideScore::fourOfAKind:
            return l10n.farkleGuideScoreFourOfAKind();
        case FarkleGuideScore::straight:
            return l10n.farkleGuideScoreStraight();
        case FarkleGuideScore::threePairs:
            return l10n.farkleGuideScoreThreePairs();
    }
    return {};
}

qint64 farkleGuidePoints(const FarkleGuideRow& row) {
    // Faces that do not score show 0 points instead of failing, so an example the rules reject
    // appears as a plain 0 in the table.
    return farkleScore(row.faces).value_or(0);
}

FarkleGuideButton::FarkleGuideButton(QWidget* parent, const QWidget* context) : QToolButton(parent) {
    // Everything read in this constructor comes from `from`, since the button itself may not be in
    // a window yet.
    const QWidget* from = context ? context : parent;
    setObjectName(u"farkle-guide-button"_s);
    setFixedSize(32, 32);
    setAutoRaise(true);
    setIconSize(QSize(18, 18));
    setIcon(glyphIcon(Glyph::infoOutline, games::Colors::of(from).onSurfaceVariant, 18));
    setToolTip(AppLocalizations::of(from).farkleGuideTitle());
    setCursor(Qt::PointingHandCursor);
    // By the time of a click the button is on screen, so it can serve as the context itself. Being
    // the receiver too, it takes the connection with it when destroyed.
    connect(this, &QToolButton::clicked, this, [this] { showFarkleGuide(this); });
}

namespace {

// Wrapping is on unless the caller turns it off, as the points column does to keep a figure on one
// line.
QLabel* text(const QString& t, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = true) {
    QLabel* l = games::label(t, font, colour, parent);
    l->setWordWrap(wrap);
    return l;
}

QLabel* body(const QString& t, const games::Colors& c, QWidget* parent) {
    return text(t, games::bodyMedium(), c.onSurface, parent);
}

// The column has no spacing of its own, so the gaps around a heading, 20 above and 8 below, come
// from here.
void section(QVBoxLayout* column, QWidget* parent, const games::Colors& c, Glyph icon, const QString& title) {
    column->addSpacing(20);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new GlyphIcon(icon, 20, c.primary, parent));
    QLabel* t = text(title, games::titleSmall(QFont::Bold), c.onSurface, parent);
    // Gives assistive technology a hint that this label is a heading, which its larger type
    // conveys only to the eye.
    t->setAccessibleDescription(u"header"_s);
    // The stretch hands the title all the width beside the icon, so a long translation wraps
    // there.
    row->addWidget(t, 1);
    column->addLayout(row);
    column->addSpacing(8);
}

// A numbered step: the number in a filled circle, then its text.
class Step : public QWidget {
public:
    Step(int n, const QString& t, const games::Colors& c, QWidget* parent) : QWidget(parent), n_(n) {
        auto* row = new QHBoxLayout(this);
        // The left margin reserves room for the circle painted in `paintEvent`: 22 for the circle
        // and 10 of space before the text. The two have to change together. The 8 below separates
        // the steps, as the column adds nothing.
        row->setContentsMargins(32, 0, 0, 8);
        row->addWidget(body(t, c, this), 1);
        // The number is only painted, so it has to be put into the accessible name or a screen
        // reader would not get it.
        setAccessibleName(QString::number(n) + u". "_s + t);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Read again at each paint, so the circle takes the colours in force at that moment and
        // not those of construction.
        const games::Colors c = games::Colors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryContainer);
        p.drawEllipse(circle);
        p.setPen(c.onPrimaryContainer);
        p.setFont(games::labelMedium(800));
        p.drawText(circle, Qt::AlignCenter, QString::number(n_));
    }

private:
    int n_;
};

// The scoring table in its outlined box.
class ScoringTable : public QWidget {
public:
    ScoringTable(const AppLocalizations& l10n, const games::Colors& c, QWidget* parent) : QWidget(parent) {
        setObjectName(u"farkle-guide-scoring"_s);
        const QLocale locale;
        auto* column = new QVBoxLayout(this);
        // One pixel on all sides keeps the rows and dividers off the outline that `paintEvent`
        // draws beneath them.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        bool first = true;
        for (const FarkleGuideRow& row : farkleGuideRows()) {
            // A divider goes before a row, never after, so seven rows get six lines and none
            // touches the box's edge.
            if (!first) {
                auto* line = new QWidget(this);
                line->setFixedHeight(1);
                line->setAutoFillBackground(true);
                followRole(line, QPalette::Window, c.outlineVariant);
                column->addWidget(line);
            }
            first = false;
            auto* item = new QWidget(this);
            item->setObjectName(u"farkle-guide-score-"_s + row.name);
            auto* v = new QVBoxLayout(item);
            v->setContentsMargins(12, 10, 12, 10);
            v->setSpacing(4);
            auto* h = new QHBoxLayout;
            h->setSpacing(12);
            // No tap handler and no tumble are set, so these dice are still pictures, drawn at
            // rest as soon as an atlas or the plain path is in use.
            FarkleDiceInput dice;
            dice.faces = row.faces;
            dice.size = 28;
            dice.gap = 4;
            // Captures the row widget and not the catalogue reference, so a label is looked up in
            // the catalogue current when it is asked for. `item` is the parent of the dice and so
            // is there for as long as they are.
            dice.labelOf = [item](int v) { return followedCatalogue(item).farkleDie(v); };
            h->addWidget(new FarkleDice(dice, item));
            // The locale groups the digits, and the tabular font gives them equal widths so the
            // figures line up down the column.
            QLabel* points = text(locale.toString(farkleGuidePoints(row)),
                                  games::tabular(games::titleSmall(800)), c.onSurface, item, false);
            points->setObjectName(u"farkle-guide-points-"_s + row.name);
            points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The stretch fills the space beside the dice, and the right alignment then puts the
            // figures at one edge however many dice a row has.
            h->addWidget(points, 1);
            v->addLayout(h);
            QLabel* label =
                text(farkleGuideLabel(row.score, l10n), games::bodySmall(), c.onSurfaceVariant, item);
            label->setObjectName(u"farkle-guide-label-"_s + row.name);
            v->addWidget(label);
            column->addWidget(item);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const games::Colors c = games::Colors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Insetting by half a pixel centres the 1 px pen on whole pixels, which keeps the straight
        // edges sharp and the outline inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(shape, c.surfaceContainerHigh);
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawPath(shape);
    }
};

}  // namespace

FarkleGuide::FarkleGuide(const QWidget* context, QWidget* parent) : QScrollArea(parent) {
    setObjectName(u"farkle-guide"_s);
    // Ties the content's width to the viewport, so the labels wrap to fit. This is what makes it
    // reasonable to switch the horizontal scroll bar off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // Taken from `context` because this widget is not part of a window yet while it is being
    // built.
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const games::Colors c = games::Colors::of(context);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new GlyphIcon(Glyph::casino, 24, c.primary, content));
    QLabel* heading =
        followMadeText(text(l10n.farkleGuideTitle(), games::titleMedium(QFont::Bold), c.onSurface, content),
                       &AppLocalizations::farkleGuideTitle);
    heading->setAccessibleDescription(u"header"_s);
    title->addWidget(heading, 1);
    column->addLayout(title);
    section(column, content, c, Glyph::workspacePremium, l10n.farkleGuideGoalTitle());
    // The getter takes arguments, so a lambda carries them where the other texts pass a plain
    // member pointer. The numbers appear twice and must stay the same, or the text would change
    // when it is read again.
    column->addWidget(
        followMadeText(body(l10n.farkleGuideGoal(2, 6), c, content),
                       [a1 = 2, a2 = 6](const AppLocalizations& t) { return t.farkleGuideGoal(a1, a2); }));
    section(column, content, c, Glyph::casino, l10n.farkleGuideTurnTitle());
    column->addWidget(followMadeText(new Step(1, l10n.farkleGuideTurnRoll(), c, content),
                                     &AppLocalizations::farkleGuideTurnRoll));
    column->addWidget(followMadeText(new Step(2, l10n.farkleGuideTurnKeep(), c, content),
                                     &AppLocalizations::farkleGuideTurnKeep));
    column->addWidget(followMadeText(new Step(3, l10n.farkleGuideTurnNext(), c, content),
                                     &AppLocalizations::farkleGuideTurnNext));
    section(column, content, c, Glyph::block, l10n.farkleGuideFarkleTitle());
    column->addWidget(
        followMadeText(body(l10n.farkleGuideFarkle(), c, content), &AppLocalizations::farkleGuideFarkle));
    section(column, content, c, Glyph::autoAwesome, l10n.farkleGuideHotDiceTitle());
    column->addWidget(
        followMadeText(body(l10n.farkleGuideHotDice(), c, content), &AppLocalizations::farkleGuideHotDice));
    section(column, content, c, Glyph::tag, l10n.farkleGuideScoringTitle());
    // The points in the table are computed while it is being built, by the same rules function
    // that scores a throw.
    column->addWidget(new ScoringTable(l10n, c, content));
    column->addSpacing(8);
    column->addWidget(followMadeText(body(l10n.farkleGuideScoreNothing(), c, content),
                                     &AppLocalizations::farkleGuideScoreNothing));
    section(column, content, c, Glyph::hourglass, l10n.farkleTurnTimer());
    column->addWidget(
        followMadeText(body(l10n.farkleGuideTimer(), c, content), &AppLocalizations::farkleGuideTimer));
    section(column, content, c, Glyph::logout, l10n.farkleGuideLeavingTitle());
    column->addWidget(
        followMadeText(body(l10n.farkleGuideLeaving(), c, content), &AppLocalizations::farkleGuideLeaving));
    // Takes up the height left over when the sheet is taller than the text, so the sections stay
    // packed at the top.
    column->addStretch(1);
    // Comes last because a scroll area needs the layout in place when it receives its widget. It
    // also takes ownership of `content`, which had no parent until now.
    setWidget(content);
}

void showFarkleGuide(QWidget* context) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    // The opening height has to lie between the two limits below, here 0.85 between 0.4 and 0.95.
    options.heightFactor = 0.85;
    options.minHeightFactor = 0.4;
    options.maxHeightFactor = 0.95;
    options.scrollControlled = true;
    // The builder keeps the bare `context` pointer, so that widget must be alive when the sheet is
    // built. The result is dropped, so callers are not told when the guide closes.
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context, [context] { return new FarkleGuide(context); }, options, u"farkle-guide"_s);
    (void)shown;
}

}  // namespace zt
