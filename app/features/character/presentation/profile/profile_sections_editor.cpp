/*
 * Shows a character profile as a column of cards, pinned prose fields mixed with titled sections
 * of entries, and turns edits into new section lists and positions. setInputs hands over the whole
 * state; rebuild keeps the cards whose content and place are unchanged and makes the others. The
 * edit methods leave inputs_ alone: they change a copy and report it through the callbacks in
 * inputs_, so an edit shows once setInputs brings it back. Methods that wait for a dialog look the
 * section up again afterwards, because setInputs may have run in between. ReorderSheet reorders a
 * snapshot and reports in the same way.
 */
#include "features/character/presentation/profile/profile_sections_editor.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/text_rules.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/character/presentation/profile/reorder_column.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// What a card was built from, kept beside its widget so that rebuild can tell whether it still
// fits. shownIndex counts the cards as shown, pinned ones included, unlike the index k into
// inputs_.sections: with one pinned card on top, section 0 has shownIndex 1. field has a meaning
// for pinned cards, section for the others. The QPointer turns null if the widget is deleted.
struct ProfileSectionsEditor::Card {
    bool pinned = false;
    ProseField field = ProseField::personality;
    ProfileSection section;
    int shownIndex = 0;
    bool first = false;
    bool last = false;
    bool loaded = false;
    QPointer<QWidget> widget;
};

namespace {

constexpr int kCardRadius = 12;

// A card's frame: a rounded outline on the surface colour.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Read at paint time, so a new theme needs a repaint and no stored colour has to be
        // updated.
        const ZtTokens tokens = zt(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tokens.colors.line, 1));
        p.setBrush(tokens.colors.surface);
        // Half a pixel of inset keeps the 1-pixel outline inside the widget: a 100 by 40 card is
        // stroked along 0.5 to 99.5 and 0.5 to 39.5, so no edge is clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
};

// One entry: title and subtitle, the linked character's face (or a link mark) and a drag handle.
class EntryRow : public QWidget {
public:
    EntryRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A tap counts when the left button is released inside the row, so moving off the row before
    // letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

QToolButton* menuButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    setThemedIcon(button, Glyph::moreVert, &ThemeColors::inkMuted, 20);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    // Removes the arrow Qt draws on a tool button that has a menu, leaving the glyph alone.
    button->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    return button;
}

// setMenu does not take ownership, so the menu is made a child of the button and goes with the
// card.
QMenu* cardMenu(QToolButton* button) {
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // Text focus goes before the menu opens, which also closes an on-screen keyboard.
    QObject::connect(menu, &QMenu::aboutToShow, button, [] { KeyboardReconciler::dropFocus(); });
    return menu;
}

}  // namespace

// The text kind leaves the switch and is also the answer for a value outside the enum. Without a
// default label, a compiler that checks enum switches can point out a newly added kind here and in
// the two functions below.
QString kindName(ProfileSectionKind kind, const AppLocalizations& l10n) {
    switch (kind) {
        case ProfileSectionKind::facts:
            return l10n.profileKindFacts();
        case ProfileSectionKind::people:
            return l10n.profileKindPeople();
        case ProfileSectionKind::timeline:
            return l10n.profileKindTimeline();
        case ProfileSectionKind::text:
            break;
    }
    return l10n.profileKindText();
}

QString kindHint(ProfileSectionKind kind, const AppLocalizations& l10n) {
    switch (kind) {
        case ProfileSectionKind::facts:
            return l10n.profileKindFactsHint();
        case ProfileSectionKind::people:
            return l10n.profileKindPeopleHint();
        case ProfileSectionKind::timeline:
            return l10n.profileKindTimelineHint();
        case ProfileSectionKind::text:
            break;
    }
    return l10n.profileKindTextHint();
}

Glyph kindIcon(ProfileSectionKind kind) {
    switch (kind) {
        case ProfileSectionKind::facts:
            return Glyph::infoOutline;
        case ProfileSectionKind::people:
            return Glyph::group;
        case ProfileSectionKind::timeline:
            return Glyph::event;
        case ProfileSectionKind::text:
            break;
    }
    return Glyph::description;
}

// context_ is a QPointer: once that widget is gone, the language comes from the editor itself and
// no dangling pointer is read.
const AppLocalizations& ProfileSectionsEditor::texts() const {
    return AppLocalizations::of(context_ ? context_.data() : static_cast<const QWidget*>(this));
}

// The same fallback as in texts(), for the theme.
ZtTokens ProfileSectionsEditor::tokens() const {
    return zt(context_ ? context_.data() : static_cast<const QWidget*>(this));
}

// Lays out the fixed parts: header, status row, an empty box for the cards and the add button.
// There are no cards until setInputs calls rebuild, which also sets the visibility and the enabled
// state of these parts.
ProfileSectionsEditor::ProfileSectionsEditor(MediaService* media, const QWidget* context, QWidget* parent)
    : QWidget(parent), media_(media), context_(context) {
    setObjectName(u"profile-sections-editor"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = this->tokens();

    // Each head's title is centred on the line of its buttons, which are taller than one line of text.
    auto* head = new QHBoxLayout;
    head->addWidget(new GlyphIcon(Glyph::personOutline, 20, tokens.colors.ink, this));
    head->addWidget(followMadeText(new ClampedText(l10n.profileDetails(), 1, 16, QFont::DemiBold,
                                                   tokens.colors.ink, this),
                                   &AppLocalizations::profileDetails),
                    1, Qt::AlignVCenter);
    reorder_ = followText(
        new QPushButton(glyphIcon(Glyph::sort, tokens.colors.primary, 18), l10n.reorderDetails(), this),
        &AppLocalizations::reorderDetails);
    setThemedIcon(reorder_, Glyph::sort, &ThemeColors::primary, 18);
    reorder_->setObjectName(u"profile-reorder"_s);
    reorder_->setFlat(true);
    connect(reorder_, &QPushButton::clicked, this,
            [this] { async::detach(openReorder(), u"ProfileReorder"_s); });
    head->addWidget(reorder_);
    column->addLayout(head);
    column->addWidget(followMadeText(
        new ClampedText(l10n.profileDetailsHint(), 3, 13, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::profileDetailsHint));

    statusRow_ = new QWidget(this);
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 4, 0, 4);
    status_ = new QLabel(statusRow_);
    status_->setObjectName(u"profile-status"_s);
    status_->setWordWrap(true);
    status->addWidget(status_, 1);
    retry_ = new QPushButton(statusRow_);
    followText(retry_, &AppLocalizations::retry);
    retry_->setObjectName(u"profile-retry"_s);
    // The callback is looked up at click time, so a later setInputs can replace it without
    // connecting again.
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (inputs_.onRetry) {
            inputs_.onRetry();
        }
    });
    status->addWidget(retry_);
    column->addWidget(statusRow_);

    auto* cardsBox = new QWidget(this);
    // Holds nothing but the cards, so rebuild can empty and refill it without touching the header
    // or the add button.
    cards_ = new QVBoxLayout(cardsBox);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(10);
    column->addWidget(cardsBox);

    addSection_ = new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 18), l10n.addSection(), this);
    setThemedIcon(addSection_, Glyph::add, &ThemeColors::primary, 18);
    addSection_->setObjectName(u"profile-add-section"_s);
    setThemedStyleSheet(addSection_, [](const ZtTokens& t) {
        return u"QPushButton { border: 1px solid %1; border-radius: 18px; padding: 8px 16px; }"_s.arg(
            t.colors.line.name());
    });
    // Qt draws a style-sheet radius over half the height as square corners: the pill needs 36 px.
    addSection_->setMinimumHeight(36);
    connect(addSection_, &QPushButton::clicked, this,
            [this] { async::detach(addSection(), u"ProfileAddSection"_s); });
    column->addWidget(addSection_, 0, Qt::AlignLeft);
}

