/*
 * Builds a page of two steps in one stacked widget and hands the user's choice back to a waiting
 * coroutine. The characters state comes in through a listener to showState, which rebuilds the
 * list of step 1, and a tap on a row calls select. The optional selected_ alone decides which step
 * shows; showStep brings the title, the page and the card in line with it, so code that changes
 * selected_ must call showStep afterwards. confirm emits the answer before it pops the page, and
 * open keeps that answer and returns it once the page has gone.
 */
#include "features/chat/presentation/screens/add_ai_character_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ai_draft/draft_fields.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/images/instant_image.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/services/media_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* text(const QString& value, const QColor& colour, int pixelSize, bool bold, QWidget* parent) {
    auto* l = new QLabel(value, parent);
    // Names and descriptions are free text. As plain text a name like <b>Ash</b> shows its signs
    // instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    followRole(l, QPalette::WindowText, colour);
    return l;
}

// A message in the middle of the page: a large icon and its lines.
QWidget* centred(Glyph glyph, const QStringList& lines, const ZtTokens& tokens, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new GlyphIcon(glyph, 64, tokens.colors.inkMuted, box), 0, Qt::AlignHCenter);
    // The first line is the heading, bold at 17 px; the ones after it are muted at 14 px. The
    // empty list passes two lines, the all-in-chat notice just the heading.
    for (int i = 0; i < lines.size(); ++i) {
        QLabel* l = text(lines[i], i == 0 ? tokens.colors.ink : tokens.colors.inkMuted, i == 0 ? 17 : 14,
                         i == 0, box);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        column->addWidget(l);
    }
    column->addStretch();
    return box;
}

// A whole row that answers a click.
class TapRow : public QWidget {
public:
    TapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy the row would never get the key presses handled below.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only inside the row, so a press dragged off the row before
        // letting go does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The callback leads to select, which replaces the card of step 2 but leaves the rows
            // alone, so this row outlives its own tap.
            onTap_();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            onTap_();
            return;
        }
        // The base class ignores the key, which lets it travel on to the scroll area, so arrows
        // and Page Down still scroll the list.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// The bloc is kept by reference and read again on every rebuild, so it must outlive the page.
