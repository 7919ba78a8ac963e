/*
 * Builds the form for a new chat and carries it from typing to the opened chat. Besides the user,
 * an AI draft (applyDraft) and a copy of an own chat (applyCopy) write into the same fields, and
 * both can hand back an undo function. Changes to the picked characters, the held draft or the
 * submitting flag end in refresh(), which derives visibility, labels and suggested characters from
 * them. submit() checks the input and sends a request to the chats bloc; onState() then waits for
 * a refusal, the created chat or a failure. Coroutines hold the screen through QPointer, since it
 * can close while they wait.
 */
#include "features/chat_list/presentation/create_chat_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_views.h"
#include "core/ai_draft/ai_draft_card.h"
#include "core/ai_draft/draft_runner.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/copy_from.h"
#include "core/widgets/duplicate_dialog.h"
#include "core/widgets/folders/add_to_folder_sheet.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "features/world/domain/world_values.h"
#include "features/world/presentation/listed_edits.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the page bar and the content box, so that both are given the same width limit.
constexpr double kMaxWidth = 720;

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setContentsMargins(0, 16, 0, 4);
    return label;
}

// Plain text format keeps Qt from reading a string with angle brackets as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent, int px = 14) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
    return label;
}

// Starts empty and hidden, so it takes no room in the form until submit() gives it a text and
// shows it.
QLabel* errorLabel(QWidget* parent, const QString& name, const QColor& colour) {
    QLabel* label = plainLabel(QString(), parent, 12);
    label->setObjectName(name);
    followRole(label, QPalette::WindowText, colour);
    label->hide();
    return label;
}

// The height is fixed from the font: a line spacing of 17 and 4 lines give 17 * 4 + 16 = 84
// pixels; longer text scrolls inside. Tab moves the focus on instead of typing a tab, so the
// keyboard can leave the field.
QPlainTextEdit* textArea(const QString& hint, int lines, const QString& name, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    edit->setFixedHeight(line * lines + 16);
    return edit;
}

// A switch with its title and subtitle.
QWidget* switchRow(const QString& title, const QString& subtitle, ZtSwitch** out, const QString& name,
                   const ZtTokens& tokens, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ClampedText(title, 2, 15, QFont::Medium, tokens.colors.ink, row));
    texts->addWidget(new ClampedText(subtitle, 3, 13, QFont::Normal, tokens.colors.inkMuted, row));
    line->addLayout(texts, 1);
    *out = new ZtSwitch(row);
    (*out)->setObjectName(name);
    line->addWidget(*out);
    return row;
}

QString trimmed(const QPlainTextEdit* edit) {
    return edit->toPlainText().trimmed();
}

}  // namespace

// Pairs of the code that is stored and the label that is shown. The labels are in their own
// languages and need no translation. applyCopy() also uses the list as its check: a code that is
// missing here is not copied.
const QList<QPair<QString, QString>>& createChatLanguages() {
    static const QList<QPair<QString, QString>> languages{{u"en"_s, u"English"_s},   {u"es"_s, u"Español"_s},
                                                          {u"pt"_s, u"Português"_s}, {u"fr"_s, u"Français"_s},
                                                          {u"de"_s, u"Deutsch"_s},   {u"it"_s, u"Italiano"_s},
                                                          {u"ru"_s, u"Русский"_s},   {u"ja"_s, u"日本語"_s},
                                                          {u"ko"_s, u"한국어"_s},    {u"zh"_s, u"中文"_s}};
    return languages;
}

// Stored keys, not labels; the combo box shows them through genreLabel(). applyCopy() and
// applyDraft() accept a genre only if it is in this list, so a new key has to be added here before
// either can set it.
const QStringList& createChatGenres() {
    static const QStringList genres{u"fantasy"_s, u"scifi"_s,       u"romance"_s, u"horror"_s, u"adventure"_s,
                                    u"mystery"_s, u"sliceoflife"_s, u"fandom"_s,  u"anime"_s,  u"action"_s,
                                    u"drama"_s,   u"comedy"_s,      u"other"_s};
    return genres;
}