// Defined here, where Card is a complete type, as destroying the list in built_ requires.
ProfileSectionsEditor::~ProfileSectionsEditor() = default;

// Takes the full order from profileSlots and drops the prose slots that have no pinned field;
// section slots stay in. The order of the rest is unchanged, and positions in this list are the
// shownIndex values used by the cards and by moveCard. rebuild relies on a prose slot in the
// result having a match in pinned.
QList<ProfileSlot> ProfileSectionsEditor::shownSlots(int sectionCount, const ProsePositions& positions,
                                                     const QList<PinnedProseField>& pinned) {
    QList<ProfileSlot> slots;
    for (const ProfileSlot& slot : profileSlots(sectionCount, positions)) {
        if (const auto* prose = std::get_if<ProseSlot>(&slot)) {
            const bool hasCard = std::any_of(pinned.cbegin(), pinned.cend(), [&](const PinnedProseField& p) {
                return p.field == prose->field;
            });
            if (!hasCard) {
                continue;
            }
        }
        slots.append(slot);
    }
    return slots;
}

QList<ProfileSlot> ProfileSectionsEditor::shown() const {
    return shownSlots(int(inputs_.sections.size()), inputs_.prosePositions, inputs_.pinned);
}

// The titles are in the language of l10n. Once a preset is chosen its title is stored as the
// section's own text, so it does not follow a later change of language.
QList<SectionPreset> ProfileSectionsEditor::presets(const AppLocalizations& l10n) {
    return {{l10n.profilePresetBasics(), ProfileSectionKind::facts},
            {l10n.profilePresetFamily(), ProfileSectionKind::people},
            {l10n.profilePresetAppearance(), ProfileSectionKind::text},
            {l10n.profilePresetPlacesLived(), ProfileSectionKind::timeline},
            {l10n.profilePresetEmployment(), ProfileSectionKind::timeline},
            {l10n.profilePresetEducation(), ProfileSectionKind::timeline}};
}

// A preset counts as used when a section has exactly its title in the language of l10n; the kind
// is not compared. Renaming that section therefore offers the preset again.
QList<SectionPreset> ProfileSectionsEditor::unusedPresets(const QList<ProfileSection>& sections,
                                                          const AppLocalizations& l10n) {
    QList<SectionPreset> out;
    for (const SectionPreset& preset : presets(l10n)) {
        const bool used = std::any_of(sections.cbegin(), sections.cend(),
                                      [&](const ProfileSection& s) { return s.title == preset.title; });
        if (!used) {
            out.append(preset);
        }
    }
    return out;
}

// Gives a text from nine tenths of the limit on, computed in whole numbers to avoid rounding. With
// max 200, length 179 gives 1790 < 1800 and no text, while 180 gives "180/200".
std::optional<QString> ProfileSectionsEditor::counterText(int length, int max) {
    if (length * 10 < max * 9) {
        return std::nullopt;
    }
    return u"%1/%2"_s.arg(length).arg(max);
}

// Removes the section as a slot, then reads the list and the prose positions back from what is
// left, so both come from the same order. k is an index into sections; one without a slot removes
// nothing.
std::pair<QList<ProfileSection>, ProsePositions> ProfileSectionsEditor::withoutSection(
    const QList<ProfileSection>& sections, const ProsePositions& positions, int k) {
    QList<ProfileSlot> slots = profileSlots(int(sections.size()), positions);
    slots.removeOne(ProfileSlot(SectionSlot{k}));
    return readProfileSlots(slots, sections);
}

// In a facts entry the label is the heading and the value moves to the subtitle; for the other
// kinds the value itself is the heading.
QString ProfileSectionsEditor::entryTitle(ProfileSectionKind kind, const ProfileEntry& entry) {
    return kind == ProfileSectionKind::facts ? entry.label.value_or(QString()) : entry.value;
}

// Collects the kind's secondary texts and skips absent and empty ones, so no separator is left
// hanging: period "1990" with empty notes gives "1990", and with notes "Oslo" it gives "1990 ·
// Oslo". A text entry has no subtitle.
QString ProfileSectionsEditor::entrySubtitle(ProfileSectionKind kind, const ProfileEntry& entry,
                                             const AppLocalizations& l10n, const QList<Character>& own,
                                             const std::optional<QList<FriendRoster>>& rosters) {
    QStringList parts;
    auto add = [&parts](const std::optional<QString>& part) {
        if (part && !part->isEmpty()) {
            parts.append(*part);
        }
    };
    switch (kind) {
        case ProfileSectionKind::facts:
            add(entry.value);
            break;
        case ProfileSectionKind::people: {
            // A target has an owner when it is a friend's character, so an own character or an
            // unresolved id adds no owner part.
            const std::optional<LinkTarget> target = _linkTargetFor(entry.characterId, own, rosters);
            if (target && target->owner) {
                add(l10n.characterOwnedBy(*target->owner));
            }
            add(entry.label);
            add(entry.notes);
            break;
        }
        case ProfileSectionKind::timeline:
            add(entry.period);
            add(entry.notes);
            break;
        case ProfileSectionKind::text:
            break;
    }
    return parts.join(u" · "_s);
}

