/*
 * Builds the sheet that adds or edits one profile entry and the sheet that turns a measurement
 * into text. A constructor lays out the fields; saving reads them into a result, hands it to the
 * done callback and then closes the route. The show functions wrap this in a coroutine: the
 * callback fills a shared optional, which is returned once the sheet has closed and is empty after
 * a cancel. The date, period, measurement and character pickers are awaited and then write into
 * the entry sheet, if it still exists. The linked id, the character picked in this opening and the
 * tick of the mutual-link box are shared state that refreshLink() turns into what is shown.
 */
#include "features/character/presentation/profile/profile_entry_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_views.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/profile/link_character_picker.h"
#include "features/character/presentation/profile/profile_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* sheetTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    // By default a QLabel guesses whether its text is rich text; this shows characters such as "<"
    // as they are.
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    return title;
}

// The icon is bound to the theme's primary role instead of a fixed colour, and auto-raise leaves
// the frame off until the pointer is over the button.
QToolButton* fieldButton(Glyph glyph, const QString& tooltip, const QString& name, const ZtTokens& /*tokens*/,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    setThemedIcon(button, glyph, &ThemeColors::primary, 20);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QPushButton* filledButton(const QString& text, const ZtTokens& /*tokens*/, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The style is given as a function of the tokens, so it can be built again for another theme.
    // A disabled button changes its background alone.
    setThemedStyleSheet(button, [](const ZtTokens& t) {
        return u"QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
               "padding: 8px 18px; font-weight: 600; } QPushButton:disabled { background: %3; }"_s.arg(
                   t.colors.primary.name(), t.colors.onPrimary.name(), t.colors.line.name());
    });
    // Qt draws a style-sheet radius over half the height as square corners: the pill needs 36 px.
    button->setMinimumHeight(36);
    return button;
}

// Turns an empty optional field into "not set", so entries compare equal whether a field was left
// alone or cleared. It doesn't trim: the callers pass text that is trimmed already.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The locale's long date without the weekday ("January 1, 2000").
QString longDatePattern(const QString& localeName) {
    QString pattern = QLocale(localeName).dateFormat(QLocale::LongFormat);
    // Matches exactly four d's, the full weekday name, with a comma or full stop and blanks after
    // it. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"; the single d for the day is left alone.
    static const QRegularExpression weekday(u"d{4}[,.]?\\s*"_s);
    pattern.remove(weekday);
    // A locale that writes the weekday last would leave a blank at the end.
    return pattern.trimmed();
}

// The formatter takes a QDateTime, so the date is given midnight; the patterns passed in hold date
// parts alone, and the time doesn't show.
QString written(const QDate& date, const QString& pattern, const QString& localeName) {
    return dateFormat(pattern, localeName).format(QDateTime(date, QTime(0, 0)));
}

}  // namespace

// Finds the name, avatar and owner for a linked id. Own characters are searched first and come
// back without an owner; a friend's character comes back with the roster's username. The result is
// empty for no id, for an id found nowhere and while the rosters are not loaded, so callers can't
// tell these apart.
std::optional<LinkTarget> _linkTargetFor(const std::optional<QString>& id, const QList<Character>& own,
                                         const std::optional<QList<FriendRoster>>& rosters) {
    if (!id) {
        return std::nullopt;
    }
    for (const Character& c : own) {
        if (c.id == *id) {
            return LinkTarget{c.name, c.avatarImageId, std::nullopt};
        }
    }
    if (rosters) {
        for (const FriendRoster& roster : *rosters) {
            for (const FriendCharacter& c : roster.characters) {
                if (c.characterId == *id) {
                    return LinkTarget{c.name, c.avatarImageId, roster.username};
                }
            }
        }
    }
    return std::nullopt;
}

// The own character goes first if both are set, and with neither the id is an empty string. name()
// below decides in the same order, so id and name belong to the same character.
QString LinkChoice::characterId() const {
    return own ? own->id : friendCharacter ? friendCharacter->characterId : QString();
}

QString LinkChoice::name() const {
    return own ? own->name : friendCharacter ? friendCharacter->name : QString();
}

