/*
 * Draws the mention panel and keeps its state: the candidates, the current tab, the highlighted
 * row and whether the user has chosen a tab. Taps on the tab bar, keys handed over by the composer
 * and new inputs change that state, then go through refresh(), which sets counts, visibility and
 * height and rebuilds the rows. The rows reach the painted list as immutable-looking snapshots, so
 * a change of highlight or picture address shows only after fillRows() runs again. Picks leave
 * through the onPick callback.
 */
#include "features/chat/presentation/mentions/mention_picker.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/utils/display_text.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "features/character/presentation/list/character_picture_addresses.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

QFont sized(QFont font, int pixels, int weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

}  // namespace

// The two tabs, each a label and a count pill; a tap chooses the tab.
class MentionTabBar : public QWidget {
public:
    MentionTabBar(MentionPicker& picker, QWidget* parent) : QWidget(parent), picker_(picker) {
        setObjectName(u"mention_tabs"_s);
        // The extra pixel holds the divider painted at y = kTabHeight, below both tab rectangles.
        setFixedHeight(MentionPicker::kTabHeight + 1);
        setCursor(Qt::PointingHandCursor);
    }
    void setCounts(int people, int characters) {
        counts_[0] = people;
        counts_[1] = characters;
        update();
    }
    // The rectangle of tab 0 ("mention_tab_users") or 1 ("mention_tab_characters").
    QRect tabRect(int tab) const {
        // The second tab takes the remainder of an odd width: at 421 px the tabs are 210 and 211
        // wide, so no column is left without a tab.
        const int half = width() / 2;
        return tab == 0 ? QRect(0, 0, half, MentionPicker::kTabHeight)
                        : QRect(half, 0, width() - half, MentionPicker::kTabHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        const AppLocalizations& l10n = AppLocalizations::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString labels[2] = {l10n.mentionTabPeople(), l10n.mentionTabCharacters()};
        for (int tab = 0; tab < 2; ++tab) {
            const QRect box = tabRect(tab);
            const bool selected = picker_.tab() == tab;
            const QFont font = sized(this->font(), 14, selected ? QFont::Bold : QFont::Medium);
            const QFont countFont = sized(this->font(), 11, QFont::DemiBold);
            const QString count = QString::number(counts_[tab]);
            // The minimum of 18 equals the pill's height, so with a radius of 9 a one-digit count
            // sits in a circle; longer counts widen it with 5 px on either side.
            const int pillWidth = std::max(18, QFontMetrics(countFont).horizontalAdvance(count) + 10);
            // What the label may use once 16 px of margin, the 6 px gap and the pill are taken
            // off. In a very narrow bar this goes negative, hence the floor of 0 when eliding.
            const int room = box.width() - 16 - 6 - pillWidth;
            const QString label =
                QFontMetrics(font).elidedText(labels[tab], Qt::ElideRight, std::max(room, 0));
            const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
            // Centres label, gap and pill as one group: in a 210 px tab with a 60 px label and an
            // 18 px pill, the group starts (210 - 60 - 6 - 18) / 2 = 63 px in.
            const int left = box.left() + (box.width() - labelWidth - 6 - pillWidth) / 2;
            painter.setFont(font);
            painter.setPen(selected ? scheme.primary : scheme.onSurfaceVariant);
            painter.drawText(QRect(left, box.top(), labelWidth + 1, box.height()), Qt::AlignVCenter, label);
            const QRectF pill(left + labelWidth + 6, box.center().y() - 9, pillWidth, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? scheme.primaryContainer : scheme.surfaceContainerHighest);
            painter.drawRoundedRect(pill, 9, 9);
            painter.setFont(countFont);
            painter.setPen(selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant);
            painter.drawText(pill, Qt::AlignCenter, count);
            if (selected) {
                // QRect::bottom() is the last row inside the box, 39 here, so the 3 px bar covers
                // 37 to 39 and ends right above the divider.
                painter.fillRect(QRectF(box.left() + 12, box.bottom() - 2, box.width() - 24, 3),
                                 scheme.primary);
            }
        }
        painter.fillRect(QRect(0, MentionPicker::kTabHeight, width(), 1), scheme.outlineVariant);
    }
    // The tab is chosen on release, by where the pointer is then. The rectangles do not overlap,
    // so at most one matches, and a release on the divider or outside the bar chooses nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        for (int tab = 0; tab < 2; ++tab) {
            if (tabRect(tab).contains(at)) {
                picker_.chooseTab(tab);
            }
        }
    }