// Replaces the whole state and brings the cards in line with it. The comparison has to come before
// the move, which overwrites the old lists.
void ProfileSectionsEditor::setInputs(Inputs inputs) {
    const bool peopleChanged =
        inputs.ownCharacters != inputs_.ownCharacters || inputs.friendRosters != inputs_.friendRosters;
    inputs_ = std::move(inputs);
    if (peopleChanged) {
        // Entry rows show linked characters: every section card is made again.
        for (Card& card : built_) {
            // Pinned cards show no linked characters, so they may be kept, and with them the prose
            // editors inside.
            if (!card.pinned) {
                card.loaded = !card.loaded;  // never matches below
                // Wanted cards have indexes from 0 up, so -1 alone already rules out a match in
                // takeOld.
                card.shownIndex = -1;
            }
        }
    }
    rebuild();
}

// Has to run before the card is deleted: Qt deletes children with their parent, which would
// destroy the form's editors and their text. The ancestor test leaves out fields that sit in a
// different card. The freed ones wait, hidden, under the editor until makePinnedCard takes them.
void ProfileSectionsEditor::keepPinnedFields(QWidget* card) {
    // The prose fields belong to the form: they leave a card before it goes.
    for (const PinnedProseField& pinned : inputs_.pinned) {
        for (QWidget* owned :
             {static_cast<QWidget*>(pinned.controller.data()), pinned.suggestButton.data()}) {
            if (owned && card->isAncestorOf(owned)) {
                owned->hide();
                owned->setParent(this);
            }
        }
    }
}

// Matches the wanted cards with the old ones, frees the prose fields of the leftovers and deletes
// those, empties the layout, then makes what is missing and adds the cards in the new sequence.
// Because unchanged cards are kept, a prose field in one of them stays where it is, with its
// cursor, while a section elsewhere changes.
void ProfileSectionsEditor::rebuild() {
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = this->tokens();
    const QList<ProfileSlot> slots = shown();
    const int count = int(slots.size());

    QList<Card> next;
    QList<Card> old = built_;
    // Hands out an old widget at most once, since a match is taken out of old; what remains there
    // afterwards is deleted. Place and loaded are compared along with the content, because the
    // move actions capture shownIndex and the enabled states are fixed when a card is made. A card
    // that goes from place 1 to place 2 is therefore made again.
    auto takeOld = [&old](const Card& wanted) -> QPointer<QWidget> {
        for (int i = 0; i < old.size(); ++i) {
            const Card& c = old.at(i);
            const bool same = c.pinned == wanted.pinned && c.first == wanted.first && c.last == wanted.last &&
                              c.loaded == wanted.loaded && c.shownIndex == wanted.shownIndex &&
                              (c.pinned ? c.field == wanted.field
                                        : c.section.isSame(wanted.section) && c.section == wanted.section);
            if (same && c.widget) {
                QPointer<QWidget> w = c.widget;
                old.removeAt(i);
                return w;
            }
        }
        return nullptr;
    };
    for (int i = 0; i < count; ++i) {
        Card card;
        card.shownIndex = i;
        card.first = i == 0;
        // Compared too: a card that keeps its index but becomes the last one, or stops being it,
        // needs a different state for its move-down action.
        card.last = i == count - 1;
        card.loaded = inputs_.loaded;
        if (const auto* prose = std::get_if<ProseSlot>(&slots.at(i))) {
            card.pinned = true;
            card.field = prose->field;
        } else {
            card.section = inputs_.sections.at(std::get<SectionSlot>(slots.at(i)).index);
        }
        card.widget = takeOld(card);
        next.append(card);
    }
    // Cards that are not kept go, after their prose fields left them.
    for (const Card& gone : old) {
        if (gone.widget) {
            keepPinnedFields(gone.widget);
            gone.widget->hide();
            gone.widget->deleteLater();
        }
    }
    // Deleting a layout item leaves its widget alone, so the kept cards survive this and are added
    // again below in the new order.
    while (cards_->count() > 0) {
        delete cards_->takeAt(0);
    }
    for (Card& card : next) {
        if (!card.widget) {
            if (card.pinned) {
                // Does not stay null: shownSlots lets a prose slot through only when
                // inputs_.pinned has its field.
                const PinnedProseField* pinned = nullptr;
                for (const PinnedProseField& p : inputs_.pinned) {
                    if (p.field == card.field) {
                        pinned = &p;  // the later one wins
                    }
                }
                card.widget = makePinnedCard(*pinned, card.shownIndex, count);
            } else {
                // card.section was copied from inputs_.sections above, so the search ends at a
                // valid index.
                int k = 0;
                for (; k < inputs_.sections.size(); ++k) {
                    if (inputs_.sections.at(k).isSame(card.section)) {
                        break;
                    }
                }
                card.widget = makeSectionCard(k, card.shownIndex, count);
            }
        }
        cards_->addWidget(card.widget);
        card.widget->show();
    }
    // Stored before refreshCounters runs, as that walks built_.
    built_ = next;

    // Header, status line and the add button.
    reorder_->setVisible(inputs_.loaded && count >= 2);
    // Until the details are loaded this row says why they cannot be arranged: still loading, or
    // failed, in which case the retry button shows too.
    statusRow_->setVisible(!inputs_.loaded);
    if (!inputs_.loaded) {
        followRole(status_, QPalette::WindowText,
                   inputs_.loadFailed ? tokens.colors.danger : tokens.colors.inkMuted);
        status_->setText(inputs_.loadFailed ? l10n.profileDetailsLoadFailed() : l10n.loading());
        retry_->setVisible(inputs_.loadFailed);
    }
    // The button is off at the limit; addSection tests the limit again, also after its dialogs.
    addSection_->setEnabled(inputs_.loaded && inputs_.sections.size() < ProfileSection::kMaxSections);
    refreshCounters();
}