// showEntrySheet() makes the sheet without a parent, so language and theme are read through
// context here. Whether inputs.entry is set decides between editing and adding: the title, the
// filled-in fields and the delete button depend on it.
EntrySheet::EntrySheet(EntrySheetInputs inputs, std::function<void(EntrySheetResult)> done, QWidget* context,
                       QWidget* parent)
    : QWidget(parent), context_(context), inputs_(std::move(inputs)), done_(std::move(done)) {
    setObjectName(u"entry-sheet"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    const ProfileEntry entry = inputs_.entry.value_or(ProfileEntry{});
    // Takes over the entry's link but leaves pickedOwn_ and pickedFriend_ empty. That is why an
    // existing link shows its chip without offering the mutual-link box.
    linkedCharacterId_ = inputs_.entry ? inputs_.entry->characterId : std::nullopt;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needs no parent: setWidget() below makes the scroll area its owner.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    column->addWidget(sheetTitle(inputs_.entry ? l10n.editEntry() : l10n.addEntry(), body));

    const QString required = l10n.profileFieldRequired();
    // Adds a row of suggestions for the label. It captures the constructor's locals by reference
    // and so may be called just within the constructor.
    auto chipRow = [&](const QStringList& labels) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const QString& text : labels) {
            auto* chip = new QPushButton(text, body);
            chip->setObjectName(u"entry-chip"_s);
            setThemedStyleSheet(chip, [](const ZtTokens& t) {
                return u"QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; }"_s.arg(
                    t.colors.line.name());
            });
            // The text is copied into the handler, while label_ is read at the click. The chips
            // therefore fill whichever label field is current, including the one made later in the
            // people case.
            connect(chip, &QPushButton::clicked, this, [this, text] { label_->setText(text); });
            chips_.append(chip);
            row->addWidget(chip);
        }
        row->addStretch(1);
        column->addLayout(row);
    };

    // The four fields are made for all kinds, so the code below and save() can go through them
    // without null checks for each kind. They start hidden, and each kind shows or replaces those
    // it uses.
    label_ = followMadeText(new ProfileTextField(l10n.profileEntryLabel(), 60, 1, 1, body),
                            &AppLocalizations::profileEntryLabel);
    value_ = followMadeText(new ProfileTextField(l10n.profileEntryValue(), 200, 1, 1, body),
                            &AppLocalizations::profileEntryValue);
    period_ = followMadeText(new ProfileTextField(l10n.profileEntryPeriod(), 60, 1, 1, body),
                             &AppLocalizations::profileEntryPeriod);
    notes_ = followMadeText(new ProfileTextField(l10n.notes(), 500, 1, 4, body), &AppLocalizations::notes);
    label_->setText(entry.label.value_or(QString()));
    period_->setText(entry.period.value_or(QString()));
    notes_->setText(entry.notes.value_or(QString()));
    // save() skips hidden fields, so a field that its kind doesn't show can't block saving.
    for (ProfileTextField* field : {label_, value_, period_, notes_}) {
        field->hide();
    }
    const QPointer<EntrySheet> self(this);

    switch (inputs_.kind) {
        case ProfileSectionKind::facts: {
            label_->setRequiredText(required);
            value_->setRequiredText(required);
            label_->show();
            column->addWidget(label_);
            // These go between the label and the value, as chipRow() adds to the end of the column
            // at the time of the call.
            chipRow({l10n.birthdateTitle(), l10n.profileLabelBirthplace(), l10n.profileLabelAge(),
                     l10n.profileLabelHeight(), l10n.profileLabelOccupation()});
            QToolButton* ruler =
                fieldButton(Glyph::tune, l10n.enterMeasurement(), u"entry-measurement"_s, tokens, value_);
            // A slot can't await, so the coroutine is started detached and writes its outcome into
            // value_ by itself.
            connect(ruler, &QToolButton::clicked, this,
                    [self] { async::detach(self->enterMeasurement(), u"EntryMeasurement"_s); });
            QToolButton* calendar =
                fieldButton(Glyph::event, l10n.pickDate(), u"entry-date"_s, tokens, value_);
            connect(calendar, &QToolButton::clicked, this,
                    [self] { async::detach(self->pickDate(), u"EntryDate"_s); });
            value_->addTrailing(ruler);
            value_->addTrailing(calendar);
            value_->show();
            column->addWidget(value_);
            break;
        }
        case ProfileSectionKind::people: {
            // Points value_ at a new field with its own caption; the one made above stays hidden
            // and out of the layout. The text is therefore set after the switch, when value_ is
            // final.
            value_ =
                followMadeText(new ProfileTextField(l10n.name(), 200, 1, 1, body), &AppLocalizations::name);
            value_->setRequiredText(required);
            column->addWidget(value_);
            linkRow_ = new QWidget(body);
            linkRow_->setObjectName(u"entry-link-row"_s);
            auto* link = new QHBoxLayout(linkRow_);
            link->setContentsMargins(0, 0, 0, 0);
            linkButton_ = new QPushButton(glyphIcon(Glyph::link, tokens.colors.primary, 18),
                                          l10n.linkCharacter(), linkRow_);
            setThemedIcon(linkButton_, Glyph::link, &ThemeColors::primary, 18);
            linkButton_->setObjectName(u"entry-link"_s);
            linkButton_->setFlat(true);
            connect(linkButton_, &QPushButton::clicked, this,
                    [self] { async::detach(self->pickCharacter(), u"EntryLink"_s); });
            link->addWidget(linkButton_);
            chip_ = new QWidget(linkRow_);
            chip_->setObjectName(u"entry-link-chip"_s);
            chip_->setAttribute(Qt::WA_StyledBackground);
            setThemedStyleSheet(chip_, [](const ZtTokens& t) {
                return u"#entry-link-chip { border: 1px solid %1; border-radius: 8px; }"_s.arg(
                    t.colors.line.name());
            });
            auto* chipLine = new QHBoxLayout(chip_);
            chipLine->setContentsMargins(8, 2, 2, 2);
            chipLine->addWidget(new GlyphIcon(Glyph::link, 16, tokens.colors.primary, chip_));
            chipText_ = new QLabel(chip_);
            // The chip shows a name that someone typed, so it must not be read as rich text.
            chipText_->setTextFormat(Qt::PlainText);
            chipLine->addWidget(chipText_, 1);
            auto* close = new QToolButton(chip_);
            close->setObjectName(u"entry-unlink"_s);
            setThemedIcon(close, Glyph::clear, &ThemeColors::inkMuted, 16);
            followToolTip(close, &AppLocalizations::unlink);
            close->setAutoRaise(true);
            connect(close, &QToolButton::clicked, this, [this] { unlink(); });
            chipLine->addWidget(close);
            link->addWidget(chip_);
            link->addStretch(1);
            column->addWidget(linkRow_);
            reciprocal_ = new QCheckBox(body);
            reciprocal_->setObjectName(u"reciprocal-link"_s);
            // Follows the user's clicks. Code that changes the box itself blocks this signal and
            // sets reciprocalTicked_ directly.
            connect(reciprocal_, &QCheckBox::toggled, this, [this](bool on) { reciprocalTicked_ = on; });
            column->addWidget(reciprocal_);
            label_ = followMadeText(new ProfileTextField(l10n.profileEntryRelationship(), 60, 1, 1, body),
                                    &AppLocalizations::profileEntryRelationship);
            // The label was filled in before the switch, but this is a new field and needs the
            // text again.
            label_->setText(entry.label.value_or(QString()));
            column->addWidget(label_);
            chipRow({l10n.profileRelationParent(), l10n.profileRelationSibling(),
                     l10n.profileRelationPartner(), l10n.profileRelationChild(),
                     l10n.profileRelationFriend()});
            notes_->show();
            column->addWidget(notes_);
            // The chip repeats the name in the field, so typing has to refresh it. It is connected
            // after the button, chip and box exist, since refreshLink() uses them all.
            connect(value_->lineEdit(), &QLineEdit::textChanged, this, [this] { refreshLink(); });
            break;
        }
        case ProfileSectionKind::timeline: {
            value_ =
                followMadeText(new ProfileTextField(l10n.title(), 200, 1, 1, body), &AppLocalizations::title);
            value_->setRequiredText(required);
            value_->setHint(l10n.profileEntryTimelineHint());
            column->addWidget(value_);
            period_->setHint(l10n.profileEntryPeriodHint());
            QToolButton* range =
                fieldButton(Glyph::event, l10n.pickDate(), u"entry-period-pick"_s, tokens, period_);
            connect(range, &QToolButton::clicked, this,
                    [self] { async::detach(self->pickPeriod(), u"EntryPeriod"_s); });
            // The period stays free text: the button is a help for writing it, and it is not a
            // required field.
            period_->addTrailing(range);
            period_->show();
            column->addWidget(period_);
            notes_->show();
            column->addWidget(notes_);
            break;
        }
        case ProfileSectionKind::text: {
            value_ = followMadeText(new ProfileTextField(l10n.profileEntryText(), 2000, 1, 10, body),
                                    &AppLocalizations::profileEntryText);
            value_->setRequiredText(required);
            column->addWidget(value_);
            break;
        }
    }
    // Has to come after the switch, because three of the four kinds replace value_ there. Set
    // earlier, the text would land in a hidden field.
    value_->setText(entry.value);

    auto* buttons = new QHBoxLayout;
    // While adding there is nothing to delete, so delete_ stays null.
    if (inputs_.entry) {
        delete_ =
            new QPushButton(glyphIcon(Glyph::deleteOutline, tokens.colors.danger, 18), l10n.delete_(), body);
        setThemedIcon(delete_, Glyph::deleteOutline, &ThemeColors::danger, 18);
        delete_->setObjectName(u"entry-delete"_s);
        delete_->setFlat(true);
        paintRole(delete_, QPalette::ButtonText, &ThemeColors::danger);
        connect(delete_, &QPushButton::clicked, this, [this] { deleteEntry(); });
        buttons->addWidget(delete_);
    }
    buttons->addStretch(1);
    auto* cancel = new QPushButton(body);
    followText(cancel, &AppLocalizations::cancel);
    cancel->setObjectName(u"entry-cancel"_s);
    cancel->setFlat(true);
    // Closes without calling done_, so showEntrySheet() returns an empty optional and the caller
    // changes nothing.
    connect(cancel, &QPushButton::clicked, this, [this] { closeRoute(this); });
    buttons->addWidget(cancel);
    save_ = followMadeText(filledButton(l10n.save(), tokens, body), &AppLocalizations::save);
    save_->setObjectName(u"entry-save"_s);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(save_);
    column->addSpacing(8);
    column->addLayout(buttons);
    // Sets the link button, chip and box to their first state; for kinds without a link row it
    // returns at once.
    refreshLink();
}

