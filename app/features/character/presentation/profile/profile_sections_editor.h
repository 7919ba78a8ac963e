#pragma once
// The lower half of the character form: the two prose fields as pinned cards and the profile sections
// as cards with their entries, in the profile's combined order. The owner adds sections (from the
// presets not in use, or by kind), renames them, marks them as spoilers, moves them, drags every block
// into order in the reorder sheet and deletes them, and adds, edits, reorders and deletes entries
// through the entry sheet.
//
//     auto* editor = new ProfileSectionsEditor(media);
//     editor->setInputs({.sections = sections_, .onSectionsChanged = [this](auto s) { take(s); }, …});
//
// The editor holds no copy of the sections: every change goes back through `onSectionsChanged` (a new
// list) or `onLayoutChanged` (a new list with new positions), and the form sets new inputs. Cards are
// kept for sections whose identity and contents did not change, so a rebuild after one edit touches
// one card. The prose fields belong to the form; the editor only places them. While `loaded` is false
// nothing can grow or move. No service is called. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "core/theme/zt_tokens.h"
#include "features/character/domain/character.h"
#include "features/character/domain/profile_layout.h"
#include "features/character/domain/profile_section.h"
#include "features/character/presentation/profile/pinned_prose_field.h"
#include "features/character/presentation/profile/profile_entry_sheet.h"
#include "features/friends/data/friends_models.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class MediaService;
class ReorderColumn;

// What the add-section sheet offers first: a title and its kind.
struct SectionPreset {
    QString title;
    ProfileSectionKind kind;
    bool operator==(const SectionPreset&) const = default;
};

class ProfileSectionsEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleMax = 60;
    static constexpr qint64 kKeepInViewMs = 250;

    struct Inputs {
        QList<ProfileSection> sections;
        std::function<void(QList<ProfileSection>)> onSectionsChanged;
        QList<PinnedProseField> pinned;
        ProsePositions prosePositions;
        std::function<void(QList<ProfileSection>, ProsePositions)> onLayoutChanged;
        QList<Character> ownCharacters;
        std::optional<QList<FriendRoster>> friendRosters;  // none while loading
        bool friendRostersFailed = false;
        std::function<void(FriendCharacter)> onAskFriend;
        std::function<void(Character)> onLinkOwn;
        bool loaded = false;
        bool loadFailed = false;
        std::function<void()> onRetry;
    };

    // Where the sheets and dialogs come from; tests answer them directly. Each defaults to the in-window one.
    struct Sheets {
        std::function<QCoro::Task<std::optional<EntrySheetResult>>(QWidget*, EntrySheetInputs)> entry;
        std::function<QCoro::Task<std::optional<SectionPreset>>(QWidget*, QList<SectionPreset> presets)>
            addSection;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString title, QString initial)> title;
        std::function<QCoro::Task<bool>(QWidget*, QString sectionTitle)> confirmDelete;
    };

    // `context` gives the texts and colours until the editor is placed.
    explicit ProfileSectionsEditor(MediaService* media = nullptr, const QWidget* context = nullptr,
                                   QWidget* parent = nullptr);
    ~ProfileSectionsEditor() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    void setSheets(Sheets sheets) { sheets_ = std::move(sheets); }

    // The slots shown, in order: prose slots only for fields that have a pinned card (the later of two
    // pinned entries for one field wins).
    static QList<ProfileSlot> shownSlots(int sectionCount, const ProsePositions& positions,
                                         const QList<PinnedProseField>& pinned);
    // The presets whose (localized, case-sensitive) title no section uses, in their order.
    static QList<SectionPreset> unusedPresets(const QList<ProfileSection>& sections,
                                              const AppLocalizations& l10n);
    static QList<SectionPreset> presets(const AppLocalizations& l10n);
    // The pinned card's counter: none below 90 % of the limit, else "length/max".
    static std::optional<QString> counterText(int length, int max);
    // The section list and positions after removing section k (prose behind it moves up one).
    static std::pair<QList<ProfileSection>, ProsePositions> withoutSection(
        const QList<ProfileSection>& sections, const ProsePositions& positions, int k);
    // The subtitle of an entry row ("" for none) and its title.
    static QString entryTitle(ProfileSectionKind kind, const ProfileEntry& entry);
    static QString entrySubtitle(ProfileSectionKind kind, const ProfileEntry& entry,
                                 const AppLocalizations& l10n, const QList<Character>& own,
                                 const std::optional<QList<FriendRoster>>& rosters);

    // The user's actions, as the cards and sheets run them.
    void moveCard(int shownIndex, int step);
    QCoro::Task<> removeSection(int k);
    void replaceSection(int k, ProfileSection section);
    QCoro::Task<> renameSection(int k);
    void toggleSpoiler(int k);
    QCoro::Task<> addSection();
    // `entryIndex` none: adding.
    QCoro::Task<> editEntry(int k, std::optional<int> entryIndex);
    void moveEntry(int k, int from, int to);
    QCoro::Task<> openReorder();

    // The card of section k, of a pinned field, or null.
    QWidget* sectionCard(int k) const;
    QWidget* pinnedCard(ProseField field) const;
    QPushButton* addSectionButton() const { return addSection_; }
    QPushButton* reorderButton() const { return reorder_; }
    QPushButton* addEntryButton(int k) const;
    QLabel* pinnedCounter(ProseField field) const;
    QLabel* statusLine() const { return status_; }
    // Scrolls the nearest scroll area so that `card` shows (its end when `direction` ≥ 1 and it fits).
    void _keepInView(QWidget* card, int direction, bool waitForFrame = true);