// Builds its content once and has no way to update it; CreateChatScreen::refresh() deletes the
// widget and makes a new one instead. `created` holds the names of ideas already turned into
// characters, and an empty `create` leaves the create buttons out. Texts and colours are read from
// `context`, not from the new widget itself.
ChatDraftExtras::ChatDraftExtras(ChatDraft draft, std::function<void(DraftCharacterIdea)> create,
                                 QSet<QString> created, const QWidget* context, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"chat-draft-extras"_s);
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    setThemedStyleSheet(this, [](const ZtTokens& t) {
        return u"#chat-draft-extras { border: 1px solid %1; border-radius: 12px; }"_s.arg(
            t.colors.line.name(QColor::HexArgb));
    });
    // A QWidget subclass does not paint the border and background of its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    column->addWidget(followMadeText(
        new ClampedText(texts.aiDraftFromYourDraft(), 1, 14, QFont::DemiBold, tokens.colors.ink, this),
        &AppLocalizations::aiDraftFromYourDraft));
    // With no ideas the box ends after its title, so no heading stands over an empty list.
    if (draft.suggestedCharacters.isEmpty()) {
        return;
    }
    auto* heading = new QHBoxLayout;
    heading->addWidget(new GlyphIcon(Glyph::peopleOutline, 18, tokens.colors.inkMuted, this));
    heading->addWidget(followMadeText(new ClampedText(texts.aiDraftSuggestedCharacters(), 1, 13,
                                                      QFont::Normal, tokens.colors.inkMuted, this),
                                      &AppLocalizations::aiDraftSuggestedCharacters),
                       1);
    column->addLayout(heading);
    for (const DraftCharacterIdea& idea : draft.suggestedCharacters) {
        // An idea without a hook shows its name alone, without the trailing spaces of the
        // separator.
        const QString line = idea.hook.isEmpty() ? idea.name : idea.name + u"  "_s + idea.hook;
        auto* entry = new ClampedText(line, 3, 14, QFont::Normal, tokens.colors.ink, this);
        column->addWidget(entry);
        // Ideas are matched by name, so two ideas with the same name are both marked as added once
        // one of them has been made.
        if (created.contains(idea.name)) {
            auto* done = new QHBoxLayout;
            done->addWidget(new GlyphIcon(Glyph::checkCircle, 16, tokens.colors.success, this));
            done->addWidget(followMadeText(new ClampedText(texts.aiDraftCharacterAdded(), 1, 13,
                                                           QFont::Normal, tokens.colors.success, this),
                                           &AppLocalizations::aiDraftCharacterAdded),
                            1);
            column->addLayout(done);
        } else if (create) {
            auto* button = new QPushButton(glyphIcon(Glyph::personAdd, tokens.colors.primary, 16),
                                           texts.aiDraftCreateCharacter(), this);
            setThemedIcon(button, Glyph::personAdd, &ThemeColors::primary, 16);
            button->setObjectName(u"chat-draft-create-"_s + idea.name);
            // The idea is captured by value: `draft` is a parameter and is gone when the
            // constructor returns, long before a click.
            connect(button, &QPushButton::clicked, this, [create, idea] { create(idea); });
            column->addWidget(button, 0, Qt::AlignLeft);
        }
    }
}

CreateChatScreen::CreateChatScreen(CreateChatSources sources, QWidget* from, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), from_(from ? from : parent) {
    setObjectName(u"create-chat-screen"_s);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, tokens().colors.bg);
    setPalette(p);
    build();
}

// The condition reads as (has a parent, or from_ is gone) ? this : from_. A page made by
// openCreateChatScreen() has no parent during its constructor, so the opener supplies the language
// then; once the page sits in a parent it answers for itself.
const AppLocalizations& CreateChatScreen::texts() const {
    return AppLocalizations::of(parentWidget() || !from_ ? static_cast<const QWidget*>(this) : from_.data());
}

// Same choice of widget as in texts(), so language and theme come from the same place.
ZtTokens CreateChatScreen::tokens() const {
    return zt(parentWidget() || !from_ ? static_cast<const QWidget*>(this) : from_.data());
}

CreateChatScreen::~CreateChatScreen() = default;

// A missing callback counts as switched on; only a callback that answers false turns the AI parts
// off.
bool CreateChatScreen::aiOn() const {
    return !sources_.aiFeaturesOn || sources_.aiFeaturesOn();
}