// Moves the form's own editor and suggest button into a new frame. They are borrowed:
// keepPinnedFields takes them out again before the card goes. shownIndex and shownCount decide
// which move actions are enabled, so the card is good for that one place.
QWidget* ProfileSectionsEditor::makePinnedCard(const PinnedProseField& pinned, int shownIndex,
                                               int shownCount) {
    const ZtTokens tokens = this->tokens();
    auto* card = new CardFrame(this);
    card->setObjectName(u"pinned-"_s + pinned.label);
    card->setProperty("proseField", int(pinned.field));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 10, 12);
    auto* head = new QHBoxLayout;
    head->addWidget(new GlyphIcon(pinned.icon, 20, tokens.colors.ink, card));
    auto* title = new ClampedText(pinned.label, 1, 15, QFont::DemiBold, tokens.colors.ink, card);
    if (pinned.text) {
        followText(title, pinned.text);
    }
    head->addWidget(title, 1, Qt::AlignVCenter);
    if (pinned.suggestButton) {
        pinned.suggestButton->setParent(card);
        head->addWidget(pinned.suggestButton);
        pinned.suggestButton->show();
    }
    // There is no menu before the details are loaded. Since loaded is part of the match in
    // rebuild, the card is made again with a menu afterwards.
    if (inputs_.loaded) {
        QToolButton* more = menuButton(u"pinned-menu-"_s + pinned.label, card);
        QMenu* menu = cardMenu(more);
        QAction* up = menu->addAction(QString());
        followText(up, &AppLocalizations::moveUp);
        up->setEnabled(shownIndex > 0);
        QAction* down = menu->addAction(QString());
        followText(down, &AppLocalizations::moveDown);
        down->setEnabled(shownIndex < shownCount - 1);
        connect(up, &QAction::triggered, this, [this, shownIndex] { moveCard(shownIndex, -1); });
        connect(down, &QAction::triggered, this, [this, shownIndex] { moveCard(shownIndex, +1); });
        head->addWidget(more);
    }
    column->addLayout(head);
    if (pinned.controller) {
        pinned.controller->setParent(card);
        column->addWidget(pinned.controller);
        pinned.controller->show();
        // The card is the receiver, so the connection ends with it. The prose editor outlives the
        // card; with the profile editor as receiver, each newly made card would leave one more
        // call per keystroke.
        connect(pinned.controller, &QPlainTextEdit::textChanged, card, [this] { refreshCounters(); });
    }
    auto* counter = new QLabel(card);
    // refreshCounters and pinnedCounter find the label by this name, so the three have to agree.
    counter->setObjectName(u"pinned-counter"_s);
    QFont small = counter->font();
    small.setPixelSize(12);
    counter->setFont(small);
    paintRole(counter, QPalette::WindowText, &ThemeColors::inkMuted);
    counter->setAlignment(Qt::AlignRight);
    column->addWidget(counter);
    return card;
}

// Builds a card from a copy of section k. The rows, the spoiler badge and the wording of the
// spoiler action are fixed at this point: an edit changes the section, so rebuild finds no match
// and calls this method again.
QWidget* ProfileSectionsEditor::makeSectionCard(int k, int shownIndex, int shownCount) {
    const ZtTokens tokens = this->tokens();
    const AppLocalizations& l10n = texts();
    const ProfileSection section = inputs_.sections.at(k);
    auto* card = new CardFrame(this);
    card->setObjectName(u"section-card"_s);
    card->setProperty("sectionIdentity", QVariant::fromValue(section.identity));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 10, 10);
    auto* head = new QHBoxLayout;
    head->addWidget(new GlyphIcon(kindIcon(section.kind), 20, tokens.colors.ink, card));
    head->addWidget(new ClampedText(section.title, 1, 15, QFont::DemiBold, tokens.colors.ink, card), 1,
                    Qt::AlignVCenter);
    if (section.spoiler) {
        auto* badge = new QWidget(card);
        badge->setObjectName(u"section-spoiler"_s);
        badge->setAttribute(Qt::WA_StyledBackground);
        setThemedStyleSheet(badge, [](const ZtTokens& t) {
            return u"#section-spoiler { background: %1; border-radius: 8px; }"_s.arg(t.colors.line.name());
        });
        auto* line = new QHBoxLayout(badge);
        line->setContentsMargins(6, 1, 8, 1);
        line->addWidget(new GlyphIcon(Glyph::visibilityOff, 14, tokens.colors.inkMuted, badge));
        line->addWidget(followMadeText(
            new ClampedText(l10n.spoiler(), 1, 12, QFont::Normal, tokens.colors.inkMuted, badge),
            &AppLocalizations::spoiler));
        head->addWidget(badge);
    }
    QToolButton* more = menuButton(u"section-menu"_s, card);
    QMenu* menu = cardMenu(more);
    const quint64 identity = section.identity;
    // The menu's actions find the section by its identity: the card may outlive a reorder.
    auto indexNow = [this, identity]() -> int {
        for (int i = 0; i < inputs_.sections.size(); ++i) {
            if (inputs_.sections.at(i).identity == identity) {
                return i;
            }
        }
        // The section is gone; the callers below then do nothing.
        return -1;
    };
    connect(followMadeText(menu->addAction(l10n.renameSection()), &AppLocalizations::renameSection),
            &QAction::triggered, this, [this, indexNow] {
                if (const int at = indexNow(); at >= 0) {
                    async::detach(renameSection(at), u"ProfileRename"_s);
                }
            });
    connect(menu->addAction(section.spoiler ? l10n.removeSpoiler() : l10n.markAsSpoiler()),
            &QAction::triggered, this, [this, indexNow] {
                if (const int at = indexNow(); at >= 0) {
                    toggleSpoiler(at);
                }
            });
    QAction* up = menu->addAction(QString());
    followText(up, &AppLocalizations::moveUp);
    up->setEnabled(inputs_.loaded && shownIndex > 0);
    // Unlike the other actions, the two moves may use the captured shown index, because a card
    // whose place changes is made again.
    connect(up, &QAction::triggered, this, [this, shownIndex] { moveCard(shownIndex, -1); });
    QAction* down = menu->addAction(QString());
    followText(down, &AppLocalizations::moveDown);
    down->setEnabled(inputs_.loaded && shownIndex < shownCount - 1);
    connect(down, &QAction::triggered, this, [this, shownIndex] { moveCard(shownIndex, +1); });
    QAction* remove =
        menu->addAction(glyphIcon(Glyph::deleteOutline, tokens.colors.danger, 18), l10n.deleteSection());
    followText(remove, &AppLocalizations::deleteSection);
    // The menu stays with its card: its icon follows the theme as the card's own icons do.
    followTheme(
        menu,
        [remove](const ZtTokens& t) {
            remove->setIcon(glyphIcon(Glyph::deleteOutline, t.colors.danger, 18));
        },
        "remove-icon");
    connect(remove, &QAction::triggered, this, [this, indexNow] {
        if (const int at = indexNow(); at >= 0) {
            async::detach(removeSection(at), u"ProfileRemove"_s);
        }
    });
    head->addWidget(more);
    column->addLayout(head);

    if (section.entries.isEmpty()) {
        column->addWidget(followMadeText(
            new ClampedText(l10n.noEntriesYet(), 1, 13, QFont::Normal, tokens.colors.inkMuted, card),
            &AppLocalizations::noEntriesYet));
    } else {
        // from and to are entry positions within this section; the section's own index is looked
        // up when the drop happens.
        auto* rows = new ReorderColumn(
            [this, indexNow](int from, int to) {
                if (const int at = indexNow(); at >= 0) {
                    moveEntry(at, from, to);
                }
            },
            card);
        for (int i = 0; i < section.entries.size(); ++i) {
            const ProfileEntry& entry = section.entries.at(i);
            // The captured i fits as long as this row exists, since a change to the entries leads
            // to a new card. editEntry still checks the range.
            auto* row = new EntryRow(
                [this, indexNow, i] {
                    if (const int at = indexNow(); at >= 0) {
                        async::detach(editEntry(at, i), u"ProfileEntry"_s);
                    }
                },
                rows);
            row->setObjectName(u"entry-row"_s);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            if (entry.characterId) {
                // No target means that the id is unknown or that the friends' rosters are not
                // there yet; the link mark then shows that a link exists. When the rosters arrive,
                // setInputs has the section cards made again and a resolved link gets its avatar.
                const std::optional<LinkTarget> target =
                    _linkTargetFor(entry.characterId, inputs_.ownCharacters, inputs_.friendRosters);
                if (target) {
                    auto* face = new MediaAvatar(media_, row);
                    face->setObjectName(u"entry-avatar"_s);
                    face->setAvatar({.name = target->name,
                                     .avatarImageId = target->avatarImageId,
                                     .size = AvatarSize::small});
                    line->addWidget(face);
                } else {
                    auto* mark = new GlyphIcon(Glyph::link, 20, tokens.colors.primary, row);
                    mark->setObjectName(u"entry-link-mark"_s);
                    line->addWidget(mark);
                }
            }
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            // A text entry has no subtitle and its heading is the whole text, so it gets three
            // lines where the others get one.
            texts->addWidget(new ClampedText(entryTitle(section.kind, entry),
                                             section.kind == ProfileSectionKind::text ? 3 : 1, 14,
                                             QFont::Normal, tokens.colors.ink, row));
            const QString subtitle =
                entrySubtitle(section.kind, entry, l10n, inputs_.ownCharacters, inputs_.friendRosters);
            if (!subtitle.isEmpty()) {
                auto* sub = new ClampedText(subtitle, 2, 12, QFont::Normal, tokens.colors.inkMuted, row);
                sub->setObjectName(u"entry-subtitle"_s);
                texts->addWidget(sub);
            }
            line->addLayout(texts, 1);
            auto* handle = new GlyphIcon(Glyph::dragHandle, 20, tokens.colors.inkMuted, row);
            handle->setObjectName(u"entry-handle"_s);
            line->addWidget(handle);
            rows->addRow(row, handle);
        }
        column->addWidget(rows);
    }
    auto* addEntry = new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 16), l10n.addEntry(), card);
    setThemedIcon(addEntry, Glyph::add, &ThemeColors::primary, 16);
    addEntry->setObjectName(u"section-add-entry"_s);
    addEntry->setFlat(true);
    // At kMaxEntries the button is off; for a new entry editEntry repeats the check before and
    // after its sheet.
    addEntry->setEnabled(inputs_.loaded && section.entries.size() < ProfileSection::kMaxEntries);
    connect(addEntry, &QPushButton::clicked, this, [this, indexNow] {
        if (const int at = indexNow(); at >= 0) {
            async::detach(editEntry(at, std::nullopt), u"ProfileEntry"_s);
        }
    });
    column->addWidget(addEntry, 0, Qt::AlignLeft);
    return card;
}

