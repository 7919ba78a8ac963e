/*
 * Lays the studio's tiles out in equal cells and draws the theme, painting, add and set tiles that
 * fill them. A page pass asks the grid for tiles by key and then calls `finish`, which drops the
 * tiles not asked for, takes the asked order and places the cells. Theme and set tiles keep a copy
 * of their data; their `set` stores it first and then refreshes the child widgets, so a kept tile
 * can be updated in place. Row height and name height grow with the same text scale, which keeps
 * names of two lines inside their cells.
 */
#include "features/dice/presentation/screens/dice_studio_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Works from the point size, so the font passed in must have one: a font set in pixels reports -1
// there. A weight of -1 leaves the font's own weight.
QFont sized(QFont font, qreal factor, int weight = -1) {
    font.setPointSizeF(font.pointSizeF() * factor);
    if (weight > 0) {
        font.setWeight(QFont::Weight(weight));
    }
    return font;
}

// The text scaler of the desktop: the application font against the design's 14 px body text.
qreal textScale(const QWidget* context) {
    // QFontInfo gives the size in pixels even when the font was set in points. 21 px gives 1.5; 12
    // px gives 0.86, which is raised to 1 so that cells don't shrink below the design.
    const int pixels = QFontInfo(context ? context->font() : QFont()).pixelSize();
    return std::max<qreal>(1.0, pixels / 14.0);
}

// QLabel draws its text with the WindowText role, so changing that one role recolours the label
// and leaves the rest of its palette alone.
void ink(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// For use inside a paint event, as it opens a painter on the widget itself.
void paintBox(QWidget* widget, bool fill, const QColor& border, qreal width) {
    const ZtTokens tokens = zt(widget);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill ? QBrush(tokens.colors.surface) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(border, width));
    // A stroke is centred on its path, so the box moves in by half the pen: a 2.5 px border is
    // inset 1.25 px and its outer half isn't clipped at the widget's edge.
    const qreal inset = width / 2;
    const qreal radius = tokens.borderRadius(12);
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

QLabel* nameBox(QWidget* parent) {
    auto* name = new QLabel(parent);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    name->setFont(sized(name->font(), 0.85));
    // A fixed height, whether the name takes one line or two, keeps the badges below level across
    // a row.
    name->setFixedHeight(DiceStudioGrid::nameHeightFor(parent));
    name->setContentsMargins(4, 0, 4, 0);
    // Presses fall through to the tile, which is the button; a label that took them would leave a
    // dead spot.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    return name;
}

// At most two lines, the second cut with an ellipsis.
QString twoLines(const QString& text, const QLabel* label, int width) {
    const QFontMetrics metrics(label->font());
    // The room is two widths less one average character, as wrapping at a word leaves part of the
    // first line empty. With width 100 and an average of 6 px, text up to 194 px stays whole and
    // longer text is cut to 188 px.
    if (metrics.horizontalAdvance(text) <= width * 2 - metrics.averageCharWidth()) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
}

}  // namespace

// The first match wins: a starter is named so before its id or origin is looked at, and a set
// theme is called a set even if its picture was uploaded. What is left counts as painted.
QString diceBadgeText(const DiceThemeSpec& theme, const AppLocalizations& texts) {
    if (theme.isStarter()) {
        return texts.diceBadgeStarter();
    }
    if (isDiceSetThemeId(theme.id)) {
        return texts.diceBadgeSet();
    }
    if (theme.origin == DiceArtOrigin::uploaded) {
        return texts.diceThemePhoto();
    }
    return texts.diceBadgePainted();
}

// ---- DiceStudioGrid ----

int DiceStudioGrid::heightFor(const QWidget* context) {
    // At scale 1 a cell is 91 + 47 = 138 px tall; at scale 1.5 the text part is 70.5, rounded up
    // to 71, which makes 162.
    return 91 + int(std::ceil(47 * textScale(context)));
}

int DiceStudioGrid::nameHeightFor(const QWidget* context) {
    return int(std::ceil(34 * textScale(context)));
}

DiceStudioGrid::DiceStudioGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Searches the tiles by object name, including those made since the last `finish`.
QWidget* DiceStudioGrid::find(const QString& key) const {
    for (QWidget* tile : order_) {
        if (tile->objectName() == key) {
            return tile;
        }
    }
    return nullptr;
}

