/*
 * Builds the page that creates or edits a character, and saves it through the shared character
 * holder. Loaded data, flags and the user's choices sit in members; refresh() and refreshEditor()
 * turn them into what the widgets show, so a change to a member counts on screen only after one of
 * the two has run. submit() checks the name and sends one create or update request, onState()
 * waits for the outcome of that request, and finishSave() links relatives and closes the page with
 * the character's id. Nearly every coroutine holds a QPointer to the form, because the form can be
 * destroyed during a wait.
 */
#include "features/character/presentation/form/character_form_screen.h"

#include <qcoro/qcorosignal.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_views.h"
#include "core/ai_draft/ai_draft_card.h"
#include "core/ai_draft/ai_suggest_button.h"
#include "core/ai_draft/draft_runner.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/copy_from.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/picture_not_allowed_dialog.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/character_folders.h"
#include "features/character/presentation/profile/profile_fields.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "features/chat/presentation/widgets/content_refusal_dialog.h"
#include "features/cosmetics/presentation/name_font_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Given to both the app bar and the scrolled page, so the two keep the same width when it changes.
constexpr double kMaxWidth = 720;

// The box has a fixed height and longer text scrolls inside it: with a line spacing of 17 pixels,
// 4 lines give 4 * 17 + 16 = 84. Tab moves on to the next field instead of entering a tab
// character.
QPlainTextEdit* proseField(const QString& name, int max, int lines, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    limitCharacters(edit, max);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
    return edit;
}

QString trimmedText(const QPlainTextEdit* edit) {
    return edit->toPlainText().trimmed();
}

// For a new character a blank field is passed as no value rather than as an empty string. Editing
// uses _edited() instead, where clearing a saved text has to be told apart from leaving it empty.
std::optional<QString> orNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// The widget in from_ stands in for theme and language while the form has no parent of its own. It
// may be null or go away later, so each use checks it and falls back to the form itself.
CharacterFormScreen::CharacterFormScreen(CharacterFormSources sources, std::optional<Character> character,
                                         std::optional<CharacterSeed> seed, QWidget* from, QWidget* parent)
    : QWidget(parent),
      sources_(std::move(sources)),
      character_(std::move(character)),
      seed_(std::move(seed)),
      from_(from ? from : parent) {
    setObjectName(u"character-form"_s);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, zt(from_ ? from_.data() : this).colors.bg);
    setPalette(p);
    // The copy handed in fills the editor until _hydrateProfileSections() has read the character
    // again.
    if (character_) {
        profileSections_ = character_->profileSections;
        prosePositions_ = character_->prosePositions;
    }
    // The widgets have to exist before the listeners and the two loads below. A coroutine started
    // here runs at once up to its first real wait, and for a new character
    // _hydrateProfileSections() even finishes inside this constructor, calling refresh() on the
    // way.
    build();
    if (sources_.characters) {
        sources_.characters->listen(this, [this](const CharacterState& state) { onState(state); });
    }
    if (sources_.repository) {
        connect(&sources_.repository->changes(), &CharacterChanges::changed, this,
                [this](const Character& c) {
                    // Changes of other characters pass through the same signal, so the id is
                    // compared. The flag is cleared before onState() runs, since onState() returns
                    // early on a success for as long as it is set.
                    if (awaitingOwnUpdate_ && character_ && c.id == character_->id) {
                        awaitingOwnUpdate_ = false;
                        // The holder may have told of the save's success before the repository
                        // announced the update; that success is this save's, so it counts now.
                        if (saving_ && sources_.characters) {
                            onState(sources_.characters->state());
                        }
                    }
                });
    }
    new RebuildOnAiFeatures(this, [this] { refresh(); });
    async::detach(_hydrateProfileSections(), u"CharacterFormSections"_s);
    async::detach(_loadFriendRosters(), u"CharacterFormRosters"_s);
}

CharacterFormScreen::~CharacterFormScreen() = default;

// A form without a parent takes its language from the widget it was opened from; once it has a
// parent, or if that widget is gone, it uses its own place in the widget tree.
const AppLocalizations& CharacterFormScreen::texts() const {
    return AppLocalizations::of(parentWidget() || !from_ ? static_cast<const QWidget*>(this) : from_.data());
}

// A seed counts only for a new character. If both a character and a seed were given, the character
// wins and the seed is ignored.
std::optional<CharacterSeed> CharacterFormScreen::seed() const {
    return character_ ? std::nullopt : seed_;
}

// Without an aiFeaturesOn callback the features count as on; without a drafts source nothing is
// shown whatever the callback says.
bool CharacterFormScreen::aiDraftsShown() const {
    return sources_.drafts && (!sources_.aiFeaturesOn || sources_.aiFeaturesOn());
}

// An empty user id matches nobody. Without that test, a character with an empty createdBy would
// count as the user's own while no user id is known.
bool CharacterFormScreen::_ownCharacter() const {
    if (!character_ || !sources_.userId) {
        return false;
    }
    const QString me = sources_.userId();
    return !me.isEmpty() && character_->createdBy == me;
}

QList<Character> CharacterFormScreen::ownCharacters() const {
    return sources_.characters ? sources_.characters->state().characters : QList<Character>();
}

QLineEdit* CharacterFormScreen::nameField() const {
    return name_->lineEdit();
}

QList<QWidget*> CharacterFormScreen::suggestButtons() const {
    QList<QWidget*> out;
    for (QWidget* w : {descriptionSuggest_, personalitySuggest_, backgroundSuggest_}) {
        if (w) {
            out.append(w);
        }
    }
    return out;
}