AddAiCharacterScreen::AddAiCharacterScreen(CharacterBloc& characters, MediaService* media,
                                           QStringList existingCharacterIds, QWidget* parent)
    : QWidget(parent), characters_(characters), media_(media), existing_(std::move(existingCharacterIds)) {
    setObjectName(u"add-ai-character-screen"_s);
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    clock_ = new CosmeticClockScope(this, 30);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* backButton = new QToolButton(bar);
    backButton_ = backButton;
    backButton->setObjectName(u"add-ai-character-back"_s);
    followToolTip(backButton, &AppLocalizations::tourBack);
    backButton->setAutoRaise(true);
    setThemedIcon(backButton, Glyph::arrowBack, &ThemeColors::ink, 24);
    backButton->setIconSize(QSize(24, 24));
    backButton->setFixedSize(40, 40);
    connect(backButton, &QToolButton::clicked, this, [this] {
        // In step 2 the arrow only undoes the choice and the page stays. In step 1 it pops the
        // page without emitting confirmed, so open answers none; with no navigator around the page
        // the click has no effect.
        if (selected_) {
            back();
        } else if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    barRow->addWidget(backButton);
    title_ = text(QString(), tokens.colors.ink, 20, true, bar);
    title_->setObjectName(u"add-ai-character-title"_s);
    barRow->addWidget(title_, 1);
    column->addWidget(new ContentAppBar(720, bar, std::nullopt, this));

    // The order in which pages are added matters: showStep addresses the list as index 0 and the
    // setup as index 1.
    steps_ = new QStackedWidget(this);
    auto* selectionScroll = new QScrollArea(steps_);
    selectionScroll->setFrameShape(QFrame::NoFrame);
    selectionScroll->setWidgetResizable(true);
    selection_ = new QWidget(selectionScroll);
    selectionColumn_ = new QVBoxLayout(selection_);
    selectionColumn_->setContentsMargins(0, 8, 0, 16);
    selectionColumn_->setSpacing(0);
    selectionScroll->setWidget(new ContentBox(720, selection_, selectionScroll));
    steps_->addWidget(selectionScroll);

    auto* setupScroll = new QScrollArea(steps_);
    setupScroll->setFrameShape(QFrame::NoFrame);
    setupScroll->setWidgetResizable(true);
    setup_ = new QWidget(setupScroll);
    auto* setupColumn = new QVBoxLayout(setup_);
    setupColumn->setContentsMargins(16, 16, 16, 24);
    setupColumn->setSpacing(12);
    // A slot of its own for the card, so showStep can replace the card while the instructions
    // field below keeps its text.
    cardHolder_ = new QVBoxLayout;
    setupColumn->addLayout(cardHolder_);
    setupColumn->addWidget(
        followMadeText(text(texts.customAiPromptOptional(), tokens.colors.ink, 15, true, setup_),
                       &AppLocalizations::customAiPromptOptional));
    QLabel* body =
        followMadeText(text(texts.aiCharacterInstructionsBody(), tokens.colors.inkMuted, 13, false, setup_),
                       &AppLocalizations::aiCharacterInstructionsBody);
    body->setWordWrap(true);
    setupColumn->addWidget(body);
    prompt_ = new QPlainTextEdit(setup_);
    prompt_->setObjectName(u"add-ai-character-prompt"_s);
    followPlaceholder(prompt_, &AppLocalizations::customAiPromptHint);
    // Tab moves on to the button instead of typing a tab into the instructions.
    prompt_->setTabChangesFocus(true);
    // Room for five lines of the field's font plus 16 px: with a line spacing of 17 that is 17 * 5
    // + 16 = 101 px.
    prompt_->setFixedHeight(QFontMetrics(prompt_->font()).lineSpacing() * 5 + 16);
    setupColumn->addWidget(prompt_);
    counter_ = text(QString(), tokens.colors.inkMuted, 12, false, setup_);
    counter_->setAlignment(Qt::AlignRight);
    setupColumn->addWidget(counter_);
    connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = prompt_->toPlainText();
        const QString kept = clipCharacters(typed, kPromptMaxCharacters);
        // The text is replaced only when clipping changed it, so a further textChanged caused by
        // the replacement finds nothing left to cut and the handler cannot loop. A paste of 2005
        // characters ends as 2000, and the counter reads 2000/2000.
        if (kept != typed) {
            setEditorText(prompt_, kept);
        }
        counter_->setText(u"%1/%2"_s.arg(TextRules::count(kept)).arg(kPromptMaxCharacters));
    });
    // An untouched field has sent no textChanged yet, so the counter's first text is set by hand.
    counter_->setText(u"0/%1"_s.arg(kPromptMaxCharacters));
    add_ = followMadeText(new QPushButton(glyphIcon(Glyph::smartToyOutline, tokens.colors.onPrimary, 20),
                                          texts.addAiCharacter2(), setup_),
                          &AppLocalizations::addAiCharacter2);
    setThemedIcon(add_, Glyph::smartToyOutline, &ThemeColors::onPrimary, 20);
    add_->setObjectName(u"add-ai-character-confirm"_s);
    add_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    add_->setFixedHeight(48);
    connect(add_, &QPushButton::clicked, this, &AddAiCharacterScreen::confirm);
    setupColumn->addWidget(add_);
    setupColumn->addStretch();
    setupScroll->setWidget(new ContentBox(720, setup_, setupScroll));
    steps_->addWidget(setupScroll);
    column->addWidget(steps_, 1);

    // Listening starts only after both steps are built, because showState writes into the list's
    // column and may go on to the title, the stack and the card.
    characters_.listen(this, [this](const CharacterState& state) { showState(state); });
    const CharacterState& now = characters_.state();
    // Characters already held are shown at once, and a load under way is not asked for a second
    // time. Only an empty state that is not loading sends the request.
    if (now.characters.isEmpty() && now.status != CharacterStatus::loading) {
        characters_.add(CharacterLoadRequested{});
    }
    // The state is read afresh because the request above may have changed it. This first call
    // fills the page without waiting for the next change.
    showState(characters_.state());
    // showState calls showStep only when a character is chosen. None is at the start, so the title
    // and the step need this call.
    showStep();
    // The list, its notices, the title and the chosen character's card are made from the catalogue:
    // a language picked while the page is open makes them anew (the instructions typed stay).
    followLanguageChanges(
        this,
        [this] {
            showState(characters_.state());
            showStep();
        },
        "add-ai-character");
}