// Ask for a key once per pass: a second request returns the same widget but lists it twice, so it
// would take up two cells.
QWidget* DiceStudioGrid::tile(const QString& key, const std::function<QWidget*(QWidget*)>& make) {
    QWidget* found = find(key);
    if (!found) {
        found = make(this);
        found->setObjectName(key);
        // A child added to a parent that is already visible stays hidden until it is shown.
        found->show();
        order_.append(found);
    }
    asked_.append(found);
    return found;
}

void DiceStudioGrid::finish() {
    for (QWidget* tile : order_) {
        if (!asked_.contains(tile)) {
            // Hidden at once because deletion waits for the event loop. The delay also lets a tile
            // whose own click led here finish its handler.
            tile->hide();
            tile->deleteLater();
        }
    }
    order_ = asked_;
    asked_.clear();
    updateGeometry();
    // Called directly, since a change of tiles or order needn't change the grid's size and so may
    // bring no resize event.
    place();
}

int DiceStudioGrid::columnsFor(int width) const {
    // Rounding up keeps cells at 120 px or less: 380 px gives 390 / 130 = 3 columns, 381 px
    // already gives 4 narrower ones. One column is the least, however small the width.
    return std::max(1, int(std::ceil(double(width + kGap) / (kMaxCell + kGap))));
}

int DiceStudioGrid::heightForWidth(int width) const {
    const int count = int(order_.size());
    if (count == 0) {
        return 0;
    }
    const int columns = columnsFor(width);
    // Integer division rounded up: 5 tiles in 3 columns give (5 + 2) / 3 = 2 rows, with one gap
    // between them.
    const int rows = (count + columns - 1) / columns;
    return rows * heightFor(this) + (rows - 1) * kGap;
}

QSize DiceStudioGrid::sizeHint() const {
    return {600, heightForWidth(600)};
}

QSize DiceStudioGrid::minimumSizeHint() const {
    return {kMaxCell, heightForWidth(std::max(kMaxCell, width()))};
}

void DiceStudioGrid::resizeEvent(QResizeEvent*) {
    place();
}

void DiceStudioGrid::place() {
    const int columns = columnsFor(width());
    const double cell = (width() - double(kGap) * (columns - 1)) / columns;
    const int height = heightFor(this);
    for (int i = 0; i < order_.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const int x = int(std::round(column * (cell + kGap)));
        // Both edges are rounded from the exact position, so rounding errors don't add up. At 381
        // px a cell is 87.75 wide: column 1 runs from 98 to 186, column 2 from 196 to 283, and the
        // last ends exactly at 381.
        const int right = int(std::round(column * (cell + kGap) + cell));
        order_[i]->setGeometry(x, row * (height + kGap), right - x, height);
    }
}

// ---- DiceDieTile ----

DiceDieTile::DiceDieTile(const DiceThemeSpec& theme, DiceAtlasSource atlases, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* area = new QWidget(this);
    area->setFixedSize(64, 64);
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    swatch_ = new DiceThemeSwatch(theme, 20, 64, false, area, std::move(atlases));
    ring_ = new ProgressSpinner(28, 2.5, std::nullopt, area);
    // Centres the 28 px ring over the 64 px swatch: (64 - 28) / 2 = 18.
    ring_->move(18, 18);
    ring_->hide();
    column->addWidget(area, 0, Qt::AlignHCenter);
    name_ = nameBox(this);
    column->addWidget(name_);
    badge_ = new QLabel(this);
    badge_->setAlignment(Qt::AlignCenter);
    QFont small = badge_->font();
    small.setPixelSize(9);
    badge_->setFont(small);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(badge_);
    column->addStretch(1);
    // Not part of the layout: the check mark floats in the top right corner and is moved there by
    // hand.
    check_ = new GlyphIcon(Glyph::checkCircle, 16, zt(parent ? parent : this).colors.primary, this);
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_->hide();
    set(theme, false, false);
}

QString DiceDieTile::badge() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    return painting_ ? texts.dicePainting() : diceBadgeText(theme_, texts);
}

void DiceDieTile::set(const DiceThemeSpec& theme, bool selected, bool painting) {
    // The fields come first because `badge()` below reads the theme and the painting flag from
    // them.
    theme_ = theme;
    selected_ = selected;
    painting_ = painting;
    const ZtTokens tokens = zt(this);
    swatch_->setSettings(theme, 20, 64, selected);
    ring_->setVisible(painting);
    name_->setText(twoLines(theme.name, name_, 100));
    badge_->setText(badge());
    QFont font = badge_->font();
    font.setWeight(theme.custom ? QFont::Bold : QFont::Normal);
    badge_->setFont(font);
    ink(badge_, theme.custom ? tokens.colors.secondary : tokens.colors.inkMuted);
    check_->setVisible(selected);
    check_->move(width() - 6 - 16, 6);
    setAccessibleName(theme.name);
    // Tells a screen reader what the thicker border and the check mark show; cleared when the
    // theme is no longer selected.
    setAccessibleDescription(selected ? AppLocalizations::of(this).diceInUse() : QString());
    update();
}