// Returns null without a drafts source, so callers must test the result before placing it. The
// request goes through a QPointer and answers with an empty text if the form is gone by the time
// it is asked.
QWidget* CharacterFormScreen::suggestFor(CharacterDraftField field, QWidget* edit, int max) {
    if (!sources_.drafts) {
        return nullptr;
    }
    const QPointer<CharacterFormScreen> self(this);
    AiSuggestButton::Settings settings;
    settings.kind = AiDraftKind::character;
    settings.field = edit;
    settings.maxCharacters = max;
    settings.request = [self, field]() -> QCoro::Task<QString> {
        if (!self) {
            co_return QString();
        }
        QCoro::Task<QString> asking = self->_suggest(field);
        co_return co_await std::move(asking);
    };
    return AiSuggestButton::shown(settings, this);
}

// Makes the widgets once, in an order that matters: the text fields come before the draft card and
// the copy button that work on them, and refresh() comes last because it uses the save button, the
// spinner, the gap and the copy box without testing them for null.
void CharacterFormScreen::build() {
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = zt(from_ ? from_.data() : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The app bar.
    auto* bar = new QWidget(this);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(4, 4, 8, 4);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"character-form-back"_s);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 22);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { async::detach(leave(), u"CharacterFormLeave"_s); });
    line->addWidget(back);
    auto* title = followText(new ClampedText({}, 1, 18, QFont::DemiBold, tokens.colors.ink, bar),
                             [editing = character_.has_value()](const AppLocalizations& t) {
                                 return editing ? t.edit() : t.newCharacter();
                             });
    title->setObjectName(u"character-form-title"_s);
    // Centred on the bar's line, beside the buttons, rather than stretched from its top.
    line->addWidget(title, 1, Qt::AlignVCenter);
    saving_spinner_ = new ProgressSpinner(24, 2, std::nullopt, bar);
    saving_spinner_->hide();
    line->addWidget(saving_spinner_);
    line->addWidget(makePreviewButton(bar));
    save_ = new QPushButton(glyphIcon(Glyph::check, tokens.colors.primary, 22), QString(), bar);
    setThemedIcon(save_, Glyph::check, &ThemeColors::primary, 22);
    save_->setObjectName(u"character-save"_s);
    save_->setFlat(true);
    followToolTip(save_, &AppLocalizations::save);
    connect(save_, &QPushButton::clicked, this, [this] { async::detach(submit(), u"CharacterFormSave"_s); });
    line->addWidget(save_);
    // Decided once, while building: for a new character or someone else's there is no menu, and
    // refresh() tests menu_ for that reason.
    if (_ownCharacter()) {
        menu_ = new QToolButton(bar);
        menu_->setObjectName(u"character-page-menu"_s);
        setThemedIcon(menu_, Glyph::moreVert, &ThemeColors::ink, 22);
        menu_->setAutoRaise(true);
        menu_->setPopupMode(QToolButton::InstantPopup);
        menu_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
        auto* menu = new QMenu(menu_);
        connect(menu, &QMenu::aboutToShow, menu_, [] { KeyboardReconciler::dropFocus(); });
        QAction* duplicateItem =
            menu->addAction(glyphIcon(Glyph::copy, tokens.colors.ink, 18), l10n.duplicate());
        followText(duplicateItem, &AppLocalizations::duplicate);
        // The menu lives as long as the page: its icon follows the theme as the bar's icons do.
        followTheme(
            menu,
            [duplicateItem](const ZtTokens& t) {
                duplicateItem->setIcon(glyphIcon(Glyph::copy, t.colors.ink, 18));
            },
            "duplicate-icon");
        duplicateItem->setObjectName(u"character-page-duplicate"_s);
        duplicateItem->setData(u"duplicate"_s);
        connect(duplicateItem, &QAction::triggered, this,
                [this] { async::detach(duplicate(), u"CharacterFormDuplicate"_s); });
        menu_->setMenu(menu);
        line->addWidget(menu_);
    }
    column->addWidget(new ContentAppBar(kMaxWidth, bar, std::nullopt, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"character-form-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(8);
    scroll->setWidget(new ContentBox(kMaxWidth, page));
    column->addWidget(scroll, 1);

    // The fields first: the draft card and the copy button fill them.
    name_ = followMadeText(new FloatingLabelField(l10n.name(), page), &AppLocalizations::name);
    name_->setObjectName(u"character-name"_s);
    // The label sits inside the empty box, so the hint goes under it.
    followLanguage(
        name_, [field = name_](const AppLocalizations& t) { field->setHelperText(t.enterCharacterName()); },
        "helper");
    // An existing character's name comes first, then the seed's, then an empty text.
    // _hasPendingChanges() uses the same order for its comparison, so a form that was only
    // prefilled does not count as changed.
    name_->setText(character_ ? character_->name : seed_ ? seed_->name : QString());
    // A field like the name's, its label inside the box, one to three lines high.
    descriptionBox_ = followMadeText(new FloatingLabelField(l10n.description(), 1, 3, page),
                                     &AppLocalizations::description);
    descriptionBox_->setObjectName(u"character-description-field"_s);
    description_ = descriptionBox_->textEdit();
    description_->setObjectName(u"character-description"_s);
    description_->setTabChangesFocus(true);
    limitCharacters(description_, kDescriptionMax);
    description_->setPlainText(character_ ? character_->description.value_or(QString()) : QString());
    personality_ = proseField(u"character-personality"_s, kPersonalityMax, 4, page);
    personality_->setPlainText(character_ ? character_->personality.value_or(QString()) : QString());
    background_ = proseField(u"character-background"_s, kBackgroundMax, 4, page);
    background_->setPlainText(character_ ? character_->background.value_or(QString()) : QString());
    // Both maps use the same four keys; a field added to one needs its entry in the other under
    // the same key.
    const QHash<QString, int> limits{{u"name"_s, kNameMax},
                                     {u"description"_s, kDescriptionMax},
                                     {u"personality"_s, kPersonalityMax},
                                     {u"background"_s, kBackgroundMax}};
    const DraftFields::Controllers controllers{{u"name"_s, name_->lineEdit()},
                                               {u"description"_s, description_},
                                               {u"personality"_s, personality_},
                                               {u"background"_s, background_}};
    draftFields_ = std::make_unique<DraftFields>(controllers, limits);
    copyFields_ = std::make_unique<DraftFields>(controllers, limits);
    buildPicture(form, page);

    const QPointer<CharacterFormScreen> self(this);
    if (sources_.drafts) {
        // The card's callbacks may run after the form has gone. A request then ends with
        // AiDraftFailed, and applying a draft gives back an empty undo.
        auto settings = AiDraftCard::Settings::typed<CharacterDraft>(
            AiDraftKind::character,
            [self](QString idea, QStringList avoid) -> QCoro::Task<AiDraftResult<CharacterDraft>> {
                if (!self) {
                    throw AiDraftFailed(std::nullopt, false);
                }
                QCoro::Task<AiDraftResult<CharacterDraft>> asking = self->_requestDraft(idea, avoid);
                co_return co_await std::move(asking);
            },
            [self](const CharacterDraft& draft) -> AiDraftCard::Undo {
                return self ? self->_applyDraft(draft) : AiDraftCard::Undo();
            });
        settings.hasRoom = [self] { return self && self->_draftHasRoom(); };
        // The card starts disabled; refresh() enables it once the profile sections have loaded or
        // their loading has failed.
        settings.enabled = false;
        // A seed's idea is put into the card and the card starts open, so the user sees the idea
        // at once.
        if (const std::optional<CharacterSeed> s = seed()) {
            settings.initialIdea = s->idea;
            settings.startOpen = true;
        }
        draftCard_ = AiDraftCard::shown(settings, page);
        // The result can be null, and it need not be the card itself: refresh() also handles a
        // widget that has the card somewhere inside it.
        if (draftCard_) {
            form->addWidget(draftCard_);
        }
    }
    draftGap_ = new QWidget(page);
    draftGap_->setFixedHeight(12);
    form->addWidget(draftGap_);

    copyBox_ = new QWidget(page);
    auto* copyColumn = new QVBoxLayout(copyBox_);
    copyColumn->setContentsMargins(0, 0, 0, 0);
    // Copying is offered only while creating. When editing, copyFrom_ stays null and refresh()
    // keeps the empty box hidden, so it takes no room in the layout.
    if (!character_) {
        CopyFromButton::Texts copyTexts{u"character"_s,
                                        l10n.copyFromCharacter(),
                                        l10n.copyFromCharacterTitle(),
                                        l10n.copyFromCharacterHint(),
                                        l10n.searchCharacters(),
                                        l10n.addCharactersToFolderNoMatch()};
        copyFrom_ = new CopyFromButton(
            copyTexts,
            [self] {
                return self ? characterPickItems(self->ownCharacters(), self->sources_.media)
                            : QList<FolderPickItem>();
            },
            [self](QString id) -> QCoro::Task<std::optional<CopyFromButton::Undo>> {
                if (!self) {
                    co_return std::nullopt;
                }
                QCoro::Task<std::optional<std::function<void()>>> copying = self->_applyCopy(id);
                co_return co_await std::move(copying);
            },
            copyBox_);
        copyColumn->addWidget(copyFrom_);
    }
    form->addWidget(copyBox_);

    nameRow_ = new QHBoxLayout;
    nameRow_->addWidget(name_, 1);
    form->addLayout(nameRow_);
    nameError_ = new QLabel(page);
    nameError_->setObjectName(u"character-name-error"_s);
    paintRole(nameError_, QPalette::WindowText, &ThemeColors::danger);
    nameError_->hide();
    form->addWidget(nameError_);
    // Connected only now, after the name was filled in above: refresh() needs widgets that did not
    // exist at that point.
    connect(name_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter in the name field moves on to the description; it does not save the form.
    connect(name_->lineEdit(), &QLineEdit::returnPressed, description_, [this] { description_->setFocus(); });

    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->addWidget(descriptionBox_, 1);
    // The button is placed here beside its field, whereas the personality and background buttons
    // made below are not added to this layout: refreshEditor() passes them to the sections editor
    // together with their fields.
    descriptionSuggest_ = suggestFor(CharacterDraftField::description, description_, kDescriptionMax);
    if (descriptionSuggest_) {
        descriptionRow->addWidget(descriptionSuggest_, 0, Qt::AlignTop);
    }
    form->addLayout(descriptionRow);
    personalitySuggest_ = suggestFor(CharacterDraftField::personality, personality_, kPersonalityMax);
    backgroundSuggest_ = suggestFor(CharacterDraftField::background, background_, kBackgroundMax);

    form->addSpacing(12);
    editor_ = new ProfileSectionsEditor(sources_.media, from_ ? from_.data() : this, page);
    form->addWidget(editor_);
    form->addStretch(1);
    refresh();
}

// Sets the widgets from the current flags and keeps nothing of its own, so it may run as often as
// needed. Call it after changing saving_, sectionsLoaded_ or sectionsLoadFailed_; otherwise the
// buttons go on showing the earlier state.
void CharacterFormScreen::refresh() {
    const bool drafts = aiDraftsShown();
    save_->setVisible(!saving_);
    saving_spinner_->setVisible(saving_);
    if (menu_) {
        menu_->setEnabled(!saving_);
    }
    if (preview_) {
        preview_->setEnabled(!saving_);
    }
    // Found by search rather than through a member, because showEvent() adds this button after
    // build() has finished, and only if name fonts are offered.
    for (NameFontButton* button : findChildren<NameFontButton*>()) {
        button->setEditorEnabled(!saving_);
    }
    // The gap separates the draft card from the copy box, so it needs both. With drafts on but no
    // characters to copy from, it is hidden along with the copy box.
    draftGap_->setVisible(drafts && copyFrom_ && !ownCharacters().isEmpty());
    copyBox_->setVisible(copyFrom_ && !ownCharacters().isEmpty());
    if (copyFrom_) {
        // Copying waits until the section loading has ended, well or badly, and is blocked during
        // a save. For a new character the sections count as loaded from the start.
        copyFrom_->setEnabledForCopy(!saving_ && (sectionsLoaded_ || sectionsLoadFailed_));
    }
    // The stored widget is either the card itself or a wrapper around it. The wrapper may hold no
    // card at the moment, hence the second null test.
    if (auto* card = qobject_cast<AiDraftCard*>(draftCard_)) {
        card->setEnabledSetting(sectionsLoaded_ || sectionsLoadFailed_);
    } else if (draftCard_) {
        if (auto* inner = draftCard_->findChild<AiDraftCard*>()) {
            inner->setEnabledSetting(sectionsLoaded_ || sectionsLoadFailed_);
        }
    }
    refreshEditor();
}

// Hands the editor a complete new set of inputs each time. Edits come back through the callbacks,
// which update the form's members and lead here again, so the form and not the editor holds the
// valid state.
void CharacterFormScreen::refreshEditor() {
    if (!editor_) {
        return;
    }
    const AppLocalizations& l10n = texts();
    const QPointer<CharacterFormScreen> self(this);
    ProfileSectionsEditor::Inputs in;
    in.sections = profileSections_;
    in.onSectionsChanged = [self](QList<ProfileSection> s) {
        if (self) {
            self->takeSections(std::move(s));
        }
    };
    // The form owns these two prose fields and reads them itself when saving; the editor only gets
    // pointers to them, so that they can be placed among the sections.
    in.pinned = {
        PinnedProseField{l10n.personality(), Glyph::psychology, personality_, kPersonalityMax,
                         personalitySuggest_, ProseField::personality, &AppLocalizations::personality},
        PinnedProseField{l10n.background(), Glyph::history, background_, kBackgroundMax, backgroundSuggest_,
                         ProseField::background, &AppLocalizations::background}};
    in.prosePositions = prosePositions_;
    in.onLayoutChanged = [self](QList<ProfileSection> s, ProsePositions p) {
        if (self) {
            self->takeLayout(std::move(s), p);
        }
    };
    // The character being edited is left out, so it cannot be linked to itself. A new character
    // has no id yet and the whole list is passed.
    for (const Character& c : ownCharacters()) {
        if (!character_ || c.id != character_->id) {
            in.ownCharacters.append(c);
        }
    }
    in.friendRosters = friendRosters_;
    in.friendRostersFailed = rostersFailed_;
    in.onAskFriend = [self](FriendCharacter c) {
        if (self) {
            self->askFriend(c);
        }
    };
    in.onLinkOwn = [self](Character c) {
        if (self) {
            self->linkOwn(c);
        }
    };
    // Both flags false means that loading is still under way. After a retry that succeeds only
    // loaded is true, because the failure flag is cleared when the retry starts.
    in.loaded = sectionsLoaded_;
    in.loadFailed = sectionsLoadFailed_;
    in.onRetry = [self] {
        if (self) {
            async::detach(self->_hydrateProfileSections(), u"CharacterFormSections"_s);
        }
    };
    editor_->setInputs(std::move(in));
}

// The touched flag keeps a section load that finishes later from replacing what the user has just
// changed.
void CharacterFormScreen::takeSections(QList<ProfileSection> sections) {
    sectionsTouched_ = true;
    profileSections_ = std::move(sections);
    refreshEditor();
}

// Takes both values in one step, because the prose positions are meant for this very list of
// sections; refreshing between the two would show a mixed layout.
void CharacterFormScreen::takeLayout(QList<ProfileSection> sections, ProsePositions positions) {
    sectionsTouched_ = true;
    profileSections_ = std::move(sections);
    prosePositions_ = positions;
    refreshEditor();
}

// Only notes the link; the other character is written after this one has been saved, when its id
// is known. Linking A, B and then A again keeps the order A, B but stores the newer copy of A.
void CharacterFormScreen::linkOwn(const Character& character) {
    if (!linkedOwnCharacters_.contains(character.id)) {
        linkedOwnOrder_.append(character.id);
    }
    linkedOwnCharacters_.insert(character.id, character);
}

// No request goes out yet: it has to carry the id of this character, which a new one gets only by
// being saved. A repeated friend keeps the first place in the order, as in linkOwn().
void CharacterFormScreen::askFriend(const FriendCharacter& character) {
    if (!linkedFriendCharacters_.contains(character.characterId)) {
        linkedFriendOrder_.append(character.characterId);
    }
    linkedFriendCharacters_.insert(character.characterId, character);
}

void CharacterFormScreen::setPickedFile(std::optional<PickedFile> file) {
    pickedFile_ = std::move(file);
}

// Three cases differ here: no value means the picture was not changed, an empty string means it is
// to be removed, and any other string is the id of the chosen picture.
void CharacterFormScreen::setPickedImageId(std::optional<QString> id) {
    pickedImageId_ = std::move(id);
}

// Works on the trimmed name, and the first rule broken decides the message. \" Z \" is trimmed to
// one character and asks for at least two, while a name of spaces only is reported as missing.
std::optional<QString> CharacterFormScreen::nameError(const QString& text, const AppLocalizations& l10n) {
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        return l10n.nameIsRequired();
    }
    if (TextRules::count(name) < 2) {
        return l10n.atLeast2Characters();
    }
    if (TextRules::tooLong(name, kNameMax, 8)) {
        return l10n.max100Characters();
    }
    return std::nullopt;
}

// Has to keep the same limits as nameError(), only with a coarser answer for the name-font button:
// an empty name and \"Z\" both give other, while \"Zo\" gives no problem.
std::optional<NameProblem> CharacterFormScreen::_nameProblem(const QString& name) {
    const QString trimmed = name.trimmed();
    if (TextRules::tooLong(trimmed, kNameMax, 8)) {
        return NameProblem::tooLong;
    }
    if (TextRules::count(trimmed) > 1) {
        return std::nullopt;
    }
    return NameProblem::other;
}

// Builds the tag from the search key of the name. A key \"zora & wren!\" becomes \"zora-wren-\"
// and then, with the end trimmed, \"zora-wren\". A key without a single letter from a to z or
// digit gives an empty tag, so callers must not count on one.
QString CharacterFormScreen::_slugify(const QString& name) {
    if (name.isEmpty()) {
        return QString();
    }
    // Static, so the patterns are compiled on the first call only.
    static const QRegularExpression runs(u"[^a-z0-9]+"_s);
    static const QRegularExpression ends(u"^-+|-+$"_s);
    static const QRegularExpression repeats(u"-+"_s);
    QString tag = searchKey(name).trimmed();
    tag.replace(runs, u"-"_s);
    tag.remove(ends);
    tag.replace(repeats, u"-"_s);
    return tag;
}

// Tells clearing a text apart from never having had one. With \"Quiet\" saved, a blank field gives
// an empty string, which asks for removal; with nothing saved, a blank field gives no value. Text
// that was not changed is still returned, trimmed.
std::optional<QString> CharacterFormScreen::_edited(const QString& text,
                                                    const std::optional<QString>& saved) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    if (saved && !saved->trimmed().isEmpty()) {
        return QString(u""_s);
    }
    return std::nullopt;
}