private:
    struct Card;
    void rebuild();
    QWidget* makeSectionCard(int k, int shownIndex, int shownCount);
    QWidget* makePinnedCard(const PinnedProseField& pinned, int shownIndex, int shownCount);
    void keepPinnedFields(QWidget* card);
    void refreshCounters();
    QList<ProfileSlot> shown() const;
    void revealAdded(quint64 identity);

    const AppLocalizations& texts() const;
    ZtTokens tokens() const;

    MediaService* media_;
    QPointer<const QWidget> context_;
    Inputs inputs_;
    Sheets sheets_;
    QVBoxLayout* cards_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* addSection_ = nullptr;
    QPushButton* reorder_ = nullptr;
    QList<Card> built_;
};

// The reorder sheet's content: one row per shown block; each drop is reported at once.
class ReorderSheet : public QWidget {
    Q_OBJECT
public:
    struct Row {
        ProfileSlot slot;
        QString title;
        Glyph icon;
    };
    ReorderSheet(QList<Row> rows, QList<ProfileSection> sections,
                 std::function<void(QList<ProfileSection>, ProsePositions)> onLayoutChanged, QWidget* context,
                 QWidget* parent = nullptr);

    // Moves row `from` to `to` (counted without it) and reports the new layout.
    void drop(int from, int to);
    const QList<Row>& rows() const { return rows_; }
    QPushButton* doneButton() const { return done_; }

private:
    void rebuild();

    QList<Row> rows_;
    QList<ProfileSection> sections_;
    std::function<void(QList<ProfileSection>, ProsePositions)> onLayoutChanged_;
    ReorderColumn* column_ = nullptr;
    QPushButton* done_ = nullptr;
};

// The section title dialog (60 characters, required); the trimmed title, none when cancelled.
QCoro::Task<std::optional<QString>> showSectionTitleDialog(QWidget* context, QString title, QString initial);
// Asks before a section with entries goes: true on the filled Delete button.
QCoro::Task<bool> confirmDeleteSection(QWidget* context, QString sectionTitle);
// The add-section sheet: a preset, or a kind with an empty title; none when dismissed.
QCoro::Task<std::optional<SectionPreset>> showAddSectionSheet(QWidget* context, QList<SectionPreset> presets);

// The kind's presentation.
QString kindName(ProfileSectionKind kind, const AppLocalizations& l10n);
QString kindHint(ProfileSectionKind kind, const AppLocalizations& l10n);
Glyph kindIcon(ProfileSectionKind kind);

}  // namespace zt