// Runs at the end of rebuild and whenever a pinned editor's text changes. If inputs_.pinned lists
// a field twice, the later editor writes last, in line with the choice made in rebuild.
void ProfileSectionsEditor::refreshCounters() {
    for (const Card& card : built_) {
        if (!card.pinned || !card.widget) {
            continue;
        }
        auto* counter = card.widget->findChild<QLabel*>(u"pinned-counter"_s);
        for (const PinnedProseField& pinned : inputs_.pinned) {
            if (pinned.field == card.field && pinned.controller && counter) {
                const std::optional<QString> text =
                    counterText(TextRules::count(pinned.controller->toPlainText()), pinned.maxLength);
                counter->setText(text.value_or(QString()));
                // Far from the limit the label is hidden and not merely empty, so it takes no room
                // in the card.
                counter->setVisible(text.has_value());
            }
        }
    }
}

// Goes from an index in inputs_.sections to the card through the section itself, because positions
// in built_ also count pinned cards. The result is null for an index out of range and for a
// section without a card.
QWidget* ProfileSectionsEditor::sectionCard(int k) const {
    if (k < 0 || k >= inputs_.sections.size()) {
        return nullptr;
    }
    for (const Card& card : built_) {
        if (!card.pinned && card.section.isSame(inputs_.sections.at(k))) {
            return card.widget;
        }
    }
    return nullptr;
}

// Null when the field has no card at present.
QWidget* ProfileSectionsEditor::pinnedCard(ProseField field) const {
    for (const Card& card : built_) {
        if (card.pinned && card.field == field) {
            return card.widget;
        }
    }
    return nullptr;
}

QPushButton* ProfileSectionsEditor::addEntryButton(int k) const {
    QWidget* card = sectionCard(k);
    return card ? card->findChild<QPushButton*>(u"section-add-entry"_s) : nullptr;
}

QLabel* ProfileSectionsEditor::pinnedCounter(ProseField field) const {
    QWidget* card = pinnedCard(field);
    return card ? card->findChild<QLabel*>(u"pinned-counter"_s) : nullptr;
}

// Moves a card by step, -1 or +1, among the shown cards and scrolls to it; going past either end
// does nothing. With [prose, section 0, section 1], index 1 and step +1, taking leaves [prose,
// section 1] and inserting at 2 gives [prose, section 1, section 0], from which readProfileSlots
// makes the new list and positions.
void ProfileSectionsEditor::moveCard(int shownIndex, int step) {
    QList<ProfileSlot> slots = shown();
    const int to = shownIndex + step;
    if (shownIndex < 0 || shownIndex >= slots.size() || to < 0 || to >= slots.size()) {
        return;
    }
    const ProfileSlot moved = slots.takeAt(shownIndex);
    slots.insert(to, moved);
    // Section slots hold indexes into the old list, so that list has to be passed along unchanged.
    auto [sections, positions] = readProfileSlots(slots, inputs_.sections);
    QPointer<QWidget> card;
    if (const auto* prose = std::get_if<ProseSlot>(&moved)) {
        card = pinnedCard(prose->field);
    } else {
        card = sectionCard(std::get<SectionSlot>(moved).index);
    }
    // Taken before the callback, which may lead to setInputs; after that the index in moved can
    // point at a different section. The identity, or the prose field, still finds the right card.
    const quint64 identity = std::holds_alternative<SectionSlot>(moved)
                                 ? inputs_.sections.at(std::get<SectionSlot>(moved).index).identity
                                 : 0;
    const std::optional<ProseField> field = std::holds_alternative<ProseSlot>(moved)
                                                ? std::optional(std::get<ProseSlot>(moved).field)
                                                : std::nullopt;
    if (inputs_.onLayoutChanged) {
        inputs_.onLayoutChanged(std::move(sections), positions);
    }
    // The card after the rebuild: found again by what it shows.
    QWidget* now = nullptr;
    if (field) {
        now = pinnedCard(*field);
    } else {
        for (int k = 0; k < inputs_.sections.size(); ++k) {
            if (inputs_.sections.at(k).identity == identity) {
                now = sectionCard(k);
            }
        }
    }
    // If the search found nothing, the former card is used. Its QPointer is null when the widget
    // has been deleted, and _keepInView does nothing for null.
    _keepInView(now ? now : card.data(), step);
}