// Reads the character again so that sections are edited and compared against what the repository
// holds now, not against the copy the form was opened with. It also serves the editor's retry,
// which is why it first clears the failure flag.
QCoro::Task<> CharacterFormScreen::_hydrateProfileSections() {
    const QPointer<CharacterFormScreen> self(this);
    // A new character has nothing to read: its empty sections count as loaded, and its baselines
    // stay at their initial values.
    if (!character_) {
        sectionsLoaded_ = true;
        refresh();
        co_return;
    }
    sectionsLoadFailed_ = false;
    refresh();
    if (!sources_.repository) {
        sectionsLoadFailed_ = true;
        refresh();
        co_return;
    }
    // Numbers the reads so that only the newest one counts. If a retry starts read 2 while read 1
    // is still waiting, the late answer of read 1 finds hydration_ at 2 and is dropped.
    const quint64 run = ++hydration_;
    QCoro::Task<std::optional<Character>> reading =
        sources_.repository->getCharacterCached(character_->id, true);
    std::optional<Character> fresh;
    try {
        fresh = co_await std::move(reading);
    } catch (...) {
        // An exception and an empty answer are treated alike: both end in the failed state, from
        // which the user can retry.
        fresh.reset();
    }
    // The test of self has to come first, since hydration_ is a member and may not be read once
    // the form is gone.
    if (!self || run != hydration_) {
        co_return;
    }
    if (!fresh) {
        sectionsLoadFailed_ = true;
        refresh();
        co_return;
    }
    // The baseline is taken even if the user has already edited the sections. _hasPendingChanges()
    // can then compare those edits with the stored state, while the edits themselves are kept.
    baselineSections_ = fresh->profileSections;
    baselinePositions_ = fresh->prosePositions;
    sectionsLoaded_ = true;
    if (!sectionsTouched_) {
        profileSections_ = fresh->profileSections;
        prosePositions_ = fresh->prosePositions;
    }
    refresh();
}