// With a parent the sheet reads the language from its own place in the widget tree. Before that,
// as during construction, it asks the context, and with neither it falls back to itself.
const AppLocalizations& EntrySheet::texts() const {
    return AppLocalizations::of(parentWidget() || !context_ ? static_cast<const QWidget*>(this)
                                                            : context_.data());
}

QString EntrySheet::localeName() const {
    return texts().localeName();
}

// Returns false and leaves the sheet open when a visible field is not valid; done_ is not called
// then. Otherwise it reports the entry, closes the sheet and returns true.
bool EntrySheet::save() {
    bool valid = true;
    for (ProfileTextField* field : {label_, value_, period_, notes_}) {
        if (field && !field->isHidden()) {
            // validate() stands first so that it runs for each visible field and each can show its
            // error. With "valid &&" in front, the check would stop at the first field that fails.
            valid = field->validate() && valid;
        }
    }
    if (!valid) {
        return false;
    }
    const ProfileSectionKind kind = inputs_.kind;
    ProfileEntry entry;
    // The entry starts empty and takes just the fields of its kind. A text entry that came in with
    // a label, period, notes or link is saved with its value alone.
    if (kind == ProfileSectionKind::facts || kind == ProfileSectionKind::people) {
        entry.label = nonEmpty(label_->trimmed());
    }
    entry.value = value_->trimmed();
    if (kind == ProfileSectionKind::timeline) {
        entry.period = nonEmpty(period_->trimmed());
    }
    if (kind == ProfileSectionKind::people || kind == ProfileSectionKind::timeline) {
        entry.notes = nonEmpty(notes_->trimmed());
    }
    if (kind == ProfileSectionKind::people) {
        entry.characterId = linkedCharacterId_;
    }
    EntrySheetResult result;
    result.entry = entry;
    // The tick counts only together with a link. An own character goes into linkOwn and a friend's
    // into askFriend, and whichever was not picked stays empty.
    if (reciprocalTicked_ && linkedCharacterId_) {
        result.linkOwn = pickedOwn_;
        result.askFriend = pickedFriend_;
    }
    // The result must be handed over before the route closes, since showEntrySheet() reads it once
    // the sheet has gone.
    if (done_) {
        done_(result);
    }
    closeRoute(this, true);
    return true;
}

