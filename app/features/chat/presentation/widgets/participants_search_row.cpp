/*
 * Shows a search field and a sort chip side by side, or the chip underneath when the row is
 * narrow. Typed text goes straight to the caller's callback. A menu pick is only reported through
 * choose; the label, the check mark and the chip's width change when the caller calls setSort.
 * place and heightForWidth apply the same width test, and have to keep doing so, or the height
 * promised to the layout would not fit the geometry set.
 */
#include "features/chat/presentation/widgets/participants_search_row.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// Used both to paint the label and to measure it in chipWidthFor; with two different fonts the
// chip would be too wide or would cut its label.
QFont largeLabel(const QFont& base) {
    QFont font = base;
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

// Takes the part after the dot, so "ParticipantSort.newest" gives "newest".
QString memberName(ParticipantSort sort) {
    return participantSortName(sort).section(u'.', 1);
}

// The chip's face: a stadium outline holding the sort icon, the label cut with an ellipsis and a
// drop-down arrow (12 + 18 + 6 before the label, 4 + 18 + 8 after it: the 66 of `chipWidthFor`).
class SortChip : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Draws the whole button itself without calling the base class.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        // The half-pixel inset puts the 1 px pen on pixel centres, so the outline stays sharp and
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        QColor fill = tokens.colors.ink;
        // Pressed wins over hovered; at rest the alpha is 0 and the background shows through.
        fill.setAlphaF(isDown() ? 0.12 : underMouse() ? 0.06 : 0);
        p.setPen(QPen(hasFocus() ? tokens.colors.primary : tokens.colors.line, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        const qreal middle = box.center().y();
        paintGlyph(p, Glyph::filterList, QRectF(12, middle - 9, 18, 18), tokens.colors.ink);
        p.setFont(largeLabel(font()));
        p.setPen(tokens.colors.ink);
        // A 100 px chip leaves 34 px for the label. The clamp at 0 keeps the rectangle valid when
        // the row is narrower than 66.
        const QRectF label(36, 0, std::max(0, width() - 66), height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, label.width()));
        // Centre of the 18 px arrow box, 8 px from the right edge: 83 on a 100 px chip, with the
        // triangle from 78 to 88.
        const qreal arrow = width() - 8 - 9;
        QPainterPath down;
        down.moveTo(arrow - 5, middle - 2.5);
        down.lineTo(arrow + 5, middle - 2.5);
        down.lineTo(arrow, middle + 2.5);
        down.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.inkMuted);
        p.drawPath(down);
    }
};

}  // namespace

ParticipantsSearchRow::ParticipantsSearchRow(QString text, std::function<void(const QString&)> onChanged,
                                             ParticipantSort sort, QList<ParticipantSort> sorts,
                                             std::function<void(ParticipantSort)> onSortChosen,
                                             QWidget* parent)
    : QWidget(parent), sort_(sort), sorts_(std::move(sorts)), onSortChosen_(std::move(onSortChosen)) {
    setObjectName(QStringLiteral("participants-search-row"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    field_ = followMadeText(new SearchField(texts.participantsSearchHint(), QMargins(0, 0, 0, 0), this),
                            &AppLocalizations::participantsSearchHint);
    followPlaceholder(field_->lineEdit(), &AppLocalizations::participantsSearchHint);
    field_->setObjectName(QStringLiteral("participants-search"));
    // Set before the callback is installed, so the initial text is not reported as a change.
    field_->setText(text);
    field_->setOnChanged(std::move(onChanged));
    chip_ = new SortChip(this);
    chip_->setObjectName(QStringLiteral("participants-sort"));
    chip_->setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover fill in paintEvent relies on.
    chip_->setAttribute(Qt::WA_Hover);
    followToolTip(chip_, &AppLocalizations::participantsSortMenu);
    chip_->setPopupMode(QToolButton::InstantPopup);
    chip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip_->setFont(largeLabel(font()));
    menu_ = new QMenu(chip_);
    chip_->setMenu(menu_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes last because it needs the chip and the menu and places the field too.
    setSort(sort);
}

// Rounding up keeps a fractional advance from being elided: 50.2 becomes 51, and the chip 117.
int ParticipantsSearchRow::chipWidthFor(const QString& label) const {
    return int(std::ceil(QFontMetricsF(largeLabel(font())).horizontalAdvance(label))) + 66;
}

// Stores the sort first, since rebuildMenu compares with it, and sets the text before place, which
// measures it. Does not call onSortChosen_.
void ParticipantsSearchRow::setSort(ParticipantSort sort) {
    sort_ = sort;
    const ZtTokens tokens = zt(this);
    chip_->setText(participantSortLabel(AppLocalizations::of(this), sort));
    setThemedIcon(chip_, Glyph::filterList, &ThemeColors::ink, 18);
    rebuildMenu();
    place(width());
}

void ParticipantsSearchRow::rebuildMenu() {
    menu_->clear();
    const ZtTokens tokens = zt(this);
    for (const ParticipantSort sort : sorts_) {
        QAction* action = menu_->addAction(participantSortLabel(AppLocalizations::of(this), sort));
        action->setObjectName(QStringLiteral("participants-sort-") + memberName(sort));
        action->setIcon(sort == sort_ ? glyphIcon(Glyph::check, tokens.colors.primary, 18) : QIcon());
        connect(action, &QAction::triggered, this, [this, sort] { choose(sort); });
    }
}

void ParticipantsSearchRow::choose(ParticipantSort sort) {
    if (onSortChosen_) {
        onSortChosen_(sort);
    }
}

// With a 120 px chip, a width of 318 leaves exactly 190 for the field and stays on one line; 317
// leaves 189 and adds the gap and the chip's 36 px.
int ParticipantsSearchRow::heightForWidth(int width) const {
    const int chip = std::min(width, chipWidthFor(chip_->text()));
    const bool one = width - chip - kGap >= kMinFieldWidth;
    const int fieldHeight = SearchField::kHeight;
    return one ? fieldHeight : fieldHeight + kGap + 36;
}

QSize ParticipantsSearchRow::sizeHint() const {
    return {400, heightForWidth(400)};
}

void ParticipantsSearchRow::resizeEvent(QResizeEvent*) {
    place(width());
}

void ParticipantsSearchRow::place(int width) {
    const int chip = std::min(width, chipWidthFor(chip_->text()));
    oneLine_ = width - chip - kGap >= kMinFieldWidth;
    if (oneLine_) {
        field_->setGeometry(0, 0, width - chip - kGap, SearchField::kHeight);
        chip_->setGeometry(width - chip, (SearchField::kHeight - 36) / 2, chip, 36);
    } else {
        field_->setGeometry(0, 0, width, SearchField::kHeight);
        chip_->setGeometry(0, SearchField::kHeight + kGap, chip, 36);
    }
    // The label may have changed the height wanted at this width, so the parent layout has to ask
    // again.
    updateGeometry();
}

}  // namespace zt
