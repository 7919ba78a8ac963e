/*
 * Draws the profile sections of a character for reading, one block per section that has entries,
 * and leaves sections without entries out. The view builds one SectionView per shown section; each
 * draws a header and then a body chosen by the section's kind: a two-column table, person rows, a
 * timeline or paragraphs. A spoiler section starts with only its header and a reveal button, and
 * it is torn down and rebuilt whenever it is revealed or hidden. A person row shows the entry's
 * own text first, then loads the linked character in a coroutine and redraws itself with the
 * result.
 */
#include "features/character/presentation/profile/profile_sections_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/images/instant_image.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/label_face.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The plain text format makes Qt show entry text literally, so tags typed by a user appear as
// characters and are not rendered as rich text.
QLabel* plain(const QString& text, int px, QFont::Weight weight, const QColor& colour, QWidget* parent,
              bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    setLabelFace(label, px, weight, colour);
    return label;
}

// No value and a value of only spaces both come back as an empty string, so callers need one
// isEmpty() test to decide whether a line is shown at all.
QString nonEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

// The timeline's rail beside one row: a segment above the dot (not for the first row), the dot, and a
// line down to the row's end (not for the last), so the rows draw one continuous line.
class TimelineRail : public QWidget {
public:
    TimelineRail(bool first, bool last, QColor colour, QWidget* parent)
        : QWidget(parent), first_(first), last_(last), colour_(std::move(colour)) {
        setFixedWidth(20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The dot's centre lies at y 9 with radius 4.5, and the lines stop 5 away from it: the
        // upper one runs from 0 to 4, the lower one from 14 to the row's end. That keeps both
        // lines out of the hollow ring.
        const double x = width() / 2.0;
        const double dotY = 9;
        p.setPen(QPen(withAlpha(colour_, 0.4), 2));
        if (!first_) {
            p.drawLine(QPointF(x, 0), QPointF(x, dotY - 5));
        }
        if (!last_) {
            p.drawLine(QPointF(x, dotY + 5), QPointF(x, height()));
        }
        p.setPen(QPen(colour_, 2));
        p.setBrush(Qt::transparent);
        p.drawEllipse(QPointF(x, dotY), 4.5, 4.5);
    }

private:
    bool first_;
    bool last_;
    QColor colour_;
};

// One section with its header and body. The section is copied, but the inputs are held by
// reference to the view's own member and read again on every rebuild, so this widget must not be
// used beyond the view that made it.
class SectionView : public QWidget {
public:
    SectionView(const ProfileSection& section, std::optional<Glyph> icon,
                const ProfileSectionsView::Inputs& inputs, QWidget* parent)
        : QWidget(parent), section_(section), icon_(icon), inputs_(inputs) {
        setObjectName(u"profile-section-"_s + section.title);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(8);
        build();
    }

    QList<ProfilePersonRow*> people() const { return findChildren<ProfilePersonRow*>(); }

private:
    bool hidden() const { return section_.spoiler && !revealed_; }

    // Empties the column and builds it anew for the new state. The state has to change first,
    // because build() reads it through hidden().
    void setRevealed(bool revealed) {
        revealed_ = revealed;
        while (QLayoutItem* item = column_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // The call comes from the clicked signal of a button inside this very column, so
                // deleting at once would destroy the sender while it is still emitting.
                // deleteLater() waits for the event loop, and hide() takes the old widget off the
                // screen until then.
                w->deleteLater();
                w->hide();
            }
            // takeAt() hands the layout item to the caller. Deleting the item does not delete its
            // widget, which is why the widget is dealt with separately above.
            delete item;
        }
        build();
    }