AddAiCharacterScreen::~AddAiCharacterScreen() = default;

QStringList AddAiCharacterScreen::candidateIds() const {
    return candidates_;
}

// Rebuilds step 1 from nothing for each state. The rows, candidates_ and emptyKind_ are cleared
// together and filled together, so they describe the same list.
void AddAiCharacterScreen::showState(const CharacterState& state) {
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    // Stretches are items without a widget, hence the check.
    while (QLayoutItem* item = selectionColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // out of the tree now, gone on the next turn
            w->deleteLater();
        }
        delete item;
    }
    candidates_.clear();
    emptyKind_.clear();
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The spinner is for loading with nothing to show; a reload that still holds characters keeps
    // the list in view. emptyKind_ is "loading" meanwhile, and an empty list with any other status
    // falls to the notice below.
    if (state.characters.isEmpty() && state.status == CharacterStatus::loading) {
        auto* spinner = new ProgressSpinner(32, 3, tokens.colors.primary, selection_);
        selectionColumn_->addStretch();
        selectionColumn_->addWidget(spinner, 0, Qt::AlignCenter);
        selectionColumn_->addStretch();
        emptyKind_ = u"loading"_s;
    } else if (state.characters.isEmpty()) {
        selectionColumn_->addWidget(centred(Glyph::personOutline,
                                            {texts.noCharactersYet(), texts.addAiCharacterCreateFirst()},
                                            tokens, selection_));
        emptyKind_ = u"noCharactersYet"_s;
    } else {
        QList<Character> shown;
        for (const Character& c : state.characters) {
            // Characters already in the chat are left out. When that leaves none, the user does
            // own characters, so the notice differs from the one for an empty collection.
            if (!existing_.contains(c.id)) {
                shown.append(c);
            }
        }
        // Sorts by key, not by raw name: "Ash" in quotes, bram, Élodie. The sort is stable, so
        // characters with equal keys keep the state's order and do not swap places between
        // rebuilds.
        std::stable_sort(shown.begin(), shown.end(), [](const Character& a, const Character& b) {
            return sortKey(a.name) < sortKey(b.name);
        });
        if (shown.isEmpty()) {
            selectionColumn_->addWidget(
                centred(Glyph::checkCircle, {texts.addAiCharacterAllInChat()}, tokens, selection_));
            emptyKind_ = u"allInChat"_s;
        } else {
            QLabel* pick = followMadeText(
                text(texts.addAiCharacterPick(), tokens.colors.inkMuted, 14, false, selection_),
                &AppLocalizations::addAiCharacterPick);
            pick->setAlignment(Qt::AlignCenter);
            pick->setWordWrap(true);
            pick->setContentsMargins(16, 8, 16, 12);
            selectionColumn_->addWidget(pick);
            for (int i = 0; i < shown.size(); ++i) {
                // Lines go between rows only: three rows get two lines, a single row gets none.
                if (i > 0) {
                    auto* divider = new QWidget(selection_);
                    divider->setFixedHeight(1);
                    divider->setAutoFillBackground(true);
                    paintRole(divider, QPalette::Window, &ThemeColors::line);
                    selectionColumn_->addWidget(divider);
                }
                selectionColumn_->addWidget(row(shown[i]));
                // Appended in the same loop that adds the row, so candidateIds matches the order
                // on screen.
                candidates_.append(shown[i].id);
            }
        }
    }
    selectionColumn_->addStretch(1);
    // A new state may bring a changed name or picture for the chosen character, so the card is
    // made again. The instructions field is not touched and keeps what was typed.
    if (selected_) {
        showStep();
    }
}