// Runs once, from the constructor. The order matters: the text fields come before the DraftFields
// objects that take their pointers, and refresh() comes last because it touches widgets from the
// whole form. The place on the page follows the addWidget calls, not the order of creation.
void CreateChatScreen::build() {
    const AppLocalizations& texts = this->texts();
    const ZtTokens tokens = this->tokens();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(listPageBar(this, texts.createNewChat(), u"create-chat"_s, kMaxWidth));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(6);
    scroll->setWidget(new ContentBox(kMaxWidth, page));
    column->addWidget(scroll, 1);

    // The four text fields are made here, well before they are laid out, because the draft card
    // and the copy button higher up on the page already work on them.
    title_ = new QLineEdit(page);
    title_->setObjectName(u"create-chat-title"_s);
    followPlaceholder(title_, &AppLocalizations::enterACaptivatingTitle);
    description_ =
        followMadeText(textArea(texts.describeYourRoleplayScenario(), 4, u"create-chat-description"_s, page),
                       &AppLocalizations::describeYourRoleplayScenario);
    background_ =
        followMadeText(textArea(texts.setTheSceneAndContext(), 6, u"create-chat-background"_s, page),
                       &AppLocalizations::setTheSceneAndContext);
    tagline_ = followMadeText(textArea(texts.worldSettingTaglineHint(), 3, u"create-chat-tagline"_s, page),
                              &AppLocalizations::worldSettingTaglineHint);
    // The keys must match those of `controllers` below. The background story is passed without a
    // limit, and submit() does not check its length either.
    const QHash<QString, int> limits{
        {u"title"_s, kTitleMax}, {u"description"_s, kDescriptionMax}, {u"tagline"_s, kTaglineMax}};
    const DraftFields::Controllers controllers{{u"title"_s, title_},
                                               {u"description"_s, description_},
                                               {u"background_story"_s, background_},
                                               {u"tagline"_s, tagline_}};
    // Two objects over the same widgets and limits: applyDraft() fills through the first and
    // applyCopy() through the second, so the two paths share no DraftFields object.
    draftFields_ = std::make_unique<DraftFields>(controllers, limits);
    copyFields_ = std::make_unique<DraftFields>(controllers, limits);

    // The AI draft card (nothing while drafts are not offered) and its suggested characters.
    if (sources_.drafts) {
        // Captured as a plain pointer by the card's callback, so the service has to outlive the
        // card. The screen itself is captured through QPointer.
        AiDraftService* drafts = sources_.drafts;
        const QPointer<CreateChatScreen> self(this);
        auto settings = AiDraftCard::Settings::typed<ChatDraft>(
            AiDraftKind::chat,
            [self, drafts](QString idea, QStringList avoid) -> QCoro::Task<AiDraftResult<ChatDraft>> {
                // The form is read before the wait, so the request carries the texts as they stood
                // when it was asked. If the screen is already gone, it goes out with empty texts
                // and English.
                const DraftTexts written = self ? self->draftFields_->written() : DraftTexts();
                const QString language = self ? draftLanguage(self) : u"en"_s;
                QCoro::Task<AiDraftResult<ChatDraft>> asking =
                    drafts->draftChat(written, language, idea, std::nullopt, avoid);
                co_return co_await std::move(asking);
            },
            [self](const ChatDraft& draft) -> AiDraftCard::Undo {
                // An empty Undo stands for a draft that was not applied because the screen has
                // closed.
                return self ? self->applyDraft(draft) : AiDraftCard::Undo();
            });
        if (QWidget* card = AiDraftCard::shown(settings, page)) {
            form->addWidget(card);
        }
    }
    // Stays empty here; refresh() fills it with a ChatDraftExtras while a draft is held and AI is
    // on.
    extrasBox_ = new QWidget(page);
    extrasColumn_ = new QVBoxLayout(extrasBox_);
    extrasColumn_->setContentsMargins(0, 8, 0, 0);
    form->addWidget(extrasBox_);

    // Copy from another chat.
    copyBox_ = new QWidget(page);
    auto* copyColumn = new QVBoxLayout(copyBox_);
    copyColumn->setContentsMargins(0, 8, 0, 0);
    CopyFromButton::Texts copyTexts{
        u"chat"_s,           texts.copyFromChat(),      texts.copyFromChatTitle(), texts.copyFromChatHint(),
        texts.searchChats(), texts.addToFolderNoMatch()};
    const QPointer<CreateChatScreen> self(this);
    // Handed over as a function, so the own chats are read when the button asks for them and not
    // when the form is built.
    copyFrom_ = new CopyFromButton(
        copyTexts, [self] { return self ? chatPickItems(self->ownChats()) : QList<FolderPickItem>(); },
        [self](QString id) -> QCoro::Task<std::optional<CopyFromButton::Undo>> {
            // nullopt tells the button that nothing was copied, here because the screen is gone;
            // applyCopy() answers the same for a chat that adds nothing.
            if (!self) {
                co_return std::nullopt;
            }
            co_return self->applyCopy(id);
        },
        copyBox_);
    copyColumn->addWidget(copyFrom_);
    form->addWidget(copyBox_);

    form->addWidget(
        followMadeText(sectionTitle(texts.basicInformation(), page), &AppLocalizations::basicInformation));
    form->addWidget(followMadeText(plainLabel(texts.chatTitle(), page, 13), &AppLocalizations::chatTitle));
    form->addWidget(title_);
    titleCounter_ = plainLabel(QString(), page, 12);
    titleCounter_->setAlignment(Qt::AlignRight);
    form->addWidget(titleCounter_);
    titleError_ = errorLabel(page, u"create-chat-title-error"_s, tokens.colors.danger);
    form->addWidget(titleError_);
    form->addWidget(
        followMadeText(plainLabel(texts.description(), page, 13), &AppLocalizations::description));
    form->addWidget(description_);
    descriptionError_ = errorLabel(page, u"create-chat-description-error"_s, tokens.colors.danger);
    form->addWidget(descriptionError_);
    form->addWidget(
        followMadeText(plainLabel(texts.backgroundStory(), page, 13), &AppLocalizations::backgroundStory));
    form->addWidget(background_);

    form->addWidget(followMadeText(sectionTitle(texts.characters(), page), &AppLocalizations::characters));
    form->addWidget(followMadeText(plainLabel(texts.selectCharactersDescription(), page, 13),
                                   &AppLocalizations::selectCharactersDescription));
    // Made without text or icon; refresh() sets both from the number of selected characters.
    charactersButton_ = new QPushButton(page);
    charactersButton_->setObjectName(u"create-chat-characters"_s);
    // Outlined: its add and edit icons are drawn in the primary colour, which a filled button's
    // own fill hid.
    charactersButton_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    connect(charactersButton_, &QPushButton::clicked, this, [this] {
        if (!sources_.pickCharacters) {
            return;
        }
        // The pointer goes in as a parameter of the lambda, not as a capture. Parameters are kept
        // in the coroutine's frame, while captures live in the temporary lambda object, which is
        // gone after this statement even though the coroutine is still waiting.
        const QPointer<CreateChatScreen> guard(this);
        async::detach(
            [](QPointer<CreateChatScreen> screen) -> QCoro::Task<> {
                QCoro::Task<std::optional<QStringList>> picking =
                    screen->sources_.pickCharacters(screen, screen->selected_);
                const std::optional<QStringList> picked = co_await std::move(picking);
                // The screen is checked again because it may have closed during the wait. No value
                // keeps the earlier selection, whereas an empty list is a value and clears it.
                if (screen && picked) {
                    screen->setSelectedCharacters(*picked);
                }
            }(guard),
            u"CreateChatCharacters"_s);
    });
    form->addWidget(charactersButton_, 0, Qt::AlignLeft);

    form->addWidget(
        followMadeText(sectionTitle(texts.chatSettings(), page), &AppLocalizations::chatSettings));
    // The row is kept in a field so that refresh() can hide it while AI is off. Hiding leaves the
    // switch's state alone, which is why settings() asks aiOn() again.
    allowAiRow_ = switchRow(texts.allowAiCharacters(), texts.aiCharactersSubtitle(), &allowAi_,
                            u"create-chat-allow-ai"_s, tokens, page);
    form->addWidget(allowAiRow_);
    auto* seats = new QWidget(page);
    auto* seatsLine = new QVBoxLayout(seats);
    seatsLine->setContentsMargins(12, 8, 12, 8);
    seatsLine->addWidget(followMadeText(
        new ClampedText(texts.chatSeatsTitle(), 1, 15, QFont::Medium, tokens.colors.ink, seats),
        &AppLocalizations::chatSeatsTitle));
    // The number 5 stands twice, in the text made now and in the function that makes it again;
    // change both together.
    seatsLine->addWidget(followMadeText(
        new ClampedText(texts.chatSeatsCreateHint(5), 2, 13, QFont::Normal, tokens.colors.inkMuted, seats),
        [a = 5](const AppLocalizations& t) { return t.chatSeatsCreateHint(a); }));
    form->addWidget(seats);

    form->addWidget(followMadeText(sectionTitle(texts.worldDiscoverySection(), page),
                                   &AppLocalizations::worldDiscoverySection));
    form->addWidget(switchRow(texts.worldSettingDiscoverable(), texts.worldSettingDiscoverableSubtitle(),
                              &discoverable_, u"create-chat-discoverable"_s, tokens, page));
    // Holds the language, genre, tagline and mature controls, which refresh() shows only while the
    // discoverable switch is on. Their values survive being hidden.
    worldControls_ = new QWidget(page);
    auto* world = new QVBoxLayout(worldControls_);
    world->setContentsMargins(12, 0, 12, 0);
    language_ = new QComboBox(worldControls_);
    language_->setObjectName(u"create-chat-language"_s);
    // The first entry carries empty data and means no choice: language() turns it into nullopt,
    // and setLanguage() relies on it being at index 0. The genre box follows the same rule.
    language_->addItem(texts.worldAny(), QString());
    for (const auto& [code, label] : createChatLanguages()) {
        language_->addItem(label, code);
    }
    genre_ = new QComboBox(worldControls_);
    genre_->setObjectName(u"create-chat-genre"_s);
    genre_->addItem(texts.worldAny(), QString());
    for (const QString& key : createChatGenres()) {
        genre_->addItem(genreLabel(key), key);
    }
    world->addWidget(followMadeText(plainLabel(texts.worldSettingLanguage(), worldControls_, 13),
                                    &AppLocalizations::worldSettingLanguage));
    world->addWidget(language_);
    world->addWidget(followMadeText(plainLabel(texts.worldSettingGenre(), worldControls_, 13),
                                    &AppLocalizations::worldSettingGenre));
    world->addWidget(genre_);
    world->addWidget(followMadeText(plainLabel(texts.worldSettingTagline(), worldControls_, 13),
                                    &AppLocalizations::worldSettingTagline));
    world->addWidget(tagline_);
    world->addWidget(followMadeText(plainLabel(texts.worldSettingTaglineSubtitle(), worldControls_, 12),
                                    &AppLocalizations::worldSettingTaglineSubtitle));
    world->addWidget(switchRow(texts.worldSettingMature(), texts.worldSettingMatureSubtitle(), &mature_,
                               u"create-chat-mature"_s, tokens, worldControls_));
    form->addWidget(worldControls_);

    create_ = new QPushButton(glyphIcon(Glyph::add, tokens.colors.onPrimary, 20), texts.createChat(), page);
    setThemedIcon(create_, Glyph::add, &ThemeColors::onPrimary, 20);
    create_->setObjectName(u"create-chat-submit"_s);
    create_->setMinimumHeight(56);
    setThemedStyleSheet(create_, [](const ZtTokens& t) {
        return u"QPushButton { background: %1; color: %2; border: none; border-radius: 12px; "
               "font-weight: 600; } QPushButton:disabled { background: %3; }"_s.arg(
                   t.colors.primary.name(), t.colors.onPrimary.name(), t.colors.line.name());
    });
    connect(create_, &QPushButton::clicked, this, [this] { submit(); });
    form->addSpacing(16);
    form->addWidget(create_);
    form->addStretch(1);

    // Counts the text as typed, while submit() trims it first, so spaces at the ends show in the
    // counter but do not use up the limit.
    connect(title_, &QLineEdit::textChanged, this, [this] {
        titleCounter_->setText(u"%1/%2"_s.arg(TextRules::count(title_->text())).arg(kTitleMax));
    });
    // textChanged does not fire for the empty field at the start, so the first text is set by
    // hand.
    titleCounter_->setText(u"0/%1"_s.arg(kTitleMax));
    connect(discoverable_, &QAbstractButton::toggled, this, [this] { refresh(); });
    tagline_->setMaximumHeight(tagline_->fontMetrics().lineSpacing() * 3 + 16);
    // The AI row and the suggested characters depend on aiOn(), and refresh() is where both are
    // brought in line with it.
    new RebuildOnAiFeatures(this, [this] { refresh(); });
    if (sources_.chats) {
        // The listener stays in place for the life of the form; onState() drops the states that
        // arrive while no request of this form is pending.
        sources_.chats->listen(this, [this](const ChatsState& state) { onState(state); });
    }
    refresh();
}