// An unset friendRosters_ means still loading, while an empty list means there are none. Without a
// loader the list is therefore set to empty, so that the editor does not wait for an answer that
// will not come.
QCoro::Task<> CharacterFormScreen::_loadFriendRosters() {
    const QPointer<CharacterFormScreen> self(this);
    if (!sources_.loadRosters) {
        friendRosters_ = QList<FriendRoster>();
        refreshEditor();
        co_return;
    }
    std::optional<QList<FriendRoster>> rosters;
    try {
        QCoro::Task<QList<FriendRoster>> loading = sources_.loadRosters();
        rosters = co_await std::move(loading);
    } catch (...) {
        rosters.reset();
    }
    if (!self) {
        co_return;
    }
    if (rosters) {
        friendRosters_ = std::move(rosters);
    } else {
        // The rosters stay unset after a failure; the flag is what tells the editor that no more
        // waiting is needed.
        rostersFailed_ = true;
    }
    refreshEditor();
}

// Runs in three steps: the name rules, the check of the name style, then the request to the
// holder. It does not wait for the save to end; onState() receives the result.
QCoro::Task<> CharacterFormScreen::submit() {
    const QPointer<CharacterFormScreen> self(this);
    // Two flags are needed because saving_ is set only after the name style check. Without
    // checkingNameStyle_, a second press during that wait would send the character twice.
    if (checkingNameStyle_ || saving_) {
        co_return;
    }
    const std::optional<QString> problem = nameError(name_->text(), texts());
    // Runs for a valid name too: the empty text then removes the message left by an earlier
    // attempt.
    nameError_->setText(problem.value_or(QString()));
    nameError_->setVisible(problem.has_value());
    name_->setErrorText(problem.value_or(QString()));
    if (problem) {
        co_return;
    }
    const QString name = name_->text().trimmed();
    // An existing character whose trimmed name has not changed skips the check, so other edits can
    // be saved without it.
    if (!character_ || name != character_->name.trimmed()) {
        checkingNameStyle_ = true;
        bool go = false;
        std::exception_ptr failure;
        try {
            QCoro::Task<bool> checking = sources_.nameStyleOwned
                                             ? sources_.nameStyleOwned(this, name, nameStyling_)
                                             : ensureNameStyleOwned(this, name, nameStyling_);
            go = co_await std::move(checking);
        } catch (...) {
            // The exception is kept rather than passed on at once: the form may be gone, and if it
            // is not, checkingNameStyle_ has to be reset first, or every later save would return
            // at the top.
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        checkingNameStyle_ = false;
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (!go) {
            co_return;
        }
    }
    if (!sources_.characters) {
        co_return;
    }
    // Set before the request is added, because onState() ignores a success or a refusal while this
    // is false, and the answer may arrive during add().
    saving_ = true;
    refresh();
    const QString tag = _slugify(name);
    const CharacterState& now = sources_.characters->state();
    // The holder may still carry a character created earlier. Its id is noted, so a success that
    // still shows c1 is passed over and only one with a different id, say c2, closes the form.
    createdAtSubmit_ = now.createdCharacter ? std::optional(now.createdCharacter->id) : std::nullopt;
    if (!character_) {
        awaitingOwnUpdate_ = false;
        // The default order is sent as no value, so only an order that the user or a draft has
        // changed is passed explicitly.
        const bool defaultOrder = prosePositions_ == ProsePositions{};
        sources_.characters->add(CharacterCreateRequested{
            name, pickedFile_, orNone(trimmedText(description_)), orNone(trimmedText(personality_)),
            orNone(trimmedText(background_)), profileSections_,
            defaultOrder ? std::nullopt : std::optional<ProsePositions>(prosePositions_), tag});
    } else {
        // Set before add(), so an announcement made during the call is not missed. Without a
        // repository there is no announcement to wait for, and the first success counts.
        awaitingOwnUpdate_ = sources_.repository != nullptr;
        // Sections and positions are passed only after they were read successfully. If loading
        // failed, the form may hold an outdated copy, and sending that could overwrite newer
        // sections.
        sources_.characters->add(CharacterUpdateRequested{
            character_->id, name, _edited(description_->toPlainText(), character_->description),
            pickedImageId_, pickedFile_, _edited(personality_->toPlainText(), character_->personality),
            _edited(background_->toPlainText(), character_->background),
            sectionsLoaded_ ? std::optional<QList<ProfileSection>>(profileSections_) : std::nullopt,
            sectionsLoaded_ ? std::optional<ProsePositions>(prosePositions_) : std::nullopt, tag});
    }
}

// The holder is shared, so states that belong to other work arrive here as well. For a refusal or
// a success, saving_ decides whether this form is concerned.
void CharacterFormScreen::onState(const CharacterState& state) {
    // Handled before the status and with a return, so a refused save opens the refusal dialog and
    // does not also show the general error message.
    if (state.refusal && saving_) {
        saving_ = false;
        awaitingOwnUpdate_ = false;
        refresh();
        async::detach(showContentRefusalDialog(this, *state.refusal, RefusalSubject::character, isEditing()),
                      u"CharacterFormRefusal"_s);
        return;
    }
    if (state.status == CharacterStatus::success && saving_) {
        // Only this save's own outcome closes the form (see the header).
        std::optional<QString> id;
        if (character_) {
            // The success came before the repository's announcement. saving_ stays set, and the
            // handler connected in the constructor calls this method again once the announcement
            // is there.
            if (awaitingOwnUpdate_) {
                return;
            }
            id = character_->id;
        } else {
            // If no character was noted when submitting, createdAtSubmit_ has no value and equals
            // no id, so the first created character is accepted.
            if (!state.createdCharacter || state.createdCharacter->id == createdAtSubmit_) {
                return;
            }
            id = state.createdCharacter->id;
        }
        // Cleared before finishSave() starts, so another success state arriving during its waits
        // does not start it a second time.
        saving_ = false;
        refresh();
        if (state.error && !character_) {
            // The character exists but its picture step failed: said once the form has closed.
            async::detach(explainFailure(state.error), u"CharacterFormPicture"_s);
        }
        async::detach(finishSave(id), u"CharacterFormSaved"_s);
        return;
    }
    if (state.status == CharacterStatus::failure) {
        saving_ = false;
        awaitingOwnUpdate_ = false;
        refresh();
        async::detach(explainFailure(state.error), u"CharacterFormFailure"_s);
    }
}

QCoro::Task<> CharacterFormScreen::explainFailure(std::optional<QString> error) {
    const QPointer<CharacterFormScreen> self(this);
    // The refused picture is dropped in all three places before the dialog opens; otherwise the
    // next save would send it again and be refused again. The other fields keep their text.
    if (error && *error == CharacterState::kPictureNotAllowed) {
        pickedImageId_.reset();
        pickerFile_.reset();
        pickedFile_.reset();
        QCoro::Task<void> explaining = showPictureNotAllowedDialog(this);
        co_await std::move(explaining);
        co_return;
    }
    if (error && *error == CharacterState::kAnimatedPictureNeedsCredits) {
        if (sources_.animatedPictureCredits) {
            QCoro::Task<void> asking = sources_.animatedPictureCredits(this);
            co_await std::move(asking);
            co_return;
        }
    }
    if (self) {
        showTopErrorSnackBar(this, error.value_or(texts().anErrorOccurred()));
    }
}

// Links to the user's own characters are written first, then friends are asked, and last the page
// closes. Both steps need the saved id, and both show messages on this form, so it has to stay
// open until they are done.
QCoro::Task<> CharacterFormScreen::finishSave(std::optional<QString> id) {
    const QPointer<CharacterFormScreen> self(this);
    if (id && !linkedOwnCharacters_.isEmpty()) {
        QCoro::Task<> linking = _applyReciprocalLinks(*id);
        co_await std::move(linking);
    }
    if (self && id && !linkedFriendCharacters_.isEmpty()) {
        QCoro::Task<> asking = _sendFamilyRequests(*id);
        co_await std::move(asking);
    }
    if (!self) {
        co_return;
    }
    // Something opened over the form while it saved (a question, a sheet): the form leaves once it is
    // on top again, so a saved form never stays open waiting for a save that already happened.
    QPointer<Route> route = Route::of(this);
    // Looks again after each route change and at the latest after a second, because a change may
    // close one of several pages above the form. The loop also ends if the form, its route or the
    // navigator goes away.
    while (self && route && route->navigator() && !route->isCurrent()) {
        QPointer<Navigator> navigator = route->navigator();
        co_await qCoro(navigator.data(), &Navigator::routesChanged, std::chrono::seconds(1));
    }
    if (self && route && route->isCurrent() && route->navigator()) {
        // Stops leave() from popping a second route while this one is closing. The id passed to
        // pop() is what openCharacterForm() returns to its caller.
        leaving_ = true;
        route->navigator()->pop(id ? QVariant(*id) : QVariant());
    }
}

void CharacterFormScreen::linkFailed(const QString& text) {
    showTopErrorSnackBar(this, text);
}

// Adds a family link back to this character on each of the user's own characters linked here.
// Title, name and order are copied before the first wait, so later changes to the form do not
// affect the running loop.
QCoro::Task<> CharacterFormScreen::_applyReciprocalLinks(QString myId) {
    const QPointer<CharacterFormScreen> self(this);
    const QString familyTitle = texts().profilePresetFamily();
    const QString myName = name_->text().trimmed();
    const QList<QString> order = linkedOwnOrder_;
    const QMap<QString, Character> linked = linkedOwnCharacters_;
    for (const QString& id : order) {
        if (!sources_.repository) {
            break;
        }
        CharacterRepository* repository = sources_.repository;
        std::exception_ptr failure;
        std::optional<QString> added;
        try {
            QCoro::Task<std::optional<Character>> reading = repository->getCharacterCached(id, true);
            const std::optional<Character> other = co_await std::move(reading);
            if (other) {
                // No value means there is nothing to write for this character. The added name then
                // stays unset and no message appears.
                if (const std::optional<QList<ProfileSection>> sections =
                        withReciprocalLink(myId, familyTitle, myName, other->profileSections)) {
                    // Only the sections are filled in here, taken from the character just read
                    // rather than from the copy stored when the link was made.
                    CharacterFields fields;
                    fields.profileSections = *sections;
                    QCoro::Task<Character> writing = repository->updateCharacter(other->id, fields);
                    co_await std::move(writing);
                    added = other->name;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before any message, since both the texts and the snack bars need the form. A
        // failure concerns only the current character; the loop goes on with the next one.
        if (!self) {
            co_return;
        }
        if (failure) {
            linkFailed(texts().reciprocalLinkFailed());
        } else if (added) {
            showTopSnackBar(this, texts().reciprocalLinkAdded(*added));
        }
    }
    // Cleared after the run, so a later call does not write the same links again.
    linkedOwnCharacters_.clear();
    linkedOwnOrder_.clear();
    Q_UNUSED(linked);
}

// Sends one request after another in the order the friends were picked. One that fails is reported
// with the friend's name and does not stop the rest; without an askToAdd callback each one counts
// as failed.
QCoro::Task<> CharacterFormScreen::_sendFamilyRequests(QString myId) {
    const QPointer<CharacterFormScreen> self(this);
    const QList<QString> order = linkedFriendOrder_;
    const QMap<QString, FriendCharacter> linked = linkedFriendCharacters_;
    for (const QString& id : order) {
        const FriendCharacter friendCharacter = linked.value(id);
        bool sent = false;
        if (sources_.askToAdd) {
            try {
                QCoro::Task<void> asking = sources_.askToAdd(friendCharacter, myId);
                co_await std::move(asking);
                sent = true;
            } catch (...) {
                sent = false;
            }
        }
        if (!self) {
            co_return;
        }
        if (sent) {
            showTopSnackBar(this, texts().familyRequestSent(friendCharacter.username));
        } else {
            linkFailed(texts().familyRequestFailed(friendCharacter.username));
        }
    }
    linkedFriendCharacters_.clear();
    linkedFriendOrder_.clear();
}

// Decides whether leaving needs a question. During a save it says no, because the entries are
// already on their way.
bool CharacterFormScreen::_hasPendingChanges() const {
    if (saving_) {
        return false;
    }
    // Any chosen picture counts, and so does a removal: the optional then holds an empty string,
    // but it does hold a value.
    if (pickedFile_ || pickedImageId_) {
        return true;
    }
    // Before the sections have loaded there is no baseline to compare with, and every existing
    // section would look like a change.
    if (sectionsLoaded_ &&
        (profileSections_ != baselineSections_ || !(prosePositions_ == baselinePositions_))) {
        // A new character's baseline is empty with the default order.
        return true;
    }
    const QString savedName = character_ ? character_->name.trimmed()
                              : seed_    ? seed_->name.trimmed()
                                         : QString();
    if (name_->text().trimmed() != savedName) {
        return true;
    }
    // A missing text and a blank one compare as equal, and spaces at the ends do not count, in
    // line with the trimming done when saving.
    auto saved = [this](std::optional<QString> Character::*field) {
        return character_ ? ((*character_).*field).value_or(QString()).trimmed() : QString();
    };
    return trimmedText(description_) != saved(&Character::description) ||
           trimmedText(personality_) != saved(&Character::personality) ||
           trimmedText(background_) != saved(&Character::background);
}

// True only if the user chose to discard. A dialog closed without either button gives an invalid
// answer, which counts as staying.
QCoro::Task<bool> CharacterFormScreen::_confirmDiscard() {
    const QPointer<CharacterFormScreen> self(this);
    const async::SharedResult<QVariant> shown = showAppDialog(
        this,
        [self] {
            const AppLocalizations& l10n = self->texts();
            const ZtTokens tokens = zt(self.data());
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"discard-changes"_s);
            followTitle(dialog, &AppLocalizations::unsavedChangesTitle);
            dialog->setContent(followMadeText(dialogText(l10n.unsavedChangesBody(), nullptr),
                                              &AppLocalizations::unsavedChangesBody));
            QPushButton* keep =
                followMadeText(dialog->addAction(l10n.keepEditing(), AppAlertDialog::Action::text,
                                                 [dialog] { closeRoute(dialog, false); }),
                               &AppLocalizations::keepEditing);
            keep->setObjectName(u"discard-keep"_s);
            QPushButton* discard =
                followMadeText(dialog->addAction(l10n.discardChanges(), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); }),
                               &AppLocalizations::discardChanges);
            discard->setObjectName(u"discard-confirm"_s);
            setThemedStyleSheet(discard, [](const ZtTokens& t) {
                return u"QPushButton { background: %1; color: %2; }"_s.arg(t.colors.danger.name(),
                                                                           t.colors.onPrimary.name());
            });
            return dialog;
        },
        true, u"discard_changes"_s);
    const QVariant answer = co_await shown;
    co_return answer.isValid() && answer.toBool();
}

// The common way out for the back button in the bar, the keys and the mouse. It closes without a
// value, so openCharacterForm() reports that nothing was saved.
QCoro::Task<> CharacterFormScreen::leave() {
    const QPointer<CharacterFormScreen> self(this);
    if (leaving_) {
        co_return;
    }
    if (_hasPendingChanges()) {
        QCoro::Task<bool> asking = _confirmDiscard();
        const bool yes = co_await std::move(asking);
        // A no is tested first, but even after a yes the form may have gone during the wait, and
        // nothing below may then touch it.
        if (!yes || !self) {
            co_return;
        }
    }
    // The route is looked up only after the question. pop() removes the topmost page, so it may
    // run only if that is this form.
    if (Route* route = Route::of(this); route && route->isCurrent() && route->navigator()) {
        leaving_ = true;
        route->navigator()->pop();
    }
}

// Copies the character as it was handed to the form; text typed since then is not part of the
// copy.
QCoro::Task<> CharacterFormScreen::duplicate() {
    if (!character_ || saving_) {
        co_return;
    }
    QCoro::Task<> running = duplicateCharacter(this, *character_, u"page"_s, sources_);
    co_await std::move(running);
}

void CharacterFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The name-font button reads its texts where it is made: it comes once the form is placed.
    if (!nameFontsChecked_) {
        nameFontsChecked_ = true;
        if (NameFontButton::offered()) {
            // The button gets the address of nameStyling_, the same member that submit() passes to
            // the name style check.
            nameRow_->addWidget(new NameFontButton(
                                    name_->lineEdit(), &nameStyling_,
                                    [](const QString& n) { return _nameProblem(n); }, name_->parentWidget()),
                                0, Qt::AlignTop);
            // Gives the new button the enabled state that fits the current saving_.
            refresh();
        }
    }
    // The form decides itself whether back may close it.
    if (Route* route = Route::of(this)) {
        // Repeated on each show. It leaves closing to leave(), which asks about unsaved changes
        // first.
        route->setDismissible(false);
    }
}