QWidget* AddAiCharacterScreen::row(const Character& character) {
    const ZtTokens tokens = zt(this);
    const QString id = character.id;
    // The tap captures a copy of the id. The character passed in sits in a list local to showState
    // and is gone by the time anyone clicks.
    auto* inner = new TapRow([this, id] { select(id); }, nullptr);
    inner->setObjectName(u"add-ai-character-row-"_s + id);
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    auto* avatar = new MediaAvatar(media_, inner);
    avatar->setAvatar(
        {.name = character.name, .avatarImageId = character.avatarImageId, .size = AvatarSize::medium});
    line->addWidget(avatar);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(character.name, tokens.colors.ink, 15, true, inner));
    // A missing or blank description adds no second line. For the others simplified() folds line
    // breaks and runs of spaces into single spaces, so a text of several lines reads on as one.
    if (character.description && !character.description->trimmed().isEmpty()) {
        // One line, cut with an ellipsis at the row's width.
        auto* about = new ClampedText(character.description->simplified(), 1, 13, QFont::Normal,
                                      tokens.colors.inkMuted, inner);
        about->setObjectName(u"add-ai-character-description"_s);
        words->addWidget(about);
    }
    line->addLayout(words, 1);
    line->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, inner));
    // The wrapper around the row is what the caller puts into the column; the character's
    // nameplate goes to it, not to the row.
    return new Backdrop(character.nameplate, inner, {}, std::nullopt, false, selection_);
}

// Looks the chosen id up in the current state each time instead of keeping a copy. If the
// character is no longer there, the card shows the "unknown" text and no picture, while selected_
// stays set. The found pointer leads into the bloc's state and is not kept beyond this method.
QWidget* AddAiCharacterScreen::selectedCard() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const Character* found = nullptr;
    for (const Character& c : characters_.state().characters) {
        if (selected_ && c.id == *selected_) {
            found = &c;
        }
    }
    auto* card = new QFrame(setup_);
    card->setObjectName(u"add-ai-character-card"_s);
    // As tall as what it holds: the page's spare height goes below the button, not into the card.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The selector names the card's object on purpose. QLabel is itself a QFrame, so a bare QFrame
    // rule would draw the border and background around the labels inside as well.
    setThemedStyleSheet(card, [](const ZtTokens& t) {
        return u"QFrame#add-ai-character-card { background: %1; border: 1px solid %2; border-radius: %3px; }"_s
            .arg(t.colors.surface.name(QColor::HexArgb), t.colors.line.name(QColor::HexArgb))
            .arg(t.borderRadius(12));
    });
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(16);
    auto* avatar = new MediaAvatar(media_, card);
    avatar->setAvatar({.name = found ? found->name : texts.unknown(),
                       .avatarImageId = found ? found->avatarImageId : std::nullopt,
                       .size = AvatarSize::large});
    line->addWidget(avatar, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* badge = new QHBoxLayout;
    badge->setSpacing(6);
    badge->addWidget(new GlyphIcon(Glyph::smartToyOutline, 16, tokens.colors.primary, card));
    badge->addWidget(followMadeText(text(texts.aiCharacterBadge(), tokens.colors.primary, 12, true, card),
                                    &AppLocalizations::aiCharacterBadge));
    badge->addStretch();
    words->addLayout(badge);
    QLabel* name = text(found ? found->name : texts.unknown(), tokens.colors.ink, 17, true, card);
    name->setObjectName(u"add-ai-character-name"_s);
    words->addWidget(name);
    // Unlike the row's description this text is only trimmed, so its own line breaks stay, within
    // the limit of two lines.
    if (found && found->personality && !found->personality->trimmed().isEmpty()) {
        words->addWidget(new ClampedText(found->personality->trimmed(), 2, 13, QFont::Normal,
                                         tokens.colors.inkMuted, card));
    }
    // Takes up the height left beside the avatar, so the badge and the name stay at the top.
    words->addStretch();
    line->addLayout(words, 1);
    return card;
}