// Deletes an empty section at once and asks first when it has entries. The section is copied
// before the wait, because k may no longer point at it when the dialog closes.
QCoro::Task<> ProfileSectionsEditor::removeSection(int k) {
    const QPointer<ProfileSectionsEditor> self(this);
    if (k < 0 || k >= inputs_.sections.size()) {
        co_return;
    }
    const ProfileSection section = inputs_.sections.at(k);
    if (!section.entries.isEmpty()) {
        QCoro::Task<bool> asking = sheets_.confirmDelete ? sheets_.confirmDelete(this, section.title)
                                                         : confirmDeleteSection(this, section.title);
        const bool yes = co_await std::move(asking);
        // The editor can be destroyed while the dialog is open. self is null then, and no member
        // may be touched after that.
        if (!yes || !self) {
            co_return;
        }
    }
    // Found again: the list may have changed while the dialog was open.
    int at = -1;
    for (int i = 0; i < inputs_.sections.size(); ++i) {
        if (inputs_.sections.at(i).isSame(section)) {
            at = i;
        }
    }
    if (at < 0) {
        co_return;
    }
    // Taking a section out changes the places around the prose fields, so their positions are
    // reported together with the list.
    auto [sections, positions] = withoutSection(inputs_.sections, inputs_.prosePositions, at);
    if (inputs_.onLayoutChanged) {
        inputs_.onLayoutChanged(std::move(sections), positions);
    }
}

// The common end of renaming, the spoiler mark and the entry edits: swaps one section in a copy of
// the list and reports the copy. Without an onSectionsChanged callback the edit is dropped.
void ProfileSectionsEditor::replaceSection(int k, ProfileSection section) {
    if (k < 0 || k >= inputs_.sections.size()) {
        return;
    }
    QList<ProfileSection> sections = inputs_.sections;
    sections[k] = std::move(section);
    if (inputs_.onSectionsChanged) {
        inputs_.onSectionsChanged(std::move(sections));
    }
}

// Passes the current title to the dialog and applies the answer to the section as it is after the
// wait, so entries changed in the meantime are kept. A cancelled dialog, or a section deleted by
// then, changes nothing.
QCoro::Task<> ProfileSectionsEditor::renameSection(int k) {
    const QPointer<ProfileSectionsEditor> self(this);
    if (k < 0 || k >= inputs_.sections.size()) {
        co_return;
    }
    const ProfileSection section = inputs_.sections.at(k);
    const QString heading = texts().renameSection();
    QCoro::Task<std::optional<QString>> asking = sheets_.title
                                                     ? sheets_.title(this, heading, section.title)
                                                     : showSectionTitleDialog(this, heading, section.title);
    const std::optional<QString> title = co_await std::move(asking);
    if (!title || !self) {
        co_return;
    }
    for (int i = 0; i < inputs_.sections.size(); ++i) {
        if (inputs_.sections.at(i).isSame(section)) {
            // The two std::nullopt arguments stand for the entries and the spoiler mark, which a
            // rename does not touch.
            replaceSection(i, inputs_.sections.at(i).copyWith(std::nullopt, std::nullopt, *title));
            co_return;
        }
    }
}

void ProfileSectionsEditor::toggleSpoiler(int k) {
    if (k >= 0 && k < inputs_.sections.size()) {
        const ProfileSection& section = inputs_.sections.at(k);
        replaceSection(k, section.copyWith(std::nullopt, !section.spoiler));
    }
}

// Runs up to two dialogs: the choice of a preset, then a title dialog if the choice came with an
// empty title, as a custom section does. The new section goes to the end of the list, without
// entries. Cancelling either dialog adds nothing.
QCoro::Task<> ProfileSectionsEditor::addSection() {
    const QPointer<ProfileSectionsEditor> self(this);
    if (!inputs_.loaded || inputs_.sections.size() >= ProfileSection::kMaxSections) {
        co_return;
    }
    KeyboardReconciler::dropFocus();
    const AppLocalizations& l10n = texts();
    const QList<SectionPreset> offered = unusedPresets(inputs_.sections, l10n);
    QCoro::Task<std::optional<SectionPreset>> asking =
        sheets_.addSection ? sheets_.addSection(this, offered) : showAddSectionSheet(this, offered);
    std::optional<SectionPreset> chosen = co_await std::move(asking);
    // Visibility is checked as well: if the editor was hidden while the sheet was open, no title
    // dialog follows and nothing is added.
    if (!chosen || !self || !isVisible()) {
        co_return;
    }
    if (chosen->title.isEmpty()) {
        const QString heading = texts().customSection();
        QCoro::Task<std::optional<QString>> naming = sheets_.title
                                                         ? sheets_.title(this, heading, QString())
                                                         : showSectionTitleDialog(this, heading, QString());
        const std::optional<QString> title = co_await std::move(naming);
        if (!title || !self) {
            co_return;
        }
        chosen->title = *title;
    }
    // Counted again, as the list may have grown while the dialogs were open.
    if (inputs_.sections.size() >= ProfileSection::kMaxSections) {
        co_return;
    }
    ProfileSection section;
    section.title = chosen->title;
    section.kind = chosen->kind;
    QList<ProfileSection> sections = inputs_.sections;
    // revealAdded looks for section.identity afterwards, so the copy in the list has to carry that
    // same number.
    sections.append(section);
    if (inputs_.onSectionsChanged) {
        inputs_.onSectionsChanged(std::move(sections));
    }
    // The callback runs the owner's code, which may have destroyed the editor.
    if (self) {
        revealAdded(section.identity);
    }
}