void DiceDieTile::paintEvent(QPaintEvent*) {
    // Placed again here because the grid may have resized the tile since `set`. In a 120 px cell
    // the 16 px mark lands at x = 98.
    check_->move(width() - 6 - 16, 6);
    const ZtTokens tokens = zt(this);
    paintBox(this, true, selected_ ? tokens.colors.primary : tokens.colors.line, selected_ ? 2.5 : 1);
}

// ---- DicePaintingTile ----

DicePaintingTile::DicePaintingTile(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new ProgressSpinner(28, 2.5, zt(parent ? parent : this).colors.secondary, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(10);
    auto* text =
        new QLabel(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).dicePainting(), this);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(sized(text->font(), 0.85));
    column->addWidget(text);
    column->addStretch(1);
}

void DicePaintingTile::paintEvent(QPaintEvent*) {
    paintBox(this, true, zt(this).colors.line, 1);
}

// ---- DiceAddTile ----

DiceAddTile::DiceAddTile(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    // The visible word sits in a child label, so the button needs a name of its own for assistive
    // tools.
    setAccessibleName(texts.diceAddTitle());
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* icon = new GlyphIcon(Glyph::add, 24, zt(parent ? parent : this).colors.inkMuted, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* text = new QLabel(texts.diceAdd(), this);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(sized(text->font(), 0.85));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text);
    column->addStretch(1);
}

void DiceAddTile::paintEvent(QPaintEvent*) {
    // Without a fill the page shows through, unlike the other tiles.
    paintBox(this, false, zt(this).colors.line, 1);
}

// ---- DiceSetTile ----

DiceSetTile::DiceSetTile(const DiceSet& set, DiceAtlasSource atlases, QWidget* parent)
    : QAbstractButton(parent), set_(set) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* area = new QWidget(this);
    area->setFixedSize(64, 64);
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    swatch_ = new DiceThemeSwatch(set.theme, 20, 64, true, area, std::move(atlases));
    ring_ = new ProgressSpinner(28, 2.5, std::nullopt, area);
    ring_->move(18, 18);
    ring_->hide();
    column->addWidget(area, 0, Qt::AlignHCenter);
    name_ = nameBox(this);
    column->addWidget(name_);
    // The stretches on both sides centre mark and label together. A hidden mark takes no room, so
    // a price stands centred on its own.
    auto* line = new QHBoxLayout;
    line->setSpacing(3);
    line->addStretch(1);
    check_ = new GlyphIcon(Glyph::check, 12, zt(parent ? parent : this).colors.primary, this);
    line->addWidget(check_);
    label_ = new QLabel(this);
    QFont small = label_->font();
    small.setPixelSize(9);
    small.setWeight(QFont::Bold);
    label_->setFont(small);
    line->addWidget(label_);
    line->addStretch(1);
    column->addLayout(line);
    column->addStretch(1);
    // The casts give the list a single element type; `check_` is already a QWidget pointer.
    for (QWidget* child : {static_cast<QWidget*>(name_), check_, static_cast<QWidget*>(label_)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // `this->` is needed because the parameter `set` hides the method of that name.
    this->set(set, false);
}

QString DiceSetTile::label() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    return set_.owned ? texts.diceSetOwned() : texts.diceSetPrice(set_.costCredits);
}

void DiceSetTile::set(const DiceSet& set, bool buying) {
    // Stored before `label()` is called, which reads the owned flag and the price from here.
    set_ = set;
    buying_ = buying;
    const ZtTokens tokens = zt(this);
    swatch_->setSettings(set.theme, 20, 64, true);
    ring_->setVisible(buying);
    name_->setText(twoLines(set.name, name_, 100));
    check_->setVisible(set.owned);
    label_->setText(label());
    ink(label_, set.owned ? tokens.colors.primary : tokens.colors.secondary);
    setAccessibleName(set.name + u", "_s + label());
    update();
}

void DiceSetTile::paintEvent(QPaintEvent*) {
    paintBox(this, true, zt(this).colors.line, 1);
}

}  // namespace zt