// Derives the changing parts of the form from the fields and can be called at any time after
// build(). Code that changes submitting_, selected_ or heldDraft_ has to call it, as nothing
// watches those fields.
void CreateChatScreen::refresh() {
    const AppLocalizations& texts = this->texts();
    worldControls_->setVisible(discoverable_->isChecked());
    allowAiRow_->setVisible(aiOn());
    copyBox_->setVisible(!ownChats().isEmpty());
    copyFrom_->setEnabledForCopy(!submitting_);
    const ZtTokens tokens = this->tokens();
    if (selected_.isEmpty()) {
        setThemedIcon(charactersButton_, Glyph::add, &ThemeColors::primary, 18);
        followText(charactersButton_, &AppLocalizations::selectCharacters);
    } else {
        setThemedIcon(charactersButton_, Glyph::editNote, &ThemeColors::primary, 18);
        followText(charactersButton_,
                   [a = selected_.size()](const AppLocalizations& t) { return t.nCharactersSelected(a); });
    }
    create_->setEnabled(!submitting_);
    // While a request runs the button is disabled and shows no text, only its icon.
    create_->setText(submitting_ ? QString() : texts.createChat());
    // The held draft's suggested characters.
    while (QLayoutItem* item = extrasColumn_->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. takeAt(0) moves the rest up
        // and returns null on an empty layout, which ends the loop.
        delete item->widget();
        delete item;
    }
    // Turning AI off removes the box but keeps heldDraft_, so the suggestions come back when it is
    // turned on again.
    if (heldDraft_ && aiOn()) {
        const QPointer<CreateChatScreen> self(this);
        QSet<QString> created;
        // createdIdeas_ maps an idea's name to the id of the character made from it; the box needs
        // the names alone.
        for (auto it = createdIdeas_.cbegin(); it != createdIdeas_.cend(); ++it) {
            created.insert(it.key());
        }
        std::function<void(DraftCharacterIdea)> create;
        // Without a way to create characters `create` stays empty, and the ideas are listed
        // without buttons.
        if (sources_.createCharacter) {
            create = [self](DraftCharacterIdea idea) {
                if (self) {
                    async::detach(self->createSuggestedCharacter(std::move(idea)), u"DraftCharacter"_s);
                }
            };
        }
        extrasColumn_->addWidget(
            new ChatDraftExtras(*heldDraft_, create, created, from_ ? from_.data() : this, this));
    }
    extrasBox_->setVisible(heldDraft_.has_value() && aiOn());
}