    void build() {
        const ZtTokens tokens = zt(this);
        const AppLocalizations& texts = AppLocalizations::of(this);
        // Header.
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // A hidden section shows the crossed-out eye whatever its kind. Otherwise an icon
        // registered for the exact title wins, then the icon given to the constructor, then the
        // default of the kind. The lookup uses the title as stored, not the upper-case form that
        // is displayed.
        const Glyph glyph =
            hidden() ? Glyph::visibilityOff
                     : inputs_.icons.value(section_.title,
                                           icon_.value_or(ProfileSectionsView::defaultIconOf(section_.kind)));
        row->addWidget(new GlyphIcon(glyph, 16, tokens.colors.primary, header));
        QLabel* title =
            plain(section_.title.toUpper(), 12, QFont::Bold, tokens.colors.primary, header, false);
        title->setObjectName(u"profile-section-title"_s);
        QFont tf = title->font();
        tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        title->setFont(tf);
        row->addWidget(title);
        if (section_.spoiler) {
            QLabel* mark =
                plain(u"· "_s + texts.spoiler(), 11, QFont::Normal, tokens.colors.inkMuted, header, false);
            mark->setObjectName(u"profile-section-spoiler"_s);
            row->addWidget(mark);
        }
        row->addStretch(1);
        column_->addWidget(header);
        // Stopping here means the body widgets do not exist while the section is hidden. So
        // nothing of the entries is in the widget tree, and no linked character is loaded before
        // the reader reveals the section.
        if (hidden()) {
            auto* reveal = new QPushButton(this);
            followText(reveal, &AppLocalizations::revealSpoiler);
            reveal->setObjectName(u"profile-section-reveal"_s);
            reveal->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
            reveal->setCursor(Qt::PointingHandCursor);
            connect(reveal, &QPushButton::clicked, this, [this] { setRevealed(true); });
            column_->addWidget(reveal, 0, Qt::AlignLeft);
            return;
        }
        buildBody(tokens);
        // Reached only when the section is not hidden, so a spoiler section here is a revealed one
        // and gets a button to close it again.
        if (section_.spoiler) {
            auto* hide = new QPushButton(glyphIcon(Glyph::visibilityOff, tokens.colors.primary, 16),
                                         texts.hideSpoiler(), this);
            setThemedIcon(hide, Glyph::visibilityOff, &ThemeColors::primary, 16);
            hide->setObjectName(u"profile-section-hide"_s);
            hide->setProperty(ZtStyle::kButtonKind, u"text"_s);
            hide->setCursor(Qt::PointingHandCursor);
            connect(hide, &QPushButton::clicked, this, [this] { setRevealed(false); });
            column_->addWidget(hide, 0, Qt::AlignLeft);
        }
    }

    void buildBody(const ZtTokens& tokens) {
        // Each kind fills the column in its own way and returns. A new kind needs a case here and
        // in defaultIconOf(); without one the section would show a header and no body.
        switch (section_.kind) {
            case ProfileSectionKind::facts: {
                auto* table = new QWidget(this);
                table->setObjectName(u"profile-facts"_s);
                auto* grid = new QGridLayout(table);
                grid->setContentsMargins(0, 0, 0, 0);
                grid->setHorizontalSpacing(12);
                grid->setVerticalSpacing(6);
                // Labels and values share the width 2 to 3 as far as their minimum widths allow:
                // 212 pixels less the spacing of 12 leaves 80 for the label and 120 for the value.
                grid->setColumnStretch(0, 2);
                grid->setColumnStretch(1, 3);
                for (int i = 0; i < section_.entries.size(); ++i) {
                    const ProfileEntry& e = section_.entries.at(i);
                    grid->addWidget(
                        plain(nonEmpty(e.label), 13, QFont::Normal, tokens.colors.inkMuted, table), i, 0,
                        Qt::AlignTop);
                    grid->addWidget(plain(e.value, 14, QFont::Medium, tokens.colors.ink, table), i, 1,
                                    Qt::AlignTop);
                }
                column_->addWidget(table);
                return;
            }
            case ProfileSectionKind::people:
                for (const ProfileEntry& e : section_.entries) {
                    column_->addWidget(new ProfilePersonRow(e, inputs_, this));
                }
                return;
            case ProfileSectionKind::timeline: {
                const int n = int(section_.entries.size());
                auto* box = new QWidget(this);
                auto* rows = new QVBoxLayout(box);
                rows->setContentsMargins(0, 0, 0, 0);
                // No spacing between rows, since a gap here would break the rail. The distance
                // between entries comes from the bottom margin of 14 in the text column, which
                // lies inside the row and is therefore covered by the rail's lower line.
                rows->setSpacing(0);
                for (int i = 0; i < n; ++i) {
                    const ProfileEntry& e = section_.entries.at(i);
                    auto* row = new QWidget(box);
                    row->setObjectName(u"profile-timeline-row"_s);
                    auto* line = new QHBoxLayout(row);
                    line->setContentsMargins(0, 0, 0, 0);
                    line->setSpacing(10);
                    // With a single entry the row is both first and last, so the rail draws just
                    // the dot.
                    line->addWidget(new TimelineRail(i == 0, i == n - 1, tokens.colors.primary, row));
                    auto* text = new QVBoxLayout;
                    text->setSpacing(2);
                    text->setContentsMargins(0, 0, 0, i == n - 1 ? 0 : 14);
                    if (!nonEmpty(e.period).isEmpty()) {
                        text->addWidget(
                            plain(nonEmpty(e.period), 12, QFont::Bold, tokens.colors.primary, row));
                    }
                    text->addWidget(plain(e.value, 14, QFont::DemiBold, tokens.colors.ink, row));
                    if (!nonEmpty(e.notes).isEmpty()) {
                        text->addWidget(
                            plain(nonEmpty(e.notes), 13, QFont::Normal, tokens.colors.inkMuted, row));
                    }
                    line->addLayout(text, 1);
                    rows->addWidget(row);
                }
                column_->addWidget(box);
                return;
            }
            case ProfileSectionKind::text:
                for (const ProfileEntry& e : section_.entries) {
                    QLabel* paragraph = plain(e.value, 14, QFont::Normal, tokens.colors.ink, this);
                    paragraph->setObjectName(u"profile-paragraph"_s);
                    column_->addWidget(paragraph);
                }
                return;
        }
    }