// Waits for a turn of the event loop, so that the owner can pass the new list to setInputs and the
// card can be placed. If the section is not in inputs_ by then, nothing scrolls. As the wait is
// done here, _keepInView is told not to queue again.
void ProfileSectionsEditor::revealAdded(quint64 identity) {
    const QPointer<ProfileSectionsEditor> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, identity] {
            if (!self) {
                return;
            }
            for (int k = 0; k < self->inputs_.sections.size(); ++k) {
                if (self->inputs_.sections.at(k).identity == identity) {
                    self->_keepInView(self->sectionCard(k), +1, false);
                }
            }
        },
        Qt::QueuedConnection);
}

// Opens the sheet for an existing entry, or for a new one when entryIndex is none, and applies the
// answer. An index with an entry replaces, an index without one deletes, no index with an entry
// appends, and neither of the two changes nothing. A sheet closed without a result leaves the
// section as it was.
QCoro::Task<> ProfileSectionsEditor::editEntry(int k, std::optional<int> entryIndex) {
    const QPointer<ProfileSectionsEditor> self(this);
    if (k < 0 || k >= inputs_.sections.size()) {
        co_return;
    }
    const ProfileSection section = inputs_.sections.at(k);
    if (entryIndex && (*entryIndex < 0 || *entryIndex >= section.entries.size())) {
        co_return;
    }
    // Only adding is bound to the loaded state and to the limit; replacing or deleting an entry
    // does not make the list longer.
    if (!entryIndex && (!inputs_.loaded || section.entries.size() >= ProfileSection::kMaxEntries)) {
        co_return;
    }
    KeyboardReconciler::dropFocus();
    EntrySheetInputs sheet{section.kind,
                           entryIndex ? std::optional(section.entries.at(*entryIndex)) : std::nullopt,
                           inputs_.ownCharacters,
                           inputs_.friendRosters,
                           inputs_.friendRostersFailed,
                           media_};
    QCoro::Task<std::optional<EntrySheetResult>> asking =
        sheets_.entry ? sheets_.entry(this, sheet) : showEntrySheet(this, sheet);
    const std::optional<EntrySheetResult> result = co_await std::move(asking);
    if (!result || !self) {
        co_return;
    }
    // Reported before the section is looked up, so a link request goes out even if the section was
    // deleted in the meantime. These callbacks may also lead to a new inputs_, so the search has
    // to come after them.
    if (result->linkOwn && inputs_.onLinkOwn) {
        inputs_.onLinkOwn(*result->linkOwn);
    }
    if (result->askFriend && inputs_.onAskFriend) {
        inputs_.onAskFriend(*result->askFriend);
    }
    int at = -1;
    for (int i = 0; i < inputs_.sections.size(); ++i) {
        if (inputs_.sections.at(i).isSame(section)) {
            at = i;
        }
    }
    if (at < 0) {
        co_return;
    }
    // Starts from the entries as they are now, not from the copy taken before the sheet opened, so
    // additions made meanwhile are kept. entryIndex still dates from before the wait, hence the
    // new range check.
    QList<ProfileEntry> entries = inputs_.sections.at(at).entries;
    if (entryIndex) {
        if (*entryIndex >= entries.size()) {
            co_return;
        }
        if (result->entry) {
            entries[*entryIndex] = *result->entry;
        } else {
            entries.removeAt(*entryIndex);
        }
    } else if (result->entry) {
        // The section may have filled up while the sheet was open.
        if (entries.size() >= ProfileSection::kMaxEntries) {
            co_return;
        }
        entries.append(*result->entry);
    } else {
        co_return;
    }
    replaceSection(at, inputs_.sections.at(at).copyWith(entries));
}

// to is a position in the list after the entry has been taken out: [a, b, c] with from 0 and to 2
// becomes [b, c], then [b, c, a]. A to beyond the end appends, while a from out of range does
// nothing.
void ProfileSectionsEditor::moveEntry(int k, int from, int to) {
    if (k < 0 || k >= inputs_.sections.size()) {
        return;
    }
    QList<ProfileEntry> entries = inputs_.sections.at(k).entries;
    if (from < 0 || from >= entries.size()) {
        return;
    }
    const ProfileEntry moved = entries.takeAt(from);
    entries.insert(std::clamp(to, 0, int(entries.size())), moved);
    replaceSection(k, inputs_.sections.at(k).copyWith(entries));
}

// Offers the shown cards as rows of a bottom sheet and ends when that sheet has closed. New orders
// do not wait for the end: report passes them on after each drop while the sheet is open.
QCoro::Task<> ProfileSectionsEditor::openReorder() {
    if (!inputs_.loaded) {
        co_return;
    }
    KeyboardReconciler::dropFocus();
    QList<ReorderSheet::Row> rows;
    for (const ProfileSlot& slot : shown()) {
        if (const auto* prose = std::get_if<ProseSlot>(&slot)) {
            for (const PinnedProseField& p : inputs_.pinned) {
                if (p.field == prose->field) {
                    // A field listed twice gives one row, with the label and icon of the later
                    // one, as in rebuild.
                    rows.removeIf([&](const ReorderSheet::Row& r) { return r.slot == slot; });
                    rows.append({slot, p.label, p.icon});
                }
            }
        } else {
            const ProfileSection& s = inputs_.sections.at(std::get<SectionSlot>(slot).index);
            rows.append({slot, s.title, kindIcon(s.kind)});
        }
    }
    const QPointer<ProfileSectionsEditor> self(this);
    // The sheet may outlive the editor, so the callback goes through self and then does nothing.
    auto report = [self](QList<ProfileSection> sections, ProsePositions positions) {
        if (self && self->inputs_.onLayoutChanged) {
            self->inputs_.onLayoutChanged(std::move(sections), positions);
        }
    };
    // The slots in rows hold indexes into this list. Both are copied at the same moment and handed
    // over together, so later changes to inputs_ cannot shift the indexes.
    const QList<ProfileSection> sections = inputs_.sections;
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.heightFactor = 0.75;
    QWidget* context = this;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        this, [rows, sections, report, context] { return new ReorderSheet(rows, sections, report, context); },
        options, u"profile_reorder"_s);
    co_await shown;
}

