// The character form's fills: an AI draft of the whole character, an AI suggestion for one field and a
// copy of another own character. Each fills only what is empty and undoes as one step.

#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/ai_draft/draft_runner.h"
#include "core/widgets/duplicate_dialog.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Limits on what a draft may put into a section: the number of entries, then the lengths of
// labels, values, notes and the appearance text. Of 53 drafted facts, for example, the first 50
// are kept.
constexpr int kDraftEntries = 50;
constexpr int kLabelMax = 60;
constexpr int kValueMax = 200;
constexpr int kNoteMax = 500;
constexpr int kAppearanceMax = 2000;

// Trims before cutting, so outer spaces don't use up the limit. Text that is blank gives nullopt
// and not an empty string: "  Age " becomes "Age", "   " becomes nullopt.
std::optional<QString> clippedOrNone(const QString& text, int max) {
    const QString clipped = clipCharacters(text.trimmed(), max);
    return clipped.isEmpty() ? std::nullopt : std::optional<QString>(clipped);
}

bool containsSame(const QList<ProfileSection>& list, const ProfileSection& section) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const ProfileSection& s) { return s.isSame(section); });
}

// `current` is `before` followed by `added`, each the same section.
bool isBeforeThenAdded(const QList<ProfileSection>& current, const QList<ProfileSection>& before,
                       const QList<ProfileSection>& added) {
    // The size test comes first because it keeps both lookups below in range.
    if (current.size() != before.size() + added.size()) {
        return false;
    }
    for (int i = 0; i < current.size(); ++i) {
        // With two sections before and one added, indexes 0 and 1 are compared with `before` and
        // index 2 with `added.at(0)`.
        const ProfileSection& expected = i < before.size() ? before.at(i) : added.at(i - before.size());
        if (!current.at(i).isSame(expected)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Accepts the preset's title in the current language and the plain English word, ignoring case and
// outer spaces. A section titled in English is therefore still found when the app runs in another
// language.
bool CharacterFormScreen::_isAppearanceTitle(const QString& title) const {
    const QString t = title.trimmed().toLower();
    return t == texts().profilePresetAppearance().toLower() || t == u"appearance"_s;
}

// Either the kind or the title is enough. A facts section under another title still counts as
// present, and so does a section of another kind that carries the wanted title, so a draft doesn't
// add a second one beside it.
bool CharacterFormScreen::_hasSection(ProfileSectionKind kind, const QString& title) const {
    const QString wanted = title.trimmed().toLower();
    return std::any_of(profileSections_.cbegin(), profileSections_.cend(), [&](const ProfileSection& s) {
        return s.kind == kind || s.title.trimmed().toLower() == wanted;
    });
}

// Goes by title alone. The text kind can't decide here, since a text section may be about
// something else.
bool CharacterFormScreen::_hasAppearanceSection() const {
    return std::any_of(profileSections_.cbegin(), profileSections_.cend(),
                       [this](const ProfileSection& s) { return _isAppearanceTitle(s.title); });
}

// Returns the first appearance section of the text kind that has something written in it, its
// non-blank entries joined with an empty line between them. A blank section doesn't end the
// search. With `includeDraft` false, sections that came from the applied draft are passed over.
std::optional<QString> CharacterFormScreen::_appearanceText(bool includeDraft) const {
    for (const ProfileSection& section : profileSections_) {
        if (section.kind != ProfileSectionKind::text || !_isAppearanceTitle(section.title)) {
            continue;
        }
        if (!includeDraft && containsSame(draftSections_, section)) {
            continue;
        }
        QStringList parts;
        for (const ProfileEntry& entry : section.entries) {
            if (!entry.value.trimmed().isEmpty()) {
                parts.append(entry.value.trimmed());
            }
        }
        const QString text = parts.join(u"\n\n"_s);
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

QCoro::Task<AiDraftResult<CharacterDraft>> CharacterFormScreen::_requestDraft(QString idea,
                                                                              QStringList avoidNames) {
    DraftTexts fixed = draftFields_->written();
    if (const std::optional<QString> appearance = _appearanceText()) {
        fixed.append({u"appearance"_s, *appearance});
    }
    // A missing draft service fails with an AiDraftFailed exception. Inside a coroutine it is kept
    // in the task and reaches the caller at its co_await, not at the call.
    if (!sources_.drafts) {
        throw AiDraftFailed(std::nullopt, false);
    }
    const std::optional<CharacterSeed> s = seed();
    QCoro::Task<AiDraftResult<CharacterDraft>> asking =
        sources_.drafts->draftCharacter(s ? std::optional(s->chat) : std::nullopt, fixed, draftLanguage(this),
                                        idea, std::nullopt, avoidNames);
    co_return co_await std::move(asking);
}

// Builds the sections a draft would add without changing the form. Each block needs drafted
// content, free room and no matching section yet. The order matters when room is short: with one
// place left and all three drafted and absent, basics gets it and appearance and people are
// dropped.
QList<ProfileSection> CharacterFormScreen::_sectionsFor(const CharacterDraft& draft) const {
    const AppLocalizations& l10n = texts();
    int room = ProfileSection::kMaxSections - int(profileSections_.size());
    QList<ProfileSection> added;
    if (!draft.basics.isEmpty() && room > 0 &&
        !_hasSection(ProfileSectionKind::facts, l10n.profilePresetBasics())) {
        ProfileSection basics;
        basics.title = l10n.profilePresetBasics();
        basics.kind = ProfileSectionKind::facts;
        for (const DraftFact& fact : draft.basics.mid(0, kDraftEntries)) {
            ProfileEntry entry;
            // A label may be absent, so a blank one becomes nullopt. The value is a plain string
            // and can end up empty.
            entry.label = clippedOrNone(fact.label, kLabelMax);
            entry.value = clipCharacters(fact.value.trimmed(), kValueMax);
            basics.entries.append(entry);
        }
        added.append(basics);
        --room;
    }
    if (!draft.appearance.trimmed().isEmpty() && room > 0 && !_hasAppearanceSection()) {
        ProfileSection appearance;
        appearance.title = l10n.profilePresetAppearance();
        appearance.kind = ProfileSectionKind::text;
        ProfileEntry entry;
        entry.value = clipCharacters(draft.appearance.trimmed(), kAppearanceMax);
        appearance.entries.append(entry);
        added.append(appearance);
        --room;
    }
    if (!draft.people.isEmpty() && room > 0 &&
        !_hasSection(ProfileSectionKind::people, l10n.profileKindPeople())) {
        ProfileSection people;
        people.title = l10n.profileKindPeople();
        people.kind = ProfileSectionKind::people;
        for (const DraftPerson& person : draft.people.mid(0, kDraftEntries)) {
            ProfileEntry entry;
            // In a people section the person's name is the value and the relationship is the
            // label, for example "Olive" under "Sister".
            entry.value = clipCharacters(person.name.trimmed(), kValueMax);
            entry.label = clippedOrNone(person.relationship, kLabelMax);
            entry.notes = clippedOrNone(person.note, kNoteMax);
            people.entries.append(entry);
        }
        added.append(people);
    }
    return added;
}

// Fills the text fields and appends the drafted sections, then returns one function that takes
// both back. That function may be called much later, so it works from its own copies of the lists
// and checks that the form still exists before touching its sections.
std::function<void()> CharacterFormScreen::_applyDraft(const CharacterDraft& draft) {
    const std::function<void()> undoFields = draftFields_->fill({{u"name"_s, draft.name},
                                                                 {u"description"_s, draft.description},
                                                                 {u"personality"_s, draft.personality},
                                                                 {u"background"_s, draft.background}});
    // Until the stored sections are loaded, `profileSections_` can't tell which sections exist or
    // how much room is left, so a draft then fills text fields only.
    const QList<ProfileSection> added = sectionsLoaded_ ? _sectionsFor(draft) : QList<ProfileSection>();
    const QList<ProfileSection> before = profileSections_;
    if (!added.isEmpty()) {
        sectionsTouched_ = true;
        profileSections_ = before + added;
    }
    // Set even when nothing was added, so that sections of an earlier draft are no longer taken
    // for this one's.
    draftSections_ = added;
    refreshEditor();
    const QPointer<CharacterFormScreen> self(this);
    return [self, undoFields, added, before] {
        if (undoFields) {
            undoFields();
        }
        if (!self) {
            return;
        }
        if (!added.isEmpty()) {
            // If the list is still exactly what the draft left, the old list is put back whole.
            // Otherwise only the draft's sections are removed: with A before and B added, a later
            // C leaves [A, B, C], and undoing gives [A, C].
            if (isBeforeThenAdded(self->profileSections_, before, added)) {
                self->profileSections_ = before;
            } else {
                self->profileSections_.removeIf(
                    [&added](const ProfileSection& s) { return containsSame(added, s); });
            }
        }
        // A newer draft may have replaced `draftSections_` by now, and its record must stay. The
        // sizes are compared first because this form of std::equal reads as many elements from the
        // second list as the first one has.
        const bool stillThisDraft = self->draftSections_.size() == added.size() &&
                                    std::equal(added.cbegin(), added.cend(), self->draftSections_.cbegin(),
                                               [](const auto& a, const auto& b) { return a.isSame(b); });
        if (stillThisDraft) {
            self->draftSections_.clear();
        }
        self->refreshEditor();
    };
}

// Tells whether a draft could still add anything. An empty text field is enough; after that it
// depends on loaded sections with a free place, tested against the same three kinds that
// _sectionsFor can add.
bool CharacterFormScreen::_draftHasRoom() const {
    if (draftFields_->hasEmpty()) {
        return true;
    }
    if (!sectionsLoaded_ || profileSections_.size() >= ProfileSection::kMaxSections) {
        return false;
    }
    const AppLocalizations& l10n = texts();
    // With basics and appearance both present, only a missing people section leaves something to
    // add. If either of the two is missing, the answer is already yes.
    if (_hasSection(ProfileSectionKind::facts, l10n.profilePresetBasics()) && _hasAppearanceSection()) {
        return !_hasSection(ProfileSectionKind::people, l10n.profileKindPeople());
    }
    return true;
}

// Asks the same service as _requestDraft, but for one field and without an idea, and returns the
// text without putting it into the form.
QCoro::Task<QString> CharacterFormScreen::_suggest(CharacterDraftField field) {
    DraftTexts fixed = draftFields_->current({draftFieldKey(field)});
    // Passing true lets an appearance that came from an applied draft serve as context too.
    if (const std::optional<QString> appearance = _appearanceText(true)) {
        fixed.append({u"appearance"_s, *appearance});
    }
    if (!sources_.drafts) {
        throw AiDraftFailed(std::nullopt, false);
    }
    const std::optional<CharacterSeed> s = seed();
    QCoro::Task<AiDraftResult<CharacterDraft>> asking = sources_.drafts->draftCharacter(
        s ? std::optional(s->chat) : std::nullopt, fixed, draftLanguage(this), QString(), field);
    const AiDraftResult<CharacterDraft> answer = co_await std::move(asking);
    co_return answer.draft.textOf(field);
}

// Returns the undo function, or nullopt when nothing was changed: the id is not among the user's
// own characters, the form closed during the read, or there was nothing to fill.
QCoro::Task<std::optional<std::function<void()>>> CharacterFormScreen::_applyCopy(QString characterId) {
    const QPointer<CharacterFormScreen> self(this);
    std::optional<Character> listed;
    for (const Character& c : ownCharacters()) {
        if (c.id == characterId) {
            // The match is copied, because the list may change while the read below is awaited.
            listed = c;
            break;
        }
    }
    if (!listed) {
        co_return std::nullopt;
    }
    std::optional<Character> fresh;
    if (sources_.repository) {
        try {
            QCoro::Task<std::optional<Character>> reading =
                sources_.repository->getCharacterCached(characterId, true);
            fresh = co_await std::move(reading);
        } catch (...) {
            // A failed read doesn't stop the copy. The texts then come from the listed character,
            // but no sections are copied, since those are taken from `fresh` alone.
            fresh.reset();
        }
    }
    // The form may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self) {
        co_return std::nullopt;
    }
    const Character source = fresh.value_or(*listed);
    const AppLocalizations& l10n = texts();
    const DraftTexts values{
        {u"name"_s, duplicateName([&l10n](const QString& n) { return l10n.duplicateCopyName(n); },
                                  source.name, kNameMax)},
        {u"description"_s, source.description.value_or(QString())},
        {u"personality"_s, source.personality.value_or(QString())},
        {u"background"_s, source.background.value_or(QString())}};
    QList<ProfileSection> copies;
    // Sections are copied only into a loaded, empty list, so they don't mix with sections the
    // character already has.
    if (fresh && sectionsLoaded_ && profileSections_.isEmpty()) {
        for (const ProfileSection& s : fresh->profileSections.mid(0, ProfileSection::kMaxSections)) {
            // Each section is built anew, field by field, so whatever is not named here is left
            // behind and the copy starts with defaults for it.
            ProfileSection copy;
            copy.title = s.title;
            copy.kind = s.kind;
            copy.spoiler = s.spoiler;
            for (const ProfileEntry& e : s.entries) {
                ProfileEntry entry;
                entry.label = e.label;
                entry.value = e.value;
                entry.period = e.period;
                entry.notes = e.notes;
                copy.entries.append(entry);  // links to other characters stay with the original
            }
            copies.append(copy);
        }
    }
    // Tested before anything changes, so a copy that would do nothing leaves no undo step.
    if (!copyFields_->wouldFill(values) && copies.isEmpty()) {
        co_return std::nullopt;
    }
    const std::function<void()> undoFields = copyFields_->fill(values);
    const QList<ProfileSection> beforeSections = profileSections_;
    const ProsePositions beforePositions = prosePositions_;
    const bool beforeTouched = sectionsTouched_;
    if (!copies.isEmpty()) {
        sectionsTouched_ = true;
        profileSections_ = copies;
        // The positions go together with the sections and are replaced only along with them.
        // `source` is the fresh character here, because there are copies only when the read
        // succeeded.
        prosePositions_ = source.prosePositions;
        refreshEditor();
    }
    std::function<void()> undo = [self, undoFields, copies, beforeSections, beforePositions, beforeTouched] {
        if (undoFields) {
            undoFields();
        }
        if (!self || copies.isEmpty()) {
            return;
        }
        // The list was empty before the copy, so this asks whether it still holds exactly the
        // copied sections.
        if (isBeforeThenAdded(self->profileSections_, {}, copies)) {
            self->profileSections_ = beforeSections;
        } else {
            self->profileSections_.removeIf(
                [&copies](const ProfileSection& s) { return containsSame(copies, s); });
        }
        // If the user has added a section of their own, the positions and the touched flag stay as
        // they are, because the remaining list is still a change. With no sections left, both go
        // back to their state before the copy.
        if (self->profileSections_.isEmpty()) {
            self->prosePositions_ = beforePositions;
            self->sectionsTouched_ = beforeTouched;
        }
        self->refreshEditor();
    };
    co_return undo;
}

}  // namespace zt