// Reports a result without an entry, which the caller reads as "delete". This differs from a
// cancel, where no result is reported at all. The fields are not validated, so an entry can be
// deleted while a required field is blank.
void EntrySheet::deleteEntry() {
    if (done_) {
        done_(EntrySheetResult{});
    }
    closeRoute(this, true);
}

// Makes the choice the entry's link and remembers which character was picked, which is what allows
// the mutual-link box to show.
void EntrySheet::applyLink(const LinkChoice& choice) {
    pickedOwn_ = choice.own;
    pickedFriend_ = choice.friendCharacter;
    // A tick given for the character picked before must not carry over to the new one.
    reciprocalTicked_ = false;
    if (reciprocal_) {
        // The flag is already cleared, so the toggled handler has no need to run.
        const QSignalBlocker quiet(reciprocal_);
        reciprocal_->setChecked(false);
    }
    linkedCharacterId_ = choice.characterId();
    // Replaces a name already typed. The change calls refreshLink() through textChanged, so the
    // link state has to be set before this line.
    value_->setText(choice.name());
    // Still needed: if the field already held the same name, as when "Finn" was typed before
    // picking Finn, textChanged is not sent.
    refreshLink();
}

// Drops the link, the pick and the tick together. A pick left behind would keep the mutual-link
// box on show. The name in the field stays as it is.
void EntrySheet::unlink() {
    linkedCharacterId_.reset();
    pickedOwn_.reset();
    pickedFriend_.reset();
    setReciprocal(false);
    refreshLink();
}