    ProfileSection section_;
    std::optional<Glyph> icon_;
    const ProfileSectionsView::Inputs& inputs_;
    QVBoxLayout* column_;
    // Kept only in this widget, so a newly built view shows its spoilers closed again.
    bool revealed_ = false;
};

}  // namespace

Glyph ProfileSectionsView::defaultIconOf(ProfileSectionKind kind) {
    switch (kind) {
        case ProfileSectionKind::facts:
            return Glyph::tag;
        case ProfileSectionKind::people:
            return Glyph::peopleOutline;
        case ProfileSectionKind::timeline:
            return Glyph::history;
        case ProfileSectionKind::text:
            return Glyph::description;
    }
    // Reached only for a value outside the listed kinds, which an enum can still hold after a
    // cast.
    return Glyph::description;
}

ProfileSectionsView::ProfileSectionsView(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(u"profile-sections-view"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionGap);
    // A section without entries gets no block, not even a header, and this applies to spoiler
    // sections as well.
    for (const ProfileSection& section : std::as_const(inputs_.sections)) {
        if (!section.entries.isEmpty()) {
            shown_.append(section);
        }
    }
    for (const ProfileSection& section : std::as_const(shown_)) {
        column->addWidget(new SectionView(section, std::nullopt, inputs_, this));
    }
    // With nothing to show, the widget is pinned to no height so that it takes up no room of its
    // own in the surrounding layout.
    if (shown_.isEmpty()) {
        setFixedHeight(0);
    }
}

// Asks every existing person row to look up its owner's name again. Rows of a closed spoiler
// section do not exist yet; they fetch the name when they are built, through redraw().
void ProfileSectionsView::refreshOwners() {
    for (ProfilePersonRow* row : findChildren<ProfilePersonRow*>()) {
        row->refreshOwner();
    }
}

// --- people rows -----------------------------------------------------------------------------------