private:
    MentionPicker& picker_;
    int counts_[2] = {0, 0};
};

// A row of the picker on the app's painted list: the candidate, whether it is highlighted, and the
// player's line ("You" or the owner's name), already in the reader's language.
struct MentionRowData : PaintedRowData {
    // A copy, so the row stays valid after setInputs() replaces the picker's lists.
    MentionCandidate candidate;
    bool highlighted = false;
    QString ownerLine;
    // Resolved by MentionPicker::faceUrl() when the row is built; without a value the row draws
    // the initial.
    std::optional<QString> faceUrl;
};

struct MentionRowLayout : PaintedRowLayout {
    std::shared_ptr<InstantImagePaint> face;   // null: the initial
    std::shared_ptr<InstantImagePaint> owner;  // the player's tiny face; null: their initial
};

constexpr int kMentionRowKind = 1;
constexpr double kFace = diameterOf(AvatarSize::medium);
constexpr double kOwnerFace = 16;

class MentionRowKind : public PaintedRowDelegate {
public:
    // The font is taken once, at construction; the list is not owned and supplies the clock for
    // the pictures.
    MentionRowKind(QFont font, PaintedList* list) : font_(std::move(font)), list_(list) {}

    // Prepares the pictures for one row; the height is the same for every row, which reveal()
    // counts on when it computes positions by multiplication.
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override {
        const MentionRowData& data = dataAs<MentionRowData>(row);
        auto layout = std::make_shared<MentionRowLayout>();
        layout->height = MentionPicker::kRowHeight;
        auto picture = [&](const std::optional<QString>& url,
                           double side) -> std::shared_ptr<InstantImagePaint> {
            // A missing or invalid address yields null, which paint() passes on so that the
            // initial is drawn.
            if (!list_ || !CharacterAvatar::isValidUrl(url)) {
                return nullptr;
            }
            InstantImageOptions options;
            options.width = side;
            options.height = side;
            return rowPicture(AppImages::avatar(*url, side, context.pixelRatio), options, list_->clock(),
                              list_, row.key, true);
        };
        layout->face = picture(data.faceUrl, kFace);
        // The same condition under which paint() draws the owner's line, so a picture is not
        // requested for a row that would not show it.
        if (!data.candidate.isAi && !data.ownerLine.isEmpty()) {
            layout->owner = picture(data.candidate.ownerPicture, kOwnerFace);
        }
        return layout;
    }
    double estimatedHeight(const PaintedRow&, int) const override { return MentionPicker::kRowHeight; }
    bool movingAt(const PaintedRow&, const PaintedRowLayout& layout, qint64 nowMs) const override {
        // The cast holds because layout() above creates every layout of this kind as a
        // MentionRowLayout.
        const auto& l = static_cast<const MentionRowLayout&>(layout);
        return (l.face && l.face->moving(nowMs)) || (l.owner && l.owner->moving(nowMs));
    }

    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override {
        const MentionRowData& data = dataAs<MentionRowData>(row);
        const auto& faces = static_cast<const MentionRowLayout&>(layout);
        const MentionCandidate& c = data.candidate;
        const ThemeColors& colors = context.tokens->colors;
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 4 px at the sides and 2 px above and below, so the tints of neighbouring rows
        // stay 4 px apart. All later positions are relative to this box.
        const QRectF box(4, 2, context.width - 8, MentionPicker::kRowHeight - 4);
        if (data.highlighted || context.hovered) {
            QColor tint = colors.primary;
            // The keyboard highlight wins over hover, so a row that is both gets the stronger
            // tint.
            tint.setAlphaF(data.highlighted ? 0.12f : 0.06f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(box, 12, 12);
        }
        _Initial::paintUnder(painter, QRectF(box.left() + 12, box.center().y() - kFace / 2, kFace, kFace),
                             faces.face.get(), c.name(), context.nowMs, *context.tokens);
        const qreal textLeft = box.left() + 12 + kFace + 16;
        const qreal textWidth = box.right() - 12 - textLeft;
        // Without an "AI" pill or an owner's line the name is centred in the whole box instead of
        // sitting in the upper half.
        const bool twoLines = c.isAi || !data.ownerLine.isEmpty();
        const QFont title = sized(font_, 15, QFont::DemiBold);
        painter.setFont(title);
        painter.setPen(colors.ink);
        const QRectF titleBox(textLeft, twoLines ? box.top() + 8 : box.top(), textWidth,
                              twoLines ? 22 : box.height());
        painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(title).elidedText(c.name(), Qt::ElideRight, int(textWidth)));
        if (c.isAi) {
            const QRectF pill(textLeft, box.top() + 32, 24, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.secondary);
            painter.drawRoundedRect(pill, 8, 8);
            painter.setPen(colors.onSecondary);
            painter.setFont(sized(font_, 10, QFont::Bold));
            painter.drawText(pill, Qt::AlignCenter, u"AI"_s);
        } else if (!data.ownerLine.isEmpty()) {
            // The initial comes from the owner's real name, not from ownerLine, which may be the
            // word for "You" when the reader plays the character.
            _Initial::paintUnder(painter, QRectF(textLeft, box.top() + 32, kOwnerFace, kOwnerFace),
                                 faces.owner.get(), c.ownerName.value_or(data.ownerLine), context.nowMs,
                                 *context.tokens);
            const QFont small = sized(font_, 12);
            painter.setFont(small);
            painter.setPen(colors.inkMuted);
            // The text starts 22 px in: the 16 px face plus a 6 px gap. The same 22 px come off
            // the width used for eliding.
            painter.drawText(
                QRectF(textLeft + 22, box.top() + 30, textWidth - 22, 20), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(small).elidedText(data.ownerLine, Qt::ElideRight, int(textWidth - 22)));
        }
    }

private:
    QFont font_;
    PaintedList* list_;
};