// Sees Escape only if the focused child did not use it. Accepting the event keeps it from
// travelling on to the parents, which could act on it as well.
void CharacterFormScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        async::detach(leave(), u"CharacterFormLeave"_s);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The back button of the mouse takes the same way as Escape, including the question about unsaved
// changes.
void CharacterFormScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        event->accept();
        async::detach(leave(), u"CharacterFormLeave"_s);
        return;
    }
    QWidget::mousePressEvent(event);
}

// Texts and colours are read from the context widget, because this one may not be placed in a
// window yet. The name is copied into the text callbacks so that both sentences can be made again
// after a change of language.
PersonalityPrompt::PersonalityPrompt(QString name, std::function<void()> write, QWidget* context,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"personality-prompt"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(new GlyphIcon(Glyph::psychology, 20, tokens.colors.ink, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(followMadeText(
        new ClampedText(l10n.personalityPromptTitle(name), 2, 15, QFont::DemiBold, tokens.colors.ink, this),
        [a = name](const AppLocalizations& t) { return t.personalityPromptTitle(a); }));
    texts->addWidget(followMadeText(
        new ClampedText(l10n.personalityPromptBody(name), 4, 13, QFont::Normal, tokens.colors.inkMuted, this),
        [a = name](const AppLocalizations& t) { return t.personalityPromptBody(a); }));
    head->addLayout(texts, 1);
    column->addLayout(head);
    write_ = new QPushButton(glyphIcon(Glyph::editNote, tokens.colors.primary, 18),
                             l10n.personalityPromptWrite(), this);
    setThemedIcon(write_, Glyph::editNote, &ThemeColors::primary, 18);
    write_->setObjectName(u"personality-prompt-write"_s);
    write_->setFlat(true);
    connect(write_, &QPushButton::clicked, this, [write] {
        // The callback may be empty; the button then does nothing.
        if (write) {
            write();
        }
    });
    column->addWidget(write_, 0, Qt::AlignRight);
}

// Uses the scheme's container colour at 55 percent opacity. If the scheme has none, the primary
// colour steps in at only 12 percent, an alpha of about 31 out of 255, so that the text on it
// stays readable.
void PersonalityPrompt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor container = ThemeScope::of(this)->scheme.secondaryContainer;
    QColor fill = container.isValid() ? container : zt(this).colors.primary;
    fill.setAlphaF(container.isValid() ? 0.55f : 0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// Opens the form as a page and waits until it closes. The result is the id of the saved character,
// or no value if the user left without saving.
QCoro::Task<std::optional<QString>> openCharacterForm(QWidget* context, CharacterFormSources sources,
                                                      std::optional<Character> character,
                                                      std::optional<CharacterSeed> seed) {
    // The page is built by a callback that may run later, so the opener is held through a QPointer
    // and the form receives null if it has gone by then.
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> pushed = NavigatorUtils::pushPage(
        // One route name per character, so the form of a copy opens over the form of its source.
        context, character ? u"character_edit/"_s + character->id : u"character_create"_s,
        [sources, character, seed, from] {
            return new CharacterFormScreen(sources, character, seed, from.data());
        });
    const QVariant answer = co_await pushed;
    // An invalid answer comes from a page closed without a value, and an empty id is treated the
    // same way, so callers need only one test.
    if (!answer.isValid() || answer.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return answer.toString();
}

}  // namespace zt