void AddAiCharacterScreen::showStep() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    title_->setText(selected_ ? texts.configureAiCharacter() : texts.selectAiCharacter());
    steps_->setCurrentIndex(selected_ ? 1 : 0);
    // The old card leaves the tree before the new one is made, so a search by object name does not
    // find two cards during the turn in which the old one waits for deletion.
    while (QLayoutItem* item = cardHolder_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // out of the tree now, gone on the next turn
            w->deleteLater();
        }
        delete item;
    }
    if (selected_) {
        cardHolder_->addWidget(selectedCard());
    }
}

// The id is not checked against the candidates; one that the state does not hold leads to the
// "unknown" card. The focus is set last, when the field's page is already the current one.
void AddAiCharacterScreen::select(const QString& characterId) {
    selected_ = characterId;
    showStep();
    prompt_->setFocus();
}

void AddAiCharacterScreen::back() {
    selected_.reset();
    // Clearing a field that has text also fires textChanged, which brings the counter back to
    // 0/2000.
    prompt_->clear();
    showStep();
}

void AddAiCharacterScreen::confirm() {
    if (!selected_) {
        return;
    }
    // Instructions of spaces alone count as none: "   " gives no prompt, "  Be brief \n" gives "Be
    // brief".
    const QString prompt = prompt_->toPlainText().trimmed();
    const AddAiCharacterResult result{*selected_,
                                      prompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt)};
    // The signal must come before the pop. open reads the stored answer when the page has closed,
    // so popping first could make a confirmed choice come back as none.
    Q_EMIT confirmed(result);
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop();
    }
}

QCoro::Task<std::optional<AddAiCharacterResult>> AddAiCharacterScreen::open(
    QWidget* context, QStringList existingCharacterIds) {
    locator::Locator& registry = locator::locator();
    // The media service is optional and is passed as null when it is not registered. The bloc is
    // fetched without such a check, so this overload needs it registered beforehand.
    MediaService* media = registry.isRegistered<MediaService>() ? &registry.get<MediaService>() : nullptr;
    QCoro::Task<std::optional<AddAiCharacterResult>> opened =
        open(context, std::move(existingCharacterIds), registry.get<CharacterBloc>(), media);
    co_return co_await std::move(opened);
}

QCoro::Task<std::optional<AddAiCharacterResult>> AddAiCharacterScreen::open(QWidget* context,
                                                                            QStringList existingCharacterIds,
                                                                            CharacterBloc& characterBloc,
                                                                            MediaService* media) {
    // The page builder below captures by value, and capturing the reference that way would copy
    // the bloc itself. A pointer keeps the page on the caller's bloc.
    CharacterBloc* characters = &characterBloc;
    // Shared between this coroutine and the page's signal handler, so the storage lives as long as
    // either still holds it.
    auto result = std::make_shared<std::optional<AddAiCharacterResult>>();
    // The page is built by a callback, and the widget that asked for it may be destroyed while the
    // route exists. The guarded pointer then reads as null instead of dangling.
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown = NavigatorUtils::pushPage(context, u"add_ai_character"_s, [=] {
        auto* screen = new AddAiCharacterScreen(*characters, media, existingCharacterIds, from.data());
        // With the screen as the context object the connection ends together with the screen.
        QObject::connect(screen, &AddAiCharacterScreen::confirmed, screen,
                         [result](const AddAiCharacterResult& r) { *result = r; });
        // Pushed outside the chat's subtree: it takes the chat's theme along.
        return ChatThemeScope::carry(from.data(), screen);
    });
    // Waits only for the page to close; the value it closed with is not used. Leaving by the back
    // arrow never emits confirmed, so the stored answer is still none.
    co_await shown;
    co_return *result;
}

}  // namespace zt