// Sets the flag and brings the box in line with it, without sending toggled. Kinds other than
// people have no box, and there just the flag changes.
void EntrySheet::setReciprocal(bool ticked) {
    reciprocalTicked_ = ticked;
    if (reciprocal_ && reciprocal_->isChecked() != ticked) {
        const QSignalBlocker quiet(reciprocal_);
        reciprocal_->setChecked(ticked);
    }
}

void EntrySheet::refreshLink() {
    // The link row is made for people entries alone; without it, the button, chip and box used
    // below are null too.
    if (!linkRow_) {
        return;
    }
    const AppLocalizations& l10n = texts();
    const bool linked = linkedCharacterId_.has_value();
    linkButton_->setVisible(!linked);
    chip_->setVisible(linked);
    if (linked) {
        // The chip takes the name from the field and not from the character, so it shows what will
        // be saved. An empty field gives a general text instead.
        QString text = value_->text().isEmpty() ? l10n.linkedCharacter() : value_->text();
        std::optional<QString> owner;
        // A character picked just now knows its friend's username. For a link that came with the
        // entry the owner has to be looked up, and an own or unknown character gives none.
        if (pickedFriend_) {
            owner = pickedFriend_->username;
        } else if (const std::optional<LinkTarget> target =
                       _linkTargetFor(linkedCharacterId_, inputs_.ownCharacters, inputs_.friendRosters)) {
            owner = target->owner;
        }
        if (owner) {
            // "Finn" owned by sam becomes "Finn · sam's".
            text += u" · "_s + l10n.characterOwnedBy(*owner);
        }
        chipText_->setText(text);
    }
    // Depends on the picks and not on linkedCharacterId_, so a link the entry had before doesn't
    // offer the box.
    const bool offer = pickedOwn_.has_value() || pickedFriend_.has_value();
    reciprocal_->setVisible(offer);
    if (pickedFriend_) {
        // Both names are copied into the function, which may run again for another language after
        // pickedFriend_ has been changed or cleared.
        followText(reciprocal_, [a1 = pickedFriend_->username, a2 = pickedFriend_->name](
                                    const AppLocalizations& t) { return t.askFriendToAddToFamily(a1, a2); });
    } else if (pickedOwn_) {
        followText(reciprocal_, &AppLocalizations::alsoAddToTheirFamily);
    }
}