std::optional<QString> CreateChatScreen::language() const {
    const QString code = language_->currentData().toString();
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

std::optional<QString> CreateChatScreen::genre() const {
    const QString key = genre_->currentData().toString();
    return key.isEmpty() ? std::nullopt : std::optional<QString>(key);
}

// An unknown code gives -1 from findData and falls back to index 0, the entry for no choice; so
// does nullopt.
void CreateChatScreen::setLanguage(const std::optional<QString>& code) {
    const int at = language_->findData(code.value_or(QString()));
    language_->setCurrentIndex(at < 0 ? 0 : at);
}

void CreateChatScreen::setGenre(const std::optional<QString>& key) {
    const int at = genre_->findData(key.value_or(QString()));
    genre_->setCurrentIndex(at < 0 ? 0 : at);
}

// Replaces the whole selection; createSuggestedCharacter() is the path that appends to it.
void CreateChatScreen::setSelectedCharacters(QStringList ids) {
    selected_ = std::move(ids);
    refresh();
}

// The first three values are fixed, as the form has no controls for them. Language, genre and
// tagline are left out when unset instead of being sent empty. The world values are included
// whether or not the discoverable switch is on.
QJsonObject CreateChatScreen::settings() const {
    QJsonObject s;
    s.insert(u"is_public"_s, true);
    s.insert(u"allow_spectators"_s, false);
    s.insert(u"turn_based"_s, false);
    // A switch left on from before AI was turned off must not count, so both have to hold.
    s.insert(u"allow_ai_characters"_s, allowAi_->isChecked() && aiOn());
    s.insert(u"discoverable"_s, discoverable_->isChecked());
    s.insert(u"mature"_s, mature_->isChecked());
    if (const std::optional<QString> code = language()) {
        s.insert(u"language"_s, *code);
    }
    if (const std::optional<QString> key = genre()) {
        s.insert(u"genre"_s, *key);
    }
    const QString tagline = trimmed(tagline_);
    if (!tagline.isEmpty()) {
        s.insert(u"tagline"_s, tagline);
    }
    return s;
}

// Returns true once the request has been handed to the bloc, not when the chat exists; the outcome
// arrives in onState(). False means a request is already running, a field has a problem, or there
// is no bloc.
bool CreateChatScreen::submit() {
    if (submitting_) {
        return false;
    }
    const AppLocalizations& texts = this->texts();
    // Trimmed before the checks, so a title of nothing but spaces is reported as missing.
    const QString title = title_->text().trimmed();
    std::optional<QString> titleProblem;
    if (title.isEmpty()) {
        titleProblem = texts.titleIsRequired();
    } else if (TextRules::tooLong(title, kTitleMax, 8)) {
        titleProblem = texts.titleMustBe200Characters();
    }
    std::optional<QString> descriptionProblem;
    if (TextRules::tooLong(trimmed(description_), kDescriptionMax, 8)) {
        descriptionProblem = texts.descriptionMustBe2000Characters();
    }
    // Both errors are set before the early return, so two problems show together and a message
    // from an earlier attempt disappears once its field is right.
    titleError_->setText(titleProblem.value_or(QString()));
    titleError_->setVisible(titleProblem.has_value());
    descriptionError_->setText(descriptionProblem.value_or(QString()));
    descriptionError_->setVisible(descriptionProblem.has_value());
    if (titleProblem || descriptionProblem || !sources_.chats) {
        return false;
    }
    // Set before add(), because onState() ignores states while the flag is false and would drop an
    // answer that came during the call.
    submitting_ = true;
    refresh();
    sources_.chats->add(
        ChatCreateRequested{title, trimmed(description_), trimmed(background_), selected_, settings()});
    return true;
}

// The first matching outcome ends the wait. Other states, including a success that carries no
// created chat, leave submitting_ set and the button disabled.
void CreateChatScreen::onState(const ChatsState& state) {
    if (!submitting_) {
        return;
    }
    if (state.listingRefusal) {
        // Cleared before the dialog opens: explainRefusal() may call submit(), which returns at
        // once while the flag is set.
        submitting_ = false;
        refresh();
        async::detach(explainRefusal(*state.listingRefusal), u"CreateChatRefusal"_s);
    } else if (state.status == ChatsStatus::success && state.createdChat) {
        submitting_ = false;
        refresh();
        // The chat and the refusal are copied into the coroutine's parameters, so they outlive
        // `state`. The number of selected characters is also taken now, not after the wait.
        async::detach(openCreated(*state.createdChat, state.charactersRefusal, int(selected_.size())),
                      u"CreateChatOpen"_s);
    } else if (state.status == ChatsStatus::failure) {
        submitting_ = false;
        refresh();
        showTopErrorSnackBar(this, state.errorMessage.value_or(texts().failedToCreateChatPlease()));
    }
}

// Explains why the chat was refused. On yes it turns on both the discoverable and the mature
// switch and submits the form again, whose answer comes back through onState(). On no the form
// stays as it was, ready to be edited.
QCoro::Task<> CreateChatScreen::explainRefusal(ContentRefusal refusal) {
    const QPointer<CreateChatScreen> self(this);
    QCoro::Task<bool> asking =
        showListingRefusalDialog(this, refusal, !mature_->isChecked(), false, false, false);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    discoverable_->setChecked(true);
    mature_->setChecked(true);
    submit();
}

// The chat already exists here; a refusal concerns its characters and is explained before the chat
// opens. If the screen closes during that dialog, the chat is not opened.
QCoro::Task<> CreateChatScreen::openCreated(Chat chat, std::optional<ContentRefusal> refused, int selected) {
    const QPointer<CreateChatScreen> self(this);
    if (refused) {
        QCoro::Task<> explaining = showCharacterRefusalDialog(this, *refused, true, selected > 1);
        co_await std::move(explaining);
        if (!self) {
            co_return;
        }
    }
    openChat(this, chat, true);
}

// The chats that can be copied: made by the current user, and neither direct, nor started from
// another, nor a channel. An empty user id returns early, since it would otherwise match a chat
// whose createdBy is empty.
QList<Chat> CreateChatScreen::ownChats() const {
    QList<Chat> own;
    const QString userId = sources_.userId ? sources_.userId() : QString();
    if (userId.isEmpty() || !sources_.chats) {
        return own;
    }
    for (const Chat& chat : sources_.chats->state().chats) {
        if (chat.kind != ChatKind::direct && !chat.startedFrom && !chat.channel && chat.createdBy == userId) {
            own.append(chat);
        }
    }
    return own;
}

// Copies another chat's texts and settings into the form without overriding a chosen language or
// genre. Returns the function that takes the copy back, or nullopt with the form untouched when
// the chat is not found or has nothing to add.
std::optional<std::function<void()>> CreateChatScreen::applyCopy(const QString& chatId) {
    std::optional<Chat> source;
    for (const Chat& chat : ownChats()) {
        if (chat.id == chatId) {
            // Copied out of the loop, because the list returned by ownChats() is a temporary that
            // ends with it.
            source = chat;
        }
    }
    if (!source) {
        return std::nullopt;
    }
    const AppLocalizations& texts = this->texts();
    const DraftTexts values{
        {u"title"_s, duplicateName([&texts](const QString& name) { return texts.duplicateCopyName(name); },
                                   source->title, kTitleMax)},
        {u"description"_s, source->description.value_or(QString())},
        {u"background_story"_s, source->background.value_or(QString())},
        {u"tagline"_s, source->tagline.value_or(QString())}};
    std::optional<QString> copiedLanguage;
    // Taken over only while no language is chosen and only if the box has the code; an unknown
    // code would select the first entry and look like no choice.
    if (!language() && source->language &&
        std::any_of(createChatLanguages().cbegin(), createChatLanguages().cend(),
                    [&](const auto& entry) { return entry.first == *source->language; })) {
        copiedLanguage = source->language;
    }
    std::optional<QString> copiedGenre;
    if (!genre() && source->genre && createChatGenres().contains(*source->genre)) {
        copiedGenre = source->genre;
    }
    // Switches are turned on by a copy but not off: with mature on in the form and off in the
    // source, it stays on.
    const bool copyAi = !allowAi_->isChecked() && source->allowAiCharacters && aiOn();
    const bool copyMature = !mature_->isChecked() && source->mature;
    // Asked before anything is filled, so that returning nullopt means the form has not changed.
    if (!copyFields_->wouldFill(values) && !copiedLanguage && !copiedGenre && !copyAi && !copyMature) {
        return std::nullopt;
    }
    std::function<void()> undoTexts = copyFields_->fill(values);
    if (copiedLanguage) {
        setLanguage(copiedLanguage);
    }
    if (copiedGenre) {
        setGenre(copiedGenre);
    }
    if (copyAi) {
        allowAi_->setChecked(true);
    }
    if (copyMature) {
        mature_->setChecked(true);
    }
    const QPointer<CreateChatScreen> self(this);
    // Takes back just what this copy set. The boxes are reset only if they still hold the copied
    // value: after copying "es" and then choosing "fr", the undo leaves "fr". The two switches are
    // turned off without such a check if the copy had turned them on.
    return [self, undoTexts, copiedLanguage, copiedGenre, copyAi, copyMature] {
        if (undoTexts) {
            undoTexts();
        }
        if (!self) {
            return;
        }
        if (copiedLanguage && self->language() == copiedLanguage) {
            self->setLanguage(std::nullopt);
        }
        if (copiedGenre && self->genre() == copiedGenre) {
            self->setGenre(std::nullopt);
        }
        if (copyAi) {
            self->allowAi_->setChecked(false);
        }
        if (copyMature) {
            self->mature_->setChecked(false);
        }
    };
}

// Fills the texts, sets the genre if none is chosen and the key is known, and holds the draft for
// its suggested characters. Unlike applyCopy() it returns an undo function even if little or
// nothing changed.
std::function<void()> CreateChatScreen::applyDraft(const ChatDraft& draft) {
    std::function<void()> undoTexts = draftFields_->fill(draft.texts());
    std::optional<QString> setGenreTo;
    if (!genre() && draft.genre && createChatGenres().contains(*draft.genre)) {
        setGenreTo = draft.genre;
        setGenre(setGenreTo);
    }
    // A draft without content for the box clears the one held before, so old suggestions do not
    // stay beside new texts.
    heldDraft_ = ChatDraftExtras::hasContent(draft) ? std::optional<ChatDraft>(draft) : std::nullopt;
    refresh();
    const QPointer<CreateChatScreen> self(this);
    const std::optional<ChatDraft> held = heldDraft_;
    return [self, undoTexts, setGenreTo, held] {
        if (undoTexts) {
            undoTexts();
        }
        if (!self) {
            return;
        }
        if (setGenreTo && self->genre() == setGenreTo) {
            self->setGenre(std::nullopt);
        }
        // Compared with the draft held at that time, so undoing an earlier draft leaves a
        // different, later one in place.
        if (held && self->heldDraft_ == held) {
            self->heldDraft_.reset();
        }
        self->refresh();
    };
}

// Sums up the form for the character being made. A description "A" and a background "B" are joined
// as two paragraphs; if one is empty the other stands alone, with no blank lines around it. The
// result is clipped to kContextMax.
DraftChatContext CreateChatScreen::draftChatContext() const {
    DraftChatContext context;
    context.title = title_->text().trimmed();
    QStringList parts;
    for (const QString& part : {trimmed(description_), trimmed(background_)}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    context.description = clipCharacters(parts.join(u"\n\n"_s), kContextMax);
    context.genre = genre();
    return context;
}

// Makes a character from a suggestion and adds it to the selection. The idea is taken by value
// because the box it came from may be rebuilt during the wait. The chat context is read before the
// wait, so later edits to the form do not reach the character.
QCoro::Task<> CreateChatScreen::createSuggestedCharacter(DraftCharacterIdea idea) {
    if (!sources_.createCharacter) {
        co_return;
    }
    const QPointer<CreateChatScreen> self(this);
    CharacterSeed seed{idea.name, idea.hook, draftChatContext()};
    QCoro::Task<std::optional<MadeCharacter>> creating = sources_.createCharacter(this, seed);
    const std::optional<MadeCharacter> made = co_await std::move(creating);
    // No value means that no character was made; the idea then keeps its button and can be tried
    // again.
    if (!self || !made) {
        co_return;
    }
    // Keyed by the idea's name, not the character's, because ChatDraftExtras looks ideas up by it
    // and the character may have been given another name. Entries are not removed when a new draft
    // arrives, so an idea of the same name shows as added there too.
    createdIdeas_.insert(idea.name, made->id);
    if (!selected_.contains(made->id)) {
        selected_.append(made->id);
    }
    refresh();
    TopSnackBarOptions options;
    options.icon = glyphIcon(Glyph::checkCircle, tokens().colors.onPrimary, 18);
    showTopSnackBar(this, texts().aiDraftCharacterAddedTo(made->name.isEmpty() ? idea.name : made->name),
                    options);
}

// The page is built by a function that the navigator calls, so the sources are copied into it and
// the opener is held through QPointer. The screen gets no parent here and takes its first texts
// and colours from the opener.
void openCreateChatScreen(QWidget* context, CreateChatSources sources) {
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, u"create_chat"_s,
                             [sources, from] { return new CreateChatScreen(sources, from.data()); });
}

}  // namespace zt