// Scrolls the nearest enclosing scroll area just far enough to show the card, and not at all when
// the card is in view. direction says where the card went: +1 favours its bottom edge, -1 its top
// edge. With waitForFrame the work is queued, because a card made a moment ago does not have its
// final geometry yet.
void ProfileSectionsEditor::_keepInView(QWidget* card, int direction, bool waitForFrame) {
    const QPointer<QWidget> target(card);
    auto run = [target, direction] {
        if (!target || !target->isVisible()) {
            return;
        }
        QScrollArea* area = nullptr;
        for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
            if ((area = qobject_cast<QScrollArea*>(w))) {
                break;
            }
        }
        if (!area || !area->widget()) {
            return;
        }
        QScrollBar* bar = area->verticalScrollBar();
        // Measured in the scrolled content, the same scale as the scroll bar's value, so the two
        // can be compared directly.
        const QRect box(target->mapTo(area->widget(), QPoint(0, 0)), target->size());
        const int viewHeight = area->viewport()->height();
        const int from = bar->value();
        int to = from;
        if (direction >= 1 && box.height() <= viewHeight) {
            if (box.bottom() > from + viewHeight) {
                // QRect::bottom is the last row inside the box, hence the + 1. With a view of 600
                // at 100 and a card of 200 at top 650, the bottom is 849 > 700; the target is 849
                // - 600 + 1 = 250, and the view ends exactly with the card.
                to = box.bottom() - viewHeight + 1;
            } else if (box.top() < from) {
                to = box.top();
            }
        } else if (box.top() < from || box.top() > from + viewHeight) {
            // For a card that moved up, or one taller than the view, the top edge goes to the top
            // of the view, so its heading can be read.
            to = box.top();
        } else if (box.bottom() > from + viewHeight && box.height() <= viewHeight) {
            to = box.bottom() - viewHeight + 1;
        }
        // Near the ends of the content the bar cannot reach the wanted value. Clamping before the
        // next test also avoids an animation that would not move anything.
        to = std::clamp(to, bar->minimum(), bar->maximum());
        if (to == from) {
            return;
        }
        // A child of the bar, so it is deleted with it; otherwise it deletes itself when it has
        // finished.
        auto* animation = new TimedAnimation(async::defaultClock(), 0, bar);
        const QEasingCurve curve(QEasingCurve::OutCubic);
        const QPointer<QScrollBar> guard(bar);
        QObject::connect(animation, &TimedAnimation::valueChanged, bar, [guard, from, to, curve](double t) {
            if (guard) {
                // OutCubic starts fast and slows down: on the way from 100 to 250, at half the
                // time the curve stands at 0.875, so the bar is at 100 + 131 = 231.
                guard->setValue(from + int(std::lround((to - from) * curve.valueForProgress(t))));
            }
        });
        QObject::connect(animation, &TimedAnimation::finished, animation, &QObject::deleteLater);
        animation->forward(ProfileSectionsEditor::kKeepInViewMs);
    };
    if (waitForFrame) {
        // The editor is the context object, so the call is dropped if the editor is destroyed
        // first; target covers the card itself.
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
    } else {
        run();
    }
}

// Keeps its own copies of the rows and sections, so the order in the sheet does not depend on what
// the editor receives later. column_ starts out empty; the rebuild at the end replaces it with a
// filled one.
ReorderSheet::ReorderSheet(QList<Row> rows, QList<ProfileSection> sections,
                           std::function<void(QList<ProfileSection>, ProsePositions)> onLayoutChanged,
                           QWidget* context, QWidget* parent)
    : QWidget(parent),
      rows_(std::move(rows)),
      sections_(std::move(sections)),
      onLayoutChanged_(std::move(onLayoutChanged)) {
    setObjectName(u"profile-reorder-sheet"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->addWidget(followMadeText(
        new ClampedText(l10n.reorderDetailsTitle(), 1, 18, QFont::DemiBold, tokens.colors.ink, this),
        &AppLocalizations::reorderDetailsTitle));
    column->addWidget(followMadeText(
        new ClampedText(l10n.reorderDetailsHint(), 2, 13, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::reorderDetailsHint));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    column_ = new ReorderColumn([this](int from, int to) { drop(from, to); }, box);
    boxColumn->addWidget(column_);
    boxColumn->addStretch(1);
    scroll->setWidget(box);
    column->addWidget(scroll, 1);
    done_ = new QPushButton(this);
    followText(done_, &AppLocalizations::done);
    done_->setObjectName(u"profile-reorder-done"_s);
    setThemedStyleSheet(done_, [](const ZtTokens& t) {
        return u"QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
               "padding: 8px 18px; font-weight: 600; }"_s.arg(t.colors.primary.name(),
                                                              t.colors.onPrimary.name());
    });
    done_->setMinimumHeight(36);
    connect(done_, &QPushButton::clicked, this, [this] { closeRoute(this); });
    column->addWidget(done_);
    rebuild();
}

// Makes a whole new column from rows_ and puts it in the place of the old one, so the rows follow
// rows_ whatever state the drag left behind.
void ReorderSheet::rebuild() {
    const ZtTokens tokens = zt(this);
    auto* fresh = new ReorderColumn([this](int from, int to) { drop(from, to); }, column_->parentWidget());
    for (const Row& row : rows_) {
        auto* line = new QWidget(fresh);
        line->setObjectName(u"reorder-row"_s);
        line->setMinimumHeight(48);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(4, 4, 4, 4);
        h->addWidget(new GlyphIcon(row.icon, 20, tokens.colors.primary, line));
        h->addWidget(new ClampedText(row.title, 1, 15, QFont::Normal, tokens.colors.ink, line), 1);
        auto* handle = new GlyphIcon(Glyph::dragHandle, 22, tokens.colors.inkMuted, line);
        h->addWidget(handle);
        fresh->addRow(line, handle, true);
    }
    // The parent is the box made in the constructor, whose layout is a QVBoxLayout; the cast
    // depends on that.
    auto* layout = static_cast<QVBoxLayout*>(column_->parentWidget()->layout());
    delete layout->replaceWidget(column_, fresh);  // the layout hands back the old item
    // Hidden at once, because deleteLater keeps the widget alive until control is back in the
    // event loop.
    column_->hide();
    column_->deleteLater();
    column_ = fresh;
}

// Reorders rows_, reports the result at once and has the column made anew. As in moveEntry, to
// counts after the row has been taken out. sections_ keeps the order it had when the sheet opened,
// because the slots index into it; a second drop is thus computed from the original list and the
// full new order, not on top of the first report.
void ReorderSheet::drop(int from, int to) {
    if (from < 0 || from >= rows_.size()) {
        return;
    }
    const Row moved = rows_.takeAt(from);
    rows_.insert(std::clamp(to, 0, int(rows_.size())), moved);
    QList<ProfileSlot> slots;
    for (const Row& row : rows_) {
        slots.append(row.slot);
    }
    auto [sections, positions] = readProfileSlots(slots, sections_);
    if (onLayoutChanged_) {
        onLayoutChanged_(std::move(sections), positions);
    }
    // Queued because the column that is about to be replaced is the one that called this method:
    // it can finish its own handling of the drop first.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

}  // namespace zt