// A range within one day gives "Jan 1, 2000"; a longer one gives "Mar 4, 2010 – Jun 7, 2015". Both
// ends are written in the locale's abbreviated pattern.
QString EntrySheet::periodText(const DateRange& range, const QString& localeName) {
    const QString pattern = abbreviatedDatePattern(localeName);
    if (range.start == range.end) {
        return written(range.start, pattern, localeName);
    }
    return written(range.start, pattern, localeName) + u" – "_s + written(range.end, pattern, localeName);
}

QString EntrySheet::dateText(const QDate& date, const QString& localeName) {
    return written(date, longDatePattern(localeName), localeName);
}

QCoro::Task<> EntrySheet::pickDate() {
    const QPointer<EntrySheet> self(this);
    DatePickerOptions options{QDate(2000, 1, 1), QDate(1, 1, 1), QDate(9999, 1, 1), texts().pickDate()};
    QCoro::Task<std::optional<QDate>> picking = DatePicker::current().pick(this, options);
    const std::optional<QDate> picked = co_await std::move(picking);
    // The sheet may have been closed and deleted while the picker was open, so self is checked
    // before a member is touched. A dismissed picker leaves the value as it was.
    if (!picked || !self) {
        co_return;
    }
    // Writes the date as text over the whole value. The locale is asked for after the wait, so the
    // sheet's current language counts.
    value_->setText(dateText(*picked, localeName()));
}

QCoro::Task<> EntrySheet::pickPeriod() {
    const QPointer<EntrySheet> self(this);
    DatePickerOptions options{QDate(), QDate(1, 1, 1), QDate(9999, 1, 1), texts().pickDate()};
    QCoro::Task<std::optional<DateRange>> picking = DatePicker::current().pickRange(this, options);
    const std::optional<DateRange> picked = co_await std::move(picking);
    if (!picked || !self) {
        co_return;
    }
    // Just the written text is kept, not the two dates, so the user can still change it by hand.
    period_->setText(periodText(*picked, localeName()));
}

QCoro::Task<> EntrySheet::enterMeasurement() {
    const QPointer<EntrySheet> self(this);
    QCoro::Task<std::optional<QString>> asking =
        pickers_.measurement ? pickers_.measurement(this) : showMeasurementSheet(this);
    const std::optional<QString> text = co_await std::move(asking);
    if (!text || !self) {
        co_return;
    }
    value_->setText(*text);
}

QCoro::Task<> EntrySheet::pickCharacter() {
    const QPointer<EntrySheet> self(this);
    QCoro::Task<std::optional<LinkChoice>> asking =
        pickers_.character ? pickers_.character(this)
                           : showCharacterPicker(this, inputs_.ownCharacters, inputs_.friendRosters,
                                                 inputs_.friendRostersFailed, inputs_.media);
    const std::optional<LinkChoice> choice = co_await std::move(asking);
    // applyLink() is a member function and works on the sheet's widgets, so the sheet has to be
    // there still.
    if (!choice || !self) {
        co_return;
    }
    applyLink(*choice);
}