// The order matters: refresh() at the end uses the tab bar, model, list, empty line and picture
// addresses, so all of them must exist by then.
MentionPicker::MentionPicker(QString query, MentionCandidates candidates, OnPick onPick, int maxHeight,
                             async::Clock& clock, QWidget* parent, MediaService* media)
    : QWidget(parent),
      query_(std::move(query)),
      candidates_(std::move(candidates)),
      onPick_(std::move(onPick)),
      maxHeight_(maxHeight) {
    setObjectName(u"mention_picker"_s);
    pictures_ = new CharacterPictureAddresses(media, this);
    // A character's picture address arrived: its row draws the picture instead of the initial.
    connect(pictures_, &CharacterPictureAddresses::resolved, this, [this] { fillRows(); });
    // The accessible name is looked up only where a localization scope is found; a picker built
    // outside one goes without it.
    if (LocalizationScope::nearest(parent != nullptr ? static_cast<QObject*>(parent) : this) != nullptr) {
        setAccessibleName(AppLocalizations::of(parent != nullptr ? static_cast<QObject*>(parent) : this)
                              .mentionPopupLabel());
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    tabs_ = new MentionTabBar(*this, this);
    column->addWidget(tabs_);
    rowsModel_ = new PaintedListModel(this);
    rowsView_ = new PaintedList(clock, this);
    rowsView_->setObjectName(u"mention_rows"_s);
    rowsView_->setFrameShape(QFrame::NoFrame);
    // Focus stays where the user types; the arrow keys reach the picker through handleKey()
    // instead.
    rowsView_->setFocusPolicy(Qt::NoFocus);
    // The panel's surface shows through between the rows.
    rowsView_->setAutoFillBackground(false);
    rowsView_->viewport()->setAutoFillBackground(false);
    rowsView_->viewport()->setCursor(Qt::PointingHandCursor);
    rowsView_->setDelegate(kMentionRowKind, std::make_shared<MentionRowKind>(font(), rowsView_));
    rowsView_->setModel(rowsModel_);
    connect(rowsView_, &PaintedList::rowClicked, this, [this](qsizetype index, int, QPointF) {
        const QList<MentionCandidate>& rows = rowsOf(tab_);
        if (index >= 0 && index < rows.size() && onPick_) {
            // Copied before the call, because the callback may lead to setInputs(), which would
            // replace the list this row lives in.
            const Mention mention = rows.at(index).mention;
            onPick_(mention);
        }
    });
    column->addWidget(rowsView_);
    empty_ = new QLabel(this);
    empty_->setObjectName(u"mention_empty"_s);
    empty_->setContentsMargins(16, 12, 16, 12);
    column->addWidget(empty_);
    // Lets a picker opened with matches only among the characters start on that tab, before the
    // first refresh() draws anything.
    followMatches(false);
    refresh();
}

MentionPicker::~MentionPicker() = default;

// fillRows() tells the tabs apart by the "mention_user_" start of this key, so a change of format
// must be made there too.
QString MentionPicker::rowKey(const MentionCandidate& candidate) {
    return u"mention_"_s + mentionKindName(candidate.mention.kind) + u'_' + candidate.mention.id;
}

// For a character the answer may change from none to an address later; the resolved signal then
// rebuilds the rows, which ask again.
std::optional<QString> MentionPicker::faceUrl(const MentionCandidate& candidate) {
    if (candidate.mention.kind == MentionKind::character) {
        return pictures_->ofImage(candidate.avatarImageId);
    }
    return candidate.picture;
}

// The reference points into candidates_ and is good only until setInputs() assigns new lists.
const QList<MentionCandidate>& MentionPicker::rowsOf(int tab) const {
    return tab == people ? candidates_.people : candidates_.characters;
}

void MentionPicker::setInputs(QString query, MentionCandidates candidates) {
    // Compared before the move below overwrites query_. With an unchanged query, as when
    // candidates load late, the highlight keeps its index.
    const bool queryChanged = query != query_;
    query_ = std::move(query);
    candidates_ = std::move(candidates);
    followMatches(queryChanged);
    refresh();
}

void MentionPicker::setMaxHeight(int maxHeight) {
    maxHeight_ = maxHeight;
    refresh();
}

// Brings tab and highlight in line with new candidates. It leaves an empty tab for one with
// matches only while the user has not chosen, and resets a highlight that fell off the end: index
// 4 with 3 rows left becomes 0.
void MentionPicker::followMatches(bool queryChanged) {
    const int other = 1 - tab_;
    if (!tabChosen_ && rowsOf(tab_).isEmpty() && !rowsOf(other).isEmpty()) {
        tab_ = other;
        highlighted_ = 0;
    }
    if (queryChanged || highlighted_ >= rowsOf(tab_).size()) {
        highlighted_ = 0;
    }
}

// Even a tap on the current tab counts as a choice and stops automatic switching, but then the
// highlight and scroll position stay.
void MentionPicker::chooseTab(int tab) {
    tabChosen_ = true;
    if (tab != tab_) {
        tab_ = tab;
        highlighted_ = 0;
        rowsView_->setOffset(0);
    }
    refresh();
}

// Sets neither highlight nor rows: move() does both right after, since the row to land on depends
// on the direction.
void MentionPicker::switchTo(int tab) {
    tabChosen_ = true;
    tab_ = tab;
}

// A false result hands the key back to the composer. Arrows count as used even when the highlight
// cannot move.
bool MentionPicker::handleKey(const ComposerKey& event, const std::function<void()>& onClose) {
    switch (mentionKeyOf(event)) {
        case MentionKey::pass:
            return false;
        case MentionKey::close:
            if (onClose) {
                onClose();
            }
            return true;
        case MentionKey::pick: {
            const QList<MentionCandidate>& rows = rowsOf(tab_);
            // With nothing to pick, Enter or Tab is not consumed, so the composer can act on it.
            if (rows.isEmpty()) {
                return false;
            }
            const Mention mention = rows.at(std::clamp(highlighted_, 0, int(rows.size()) - 1)).mention;
            if (onPick_) {
                onPick_(mention);
            }
            return true;
        }
        case MentionKey::up:
            move(-1);
            return true;
        case MentionKey::down:
            move(1);
            return true;
    }
    return false;
}

// Crosses tabs only at the shared edge and only if the other tab has rows. With two people and one
// character, Down from person 1 gives target 2, past the end, so character 0; Up from there gives
// -1, so person 2 - 1 = 1. At the outer ends the clamp holds the highlight in place.
void MentionPicker::move(int delta) {
    int target = highlighted_ + delta;
    int tab = tab_;
    if (tab == people && target >= rowsOf(people).size() && !rowsOf(characters).isEmpty()) {
        tab = characters;
        target = 0;
    } else if (tab == characters && target < 0 && !rowsOf(people).isEmpty()) {
        tab = people;
        target = int(rowsOf(people).size()) - 1;
    }
    const QList<MentionCandidate>& rows = rowsOf(tab);
    // Returns before switchTo(), so an arrow that finds no row does not count as choosing a tab.
    if (rows.isEmpty()) {
        return;
    }
    target = std::clamp(target, 0, int(rows.size()) - 1);
    if (tab != tab_) {
        switchTo(tab);
    }
    highlighted_ = target;
    // The rows must be refilled and the height set before reveal() measures the viewport.
    refresh();
    reveal(target);
}

// Scrolls just far enough to show the whole row. With a 275 px viewport at offset 0, row 5 spans
// 300 to 360, so the offset becomes 360 - 275 = 85; a row already in view leaves it alone.
void MentionPicker::reveal(int index) {
    rowsView_->layoutNow();
    const double viewport = rowsView_->viewportHeight();
    const double top = double(index) * kRowHeight;
    const double bottom = top + kRowHeight;
    double offset = rowsView_->offset();
    if (top < offset) {
        offset = top;
    } else if (bottom > offset + viewport) {
        offset = bottom - viewport;
    }
    rowsView_->setOffset(std::clamp(offset, 0.0, std::max(0.0, rowsView_->maxOffset())));
}

void MentionPicker::refresh() {
    tabs_->setCounts(int(candidates_.people.size()), int(candidates_.characters.size()));
    const QList<MentionCandidate>& rows = rowsOf(tab_);
    const bool none = rows.isEmpty();
    rowsView_->setVisible(!none);
    empty_->setVisible(none);
    if (none) {
        const AppLocalizations& l10n =
            AppLocalizations::of(parentWidget() != nullptr ? parentWidget() : this);
        // A query of only spaces counts as none, so the line speaks of an empty chat rather than a
        // failed search.
        empty_->setText(!query_.trimmed().isEmpty() ? l10n.mentionNoMatch()
                        : tab_ == characters        ? l10n.noCharactersInChat()
                                                    : l10n.mentionNoOneElse());
    }
    // The 5 is the divider pixel plus the column's bottom margin of 4. With a maximum of 320 the
    // list may take 275 px: two rows get 120, five would need 300 and scroll.
    const int listHeight = std::min(int(rows.size()) * kRowHeight, std::max(0, maxHeight_ - kTabHeight - 5));
    rowsView_->setFixedHeight(std::max(listHeight, 0));
    fillRows();
    tabs_->update();
    // sizeHint() depends on the list's height and the empty line, so the parent layout has to ask
    // again.
    updateGeometry();
}

// Rebuilds the current tab's rows without touching visibility or height, which is why an arriving
// picture address can call it alone.
void MentionPicker::fillRows() {
    const AppLocalizations* l10n =
        LocalizationScope::nearest(this) != nullptr ? &AppLocalizations::of(this) : nullptr;
    QList<PaintedRow> next;
    const QList<MentionCandidate>& rows = rowsOf(tab_);
    next.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto data = std::make_shared<MentionRowData>();
        data->candidate = rows.at(i);
        data->highlighted = i == highlighted_;
        data->faceUrl = faceUrl(rows.at(i));
        // AI characters and those without an owner keep an empty ownerLine, which layout() and
        // paint() read as no owner to show. Without a localization scope the reader's own
        // character shows the owner's name instead of "You".
        if (!rows.at(i).isAi && rows.at(i).ownerName) {
            data->ownerLine =
                rows.at(i).mine && l10n != nullptr ? l10n->tourSampleYou() : *rows.at(i).ownerName;
        }
        next.append({rowKey(rows.at(i)), kMentionRowKind, std::move(data)});
    }
    // Another tab shows other people: start its list afresh instead of morphing one into the other.
    if (!rowsModel_->rows().isEmpty() && !next.isEmpty() &&
        (rowsModel_->rows().first().key.startsWith(u"mention_user_"_s) !=
         next.first().key.startsWith(u"mention_user_"_s))) {
        rowsModel_->reset(next);
    } else {
        // Within one tab, or when either list is empty, the model is updated by key rather than
        // reset.
        rowsModel_->update(next);
    }
}

// Tabs, divider, body and bottom margin, capped at the maximum: two rows give 40 + 1 + 120 + 4 =
// 165. The list's height is the one refresh() fixed last, so refresh() has to run first.
QSize MentionPicker::sizeHint() const {
    const int body = rowsOf(tab_).isEmpty() ? empty_->sizeHint().height() : rowsView_->height();
    return {QWidget::sizeHint().width(), std::min(maxHeight_, kTabHeight + 1 + body + 4)};
}

}  // namespace zt