ProfilePersonRow::ProfilePersonRow(ProfileEntry entry, const ProfileSectionsView::Inputs& inputs,
                                   QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      onOpen_(inputs.onOpenCharacter),
      load_(inputs.loadCharacter),
      ownerNameOf_(inputs.ownerNameOf),
      preview_(inputs.preview),
      media_(inputs.media) {
    setObjectName(u"profile-person-row"_s);
    const bool linked = entry_.characterId && !entry_.characterId->isEmpty();
    // A linked row starts as resolving, which counts as followable, so it can already be opened by
    // its id while the character is loading.
    status_ = linked ? LinkStatus::resolving : LinkStatus::unchecked;
    const ZtTokens tokens = zt(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(10);
    avatarBox_ = new MediaAvatar(media_, this);
    row->addWidget(avatarBox_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    name_ = plain(QString(), 14, QFont::DemiBold, tokens.colors.ink, this, false);
    name_->setObjectName(u"profile-person-name"_s);
    first->addWidget(name_);
    link_ = new GlyphIcon(Glyph::link, 14, tokens.colors.primary, this);
    link_->setObjectName(u"profile-person-link"_s);
    first->addWidget(link_);
    first->addStretch(1);
    column->addLayout(first);
    owner_ = plain(QString(), 12, QFont::Normal, tokens.colors.primary, this);
    owner_->setObjectName(u"profile-person-owner"_s);
    column->addWidget(owner_);
    if (!nonEmpty(entry_.label).isEmpty()) {
        column->addWidget(plain(nonEmpty(entry_.label), 12, QFont::Normal, tokens.colors.inkMuted, this));
    }
    if (!nonEmpty(entry_.notes).isEmpty()) {
        column->addWidget(plain(nonEmpty(entry_.notes), 12, QFont::Normal, tokens.colors.inkMuted, this));
    }
    row->addLayout(column, 1);
    redraw();
    // Started last because the coroutine may finish without suspending and would then call
    // redraw() from within the constructor, which needs all labels to exist. Without a loader the
    // link cannot be checked, so the row is treated as missing and shown without link or click.
    if (linked && load_) {
        async::detach(resolve(), u"ProfilePersonLink"_s);
    } else if (linked) {
        status_ = LinkStatus::missing;
        redraw();
    }
}

// Loads the linked character and settles the row's status. Must be called only with an id and a
// loader set, as both are used unchecked.
QCoro::Task<> ProfilePersonRow::resolve() {
    // The row can be destroyed while the load is pending, for example when its section is hidden
    // again. The guarded pointer turns null then, and no member may be touched after the await
    // before it has been tested.
    const QPointer<ProfilePersonRow> self(this);
    std::optional<Character> found;
    try {
        // Both the call and the await stand inside the try, so a loader that throws at once and
        // one that fails later end the same way, as missing.
        QCoro::Task<std::optional<Character>> reading = load_(*entry_.characterId);
        found = co_await std::move(reading);
    } catch (...) {
        // A failed read counts as nothing: the row becomes a plain one.
    }
    if (!self) {
        co_return;
    }
    resolved_ = found;
    status_ = found ? LinkStatus::found : LinkStatus::missing;
    redraw();
}

bool ProfilePersonRow::followable() const {
    return entry_.characterId && !entry_.characterId->isEmpty() && onOpen_ && status_ != LinkStatus::missing;
}

// Whether the link icon shows. In a preview it appears for a linked entry even without an open
// callback, so such a row looks linked but does not react to clicks.
bool ProfilePersonRow::looksLinked() const {
    return followable() || (preview_ && entry_.characterId && !entry_.characterId->isEmpty() &&
                            status_ != LinkStatus::missing);
}

// The loaded character's current name takes precedence over the text stored in the entry, which
// remains the fallback while loading, after a failure or when the loaded name is empty.
QString ProfilePersonRow::displayName() const {
    return resolved_ && !resolved_->name.isEmpty() ? resolved_->name : entry_.value;
}

// Asks the callback afresh each time instead of keeping the name, so a later call picks up a
// changed answer. Without a loaded character, a callback or a name, the line is hidden and leaves
// no gap.
void ProfilePersonRow::refreshOwner() {
    const std::optional<QString> owner = resolved_ && ownerNameOf_ ? ownerNameOf_(*resolved_) : std::nullopt;
    owner_->setText(owner ? AppLocalizations::of(this).characterOwnedBy(*owner) : QString());
    owner_->setVisible(owner.has_value());
}

// Brings every part that depends on the link's status or the loaded character up to date. Call it
// after changing either of them; the final update() also removes the hover tint if the row has
// just stopped being followable under the pointer.
void ProfilePersonRow::redraw() {
    MediaAvatar::Inputs face;
    face.name = displayName();
    face.avatarImageId = resolved_ ? resolved_->avatarImageId : std::nullopt;
    face.size = AvatarSize::small;
    // The cast relies on the constructor having put a MediaAvatar into avatarBox_.
    static_cast<MediaAvatar*>(avatarBox_)->setAvatar(face);
    name_->setText(displayName());
    link_->setVisible(looksLinked());
    setCursor(followable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    refreshOwner();
    update();
}

void ProfilePersonRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the row, so pressing and then dragging off it cancels the
    // click.
    if (event->button() == Qt::LeftButton && followable() && rect().contains(event->position().toPoint())) {
        // Opening a character may lead to this row being destroyed, so the id and the callback are
        // copied to locals that outlive it during the call.
        const QString id = *entry_.characterId;
        const auto open = onOpen_;
        open(id);
    }
}

void ProfilePersonRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ProfilePersonRow::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void ProfilePersonRow::paintEvent(QPaintEvent*) {
    // The tint marks rows that react to a click, so hovering a plain or missing one paints
    // nothing.
    if (!hovered_ || !followable()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(zt(this).colors.ink, 0.05));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace zt