// Returns an empty optional when the sheet was closed without saving, a result without an entry
// when delete was pressed, and otherwise the saved entry with its mutual-link wishes.
QCoro::Task<std::optional<EntrySheetResult>> showEntrySheet(QWidget* context, EntrySheetInputs inputs) {
    // Shared between this coroutine and the sheet's callback, so the callback can still write to
    // it however long the sheet lives.
    auto result = std::make_shared<std::optional<EntrySheetResult>>();
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, inputs, result] {
            // Made without a parent; context lends it language and theme until it has its place in
            // the overlay.
            return new EntrySheet(
                inputs, [result](EntrySheetResult r) { *result = std::move(r); }, context);
        },
        options, u"profile_entry"_s);
    co_await shown;
    co_return *result;
}

// Starts with length in feet and inches. The fields, the unit names and the save button get their
// state from refresh(), which runs last because it uses widgets made throughout this constructor.
MeasurementSheet::MeasurementSheet(std::function<void(QString)> done, QWidget* context, QWidget* parent)
    : QWidget(parent), context_(context), done_(std::move(done)) {
    setObjectName(u"measurement-sheet"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    column->addWidget(sheetTitle(l10n.enterMeasurement(), this));
    kindPicker_ = new SegmentedButton({l10n.measurementLength(), l10n.measurementWeight()}, 0, this);
    kindPicker_->setObjectName(u"measurement-kind"_s);
    connect(kindPicker_, &SegmentedButton::selectionChanged, this,
            [this](int index) { setKind(index == 0 ? MeasurementKind::length : MeasurementKind::weight); });
    column->addWidget(kindPicker_);
    // The captions are empty here because they depend on the kind; refresh() fills them in. Index
    // 0 stands for feet or pounds, index 1 for the metric unit.
    unitPicker_ = new SegmentedButton({QString(), QString()}, 0, this);
    unitPicker_->setObjectName(u"measurement-units"_s);
    connect(unitPicker_, &SegmentedButton::selectionChanged, this,
            [this](int index) { setMetric(index == 1); });
    column->addWidget(unitPicker_);
    auto* numbers = new QHBoxLayout;
    auto* mainColumn = new QVBoxLayout;
    mainLabel_ = new QLabel(this);
    mainColumn->addWidget(mainLabel_);
    main_ = new QLineEdit(this);
    main_->setObjectName(u"measurement-main"_s);
    mainColumn->addWidget(main_);
    numbers->addLayout(mainColumn, 1);
    // Holds the inches field and its caption, so both can be hidden in one step.
    inchesBox_ = new QWidget(this);
    auto* inchesColumn = new QVBoxLayout(inchesBox_);
    inchesColumn->setContentsMargins(0, 0, 0, 0);
    inchesColumn->addWidget(
        followMadeText(new QLabel(l10n.unitInches(), inchesBox_), &AppLocalizations::unitInches));
    inches_ = new QLineEdit(inchesBox_);
    inches_->setObjectName(u"measurement-inches"_s);
    inchesColumn->addWidget(inches_);
    numbers->addWidget(inchesBox_, 1);
    column->addLayout(numbers);
    // Limits the characters, not the number: "1.2.3" or an empty field passes. Whether the text is
    // a number is left to readMeasurementNumber().
    const QRegularExpression digits(u"[0-9.,]*"_s);
    main_->setValidator(new QRegularExpressionValidator(digits, main_));
    inches_->setValidator(new QRegularExpressionValidator(digits, inches_));
    connect(main_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(inches_, &QLineEdit::textChanged, this, [this] { refresh(); });
    line_ = new QLabel(this);
    line_->setObjectName(u"measurement-line"_s);
    line_->setAlignment(Qt::AlignCenter);
    column->addWidget(line_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(this);
    followText(cancel, &AppLocalizations::cancel);
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { closeRoute(this); });
    buttons->addWidget(cancel);
    save_ = followMadeText(filledButton(l10n.save(), tokens, this), &AppLocalizations::save);
    save_->setObjectName(u"measurement-save"_s);
    connect(save_, &QPushButton::clicked, this, [this] {
        // Builds the text again at the click and does nothing if there is none, so done_ gets no
        // unusable value.
        if (const std::optional<QString> written = text()) {
            if (done_) {
                done_(*written);
            }
            closeRoute(this, true);
        }
    });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    setFocusProxy(main_);
    refresh();
}

const AppLocalizations& MeasurementSheet::texts() const {
    return AppLocalizations::of(parentWidget() || !context_ ? static_cast<const QWidget*>(this)
                                                            : context_.data());
}

// Reads the unit names from the current language at each call, and so the saved text uses the same
// names as the captions.
MeasurementUnits MeasurementSheet::units() const {
    const AppLocalizations& l10n = texts();
    return MeasurementUnits{l10n.unitFeet(), l10n.unitInches(), l10n.unitCentimeters(), l10n.unitPounds(),
                            l10n.unitKilograms()};
}

// Empties both fields, as a number entered as a length means nothing as a weight. The chosen
// metric or non-metric side is kept.
void MeasurementSheet::setKind(MeasurementKind kind) {
    kind_ = kind;
    kindPicker_->setSelectedIndex(kind == MeasurementKind::length ? 0 : 1);
    main_->clear();
    inches_->clear();
    // Clearing a field that is already empty sends no textChanged, so the captions and the line
    // need this call.
    refresh();
}

// The numbers are cleared and not converted: 5 ft does not become 152 cm in the field.
void MeasurementSheet::setMetric(bool metric) {
    metric_ = metric;
    unitPicker_->setSelectedIndex(metric ? 1 : 0);
    main_->clear();
    inches_->clear();
    refresh();
}

// Gives the text to save, such as "5 ft (152 cm)", or nothing when the numbers don't make a
// measurement. Inches are read just for feet; in the other cases their field is hidden and is
// passed on as not set.
std::optional<QString> MeasurementSheet::text() const {
    const std::optional<double> inches =
        kind_ == MeasurementKind::length && !metric_ ? readMeasurementNumber(inches_->text()) : std::nullopt;
    return formatMeasurement(kind_, metric_, readMeasurementNumber(main_->text()), inches, units());
}

// True for a number above zero that still gives no text, such as 13 ft. An empty field, an
// unreadable number and zero are not reported, so the user sees a dash and not a warning before a
// real number is there.
bool MeasurementSheet::outOfRange() const {
    const std::optional<double> value = readMeasurementNumber(main_->text());
    return value && *value > 0 && !text();
}

// Brings everything that depends on the kind, the unit side and the numbers up to date. It runs at
// each change of the text and changes no field itself, so it can't set itself off through
// textChanged.
void MeasurementSheet::refresh() {
    const MeasurementUnits u = units();
    const bool length = kind_ == MeasurementKind::length;
    unitPicker_->setSegments(length ? QStringList{u.feet + u" / "_s + u.inches, u.centimeters}
                                    : QStringList{u.pounds, u.kilograms});
    mainLabel_->setText(length ? (metric_ ? u.centimeters : u.feet) : (metric_ ? u.kilograms : u.pounds));
    inchesBox_->setVisible(length && !metric_);
    const ZtTokens tokens = zt(this);
    // Serves to carry the chosen colour to followRole() below; this palette itself is not set on
    // the label.
    QPalette p = line_->palette();
    const std::optional<QString> written = text();
    if (outOfRange()) {
        followText(line_, &AppLocalizations::measurementOutOfRange);
        p.setColor(QPalette::WindowText, tokens.colors.danger);
    } else {
        // The dash stands for "nothing to save yet".
        line_->setText(written.value_or(u"—"_s));
        p.setColor(QPalette::WindowText, tokens.colors.primary);
    }
    followRole(line_, QPalette::WindowText, p.color(QPalette::WindowText));
    // Saving is possible exactly when there is a text, which covers empty, zero and out-of-range
    // numbers with one condition.
    save_->setEnabled(written.has_value());
}

// Works like showEntrySheet(): the sheet's callback fills the shared optional before the route
// closes, and after a cancel it is still empty.
QCoro::Task<std::optional<QString>> showMeasurementSheet(QWidget* context) {
    auto result = std::make_shared<std::optional<QString>>();
    BottomSheetOptions options;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, result] {
            return new MeasurementSheet([result](QString t) { *result = std::move(t); }, context);
        },
        options, u"measurement"_s);
    co_await shown;
    co_return *result;
}

}  // namespace zt
