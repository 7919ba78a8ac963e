#pragma once
// The sheet in which the owner adds or edits one entry of a profile section, with its two helpers: the
// measurement sheet (a length or weight written with its conversion) and the resolution of a linked
// character id to a name, avatar and owner.
//
//     const std::optional<EntrySheetResult> r = co_await showEntrySheet(this, {.kind = section.kind,
//         .entry = section.entries[i], .ownCharacters = own, .friendRosters = rosters});
//     if (r && !r->entry) …delete the entry…
//
// The section's kind decides the fields (facts: label and value; people: name, link, relationship and
// notes; timeline: title, period and notes; text: one text). Saving keeps only the kind's fields, all
// trimmed, empty optional ones as none. The mutual-link box is offered only after a character was
// chosen in this opening of the sheet; ticking it makes the result carry that character (an own one to
// get a link back, or a friend's whose owner is asked). No service is called. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/date_picker.h"
#include "features/character/domain/character.h"
#include "features/character/domain/profile_layout.h"
#include "features/character/domain/profile_section.h"
#include "features/friends/data/friends_models.h"

class QCheckBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class MediaService;
class ProfileTextField;
class SegmentedButton;

// What a linked id stands for: a name, an avatar and, for a friend's character, the friend's username.
struct LinkTarget {
    QString name;
    std::optional<QString> avatarImageId;
    std::optional<QString> owner;
    bool operator==(const LinkTarget&) const = default;
};

// The first own character with that id, else the first friend's character in roster order; none for
// no id or an unknown one.
std::optional<LinkTarget> _linkTargetFor(const std::optional<QString>& id, const QList<Character>& own,
                                         const std::optional<QList<FriendRoster>>& rosters);

// A character chosen in the link picker: an own one or a friend's.
struct LinkChoice {
    std::optional<Character> own;
    std::optional<FriendCharacter> friendCharacter;
    QString characterId() const;
    QString name() const;
};

struct EntrySheetResult {
    std::optional<ProfileEntry> entry;  // none: delete the entry
    std::optional<Character> linkOwn;
    std::optional<FriendCharacter> askFriend;
};

struct EntrySheetInputs {
    ProfileSectionKind kind = ProfileSectionKind::facts;
    std::optional<ProfileEntry> entry;  // none: adding
    QList<Character> ownCharacters;
    std::optional<QList<FriendRoster>> friendRosters;  // none while loading
    bool friendRostersFailed = false;
    MediaService* media = nullptr;
};

class EntrySheet : public QWidget {
    Q_OBJECT
public:
    // Where the sheet's pickers come from; tests answer them directly. Each defaults to the in-window one.
    struct Pickers {
        std::function<QCoro::Task<std::optional<LinkChoice>>(QWidget* context)> character;
        std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> measurement;
    };

    EntrySheet(EntrySheetInputs inputs, std::function<void(EntrySheetResult)> done, QWidget* context,
               QWidget* parent = nullptr);

    void setPickers(Pickers pickers) { pickers_ = std::move(pickers); }

    // Validates and, when every required field holds text, closes with the entry; false otherwise.
    bool save();
    // Closes at once with a result that deletes the entry.
    void deleteEntry();
    // What the character picker answered.
    void applyLink(const LinkChoice& choice);
    void unlink();
    void setReciprocal(bool ticked);

    QCoro::Task<> pickDate();
    QCoro::Task<> pickPeriod();
    QCoro::Task<> enterMeasurement();
    QCoro::Task<> pickCharacter();

    // The period text of a picked range ("yMMMd" in the locale; one date for a one-day range).
    static QString periodText(const DateRange& range, const QString& localeName);
    // The value text of a picked date ("yMMMMd" in the locale).
    static QString dateText(const QDate& date, const QString& localeName);

    ProfileTextField* labelField() const { return label_; }
    ProfileTextField* valueField() const { return value_; }
    ProfileTextField* periodField() const { return period_; }
    ProfileTextField* notesField() const { return notes_; }
    QCheckBox* reciprocalBox() const { return reciprocal_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* saveButton() const { return save_; }
    QWidget* linkRow() const { return linkRow_; }
    QLabel* linkChipText() const { return chipText_; }
    const std::optional<QString>& linkedCharacterId() const { return linkedCharacterId_; }
    QList<QPushButton*> chips() const { return chips_; }

private:
    void refreshLink();
    QString localeName() const;
    const AppLocalizations& texts() const;

    QPointer<const QWidget> context_;
    EntrySheetInputs inputs_;
    std::function<void(EntrySheetResult)> done_;
    Pickers pickers_;
    std::optional<QString> linkedCharacterId_;
    std::optional<Character> pickedOwn_;
    std::optional<FriendCharacter> pickedFriend_;
    bool reciprocalTicked_ = false;

    ProfileTextField* label_ = nullptr;
    ProfileTextField* value_ = nullptr;
    ProfileTextField* period_ = nullptr;
    ProfileTextField* notes_ = nullptr;
    QWidget* linkRow_ = nullptr;
    QPushButton* linkButton_ = nullptr;
    QWidget* chip_ = nullptr;
    QLabel* chipText_ = nullptr;
    QCheckBox* reciprocal_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* save_ = nullptr;
    QList<QPushButton*> chips_;
};

QCoro::Task<std::optional<EntrySheetResult>> showEntrySheet(QWidget* context, EntrySheetInputs inputs);

// The measurement sheet: kind (length, weight), units (feet and inches or pounds, against centimetres or
// kilograms), the numbers, and the line that shows the written measurement or why there is none.
class MeasurementSheet : public QWidget {
    Q_OBJECT
public:
    MeasurementSheet(std::function<void(QString)> done, QWidget* context, QWidget* parent = nullptr);

    void setKind(MeasurementKind kind);
    void setMetric(bool metric);
    MeasurementKind kind() const { return kind_; }
    bool metric() const { return metric_; }
    // The written measurement; none while the numbers give none.
    std::optional<QString> text() const;
    // The main number reads above 0 but is out of range.
    bool outOfRange() const;

    QLineEdit* mainField() const { return main_; }
    QLineEdit* inchesField() const { return inches_; }
    QLabel* line() const { return line_; }
    QPushButton* saveButton() const { return save_; }

private:
    void refresh();
    MeasurementUnits units() const;
    const AppLocalizations& texts() const;

    QPointer<const QWidget> context_;
    std::function<void(QString)> done_;
    MeasurementKind kind_ = MeasurementKind::length;
    bool metric_ = false;
    SegmentedButton* kindPicker_ = nullptr;
    SegmentedButton* unitPicker_ = nullptr;
    QLabel* mainLabel_ = nullptr;
    QLineEdit* main_ = nullptr;
    QWidget* inchesBox_ = nullptr;
    QLineEdit* inches_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* save_ = nullptr;
};

QCoro::Task<std::optional<QString>> showMeasurementSheet(QWidget* context);

}  // namespace zt
