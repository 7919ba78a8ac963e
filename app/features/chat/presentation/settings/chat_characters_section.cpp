/*
 * Shows a chat's characters as tiles grouped by owner, and a bottom sheet that changes one
 * character's visibility, AI control and AI instructions or takes it out of the chat. New inputs,
 * arriving character data and a language change all lead to one full rebuild, which groups the
 * characters, builds a new body beside the old one and then swaps them. The sheet keeps no flags
 * of its own: its switches send events to the chat's characters bloc and move when the bloc's
 * state comes back through refresh. The AI instructions are the exception, held in the text field
 * and sent at most once, when the sheet closes or is destroyed.
 */
#include "features/chat/presentation/settings/chat_characters_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/images/instant_image.h"
#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// Collects the groups in order of first appearance, sorts inside each by lower-cased name, then
// sorts the groups: the user's own first, the rest by falling size. Both sorts are stable, so ties
// keep the order of the input. With owners A (1 character), me (1) and B (3), the result is me, B,
// A.
QList<CharacterOwnerGroup> groupCharactersByOwner(const QList<ChatCharacter>& characters,
                                                  const QString& userId,
                                                  const std::function<QString(const QString&)>& nameOf) {
    QList<CharacterOwnerGroup> groups;
    // Maps an owner to an index in groups and not to a pointer, because appending may move the
    // list's elements.
    QHash<QString, qsizetype> at;
    for (const ChatCharacter& c : characters) {
        auto it = at.constFind(c.ownerId);
        if (it == at.constEnd()) {
            // The size before the append is the index the new group is about to get.
            it = at.insert(c.ownerId, groups.size());
            groups.append({c.ownerId, {}});
        }
        groups[*it].characters.append(c);
    }
    for (CharacterOwnerGroup& group : groups) {
        // Names are looked up once per character before sorting. The lookup passed by rebuild may
        // start a load or set off a state change, which must not happen inside a comparison, and
        // the sort needs names that stay the same while it runs.
        QHash<QString, QString> names;
        for (const ChatCharacter& c : std::as_const(group.characters)) {
            // A character whose name is not known gets an empty text and so sorts before the named
            // ones. In the block it moves to its place when the name arrives and the tiles are
            // rebuilt.
            names.insert(c.characterId, nameOf ? nameOf(c.characterId).toLower() : QString());
        }
        std::stable_sort(group.characters.begin(), group.characters.end(),
                         [&](const ChatCharacter& a, const ChatCharacter& b) {
                             return names.value(a.characterId) < names.value(b.characterId);
                         });
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const CharacterOwnerGroup& a, const CharacterOwnerGroup& b) {
                         // Without a signed-in id no group counts as the user's own. The check
                         // keeps an empty userId from matching an empty ownerId.
                         const bool aMine = !userId.isEmpty() && a.ownerId == userId;
                         const bool bMine = !userId.isEmpty() && b.ownerId == userId;
                         if (aMine != bMine) {
                             return aMine;
                         }
                         return a.characters.size() > b.characters.size();
                     });
    return groups;
}

// Compares the selection before and after as sets, but keeps order: added follows the answer,
// removed follows the current list. Current [a, b] with answer [b, c, c] gives added [c] and
// removed [a].
CharacterSelectionChange selectionChange(const QStringList& current, const QStringList& answered) {
    CharacterSelectionChange change;
    for (const QString& id : answered) {
        // The second test drops an id that the answer holds twice, so it is added once.
        if (!current.contains(id) && !change.added.contains(id)) {
            change.added.append(id);
        }
    }
    for (const QString& id : current) {
        if (!answered.contains(id)) {
            change.removed.append(id);
        }
    }
    return change;
}

namespace {

// A 1 px line in the theme's line colour (a plain frame line is drawn in the style's light and
// dark shades, a white stroke on a dark sheet).
QWidget* sheetDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("character-sheet-divider"));
    line->setFixedHeight(1);
    // A plain child widget does not fill its own background, so without this the Window colour
    // would not be seen.
    line->setAutoFillBackground(true);
    paintRole(line, QPalette::Window, &ThemeColors::line);
    return line;
}

// The tiles of one owner group, placed by width: at most 150 wide on a wide window, else 3 columns.
class TileGrid : public QWidget {
public:
    // The block decides the number of columns and is kept as a bare pointer, so it must outlive
    // the grid. It does, as the grid is built inside the block's body.
    explicit TileGrid(const CharactersBlock* block, QWidget* parent) : QWidget(parent), block_(block) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Only notes the tile for placing; the tile must already be a child of this grid, which owns
    // it. Nothing is laid out here, so tiles are added before the grid gets its size.
    void add(CharacterGridItem* tile) { tiles_.append(tile); }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same columns and cell width as resizeEvent, so the height the layout reserves fits
    // the tiles that are placed later. The two must be changed together.
    int heightForWidth(int width) const override {
        const int columns = block_->columnsFor(width);
        const double cell = cellWidth(width, columns);
        // Division rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give 2
        // / 3 = 0.
        const int rows = static_cast<int>((tiles_.size() + columns - 1) / columns);
        // With no rows the formula would count minus one gap and turn negative, hence the separate
        // zero. Rounding up keeps the last row from being cut by a fraction of a pixel.
        return rows <= 0 ? 0
                         : static_cast<int>(std::ceil(rows * (cell / CharactersBlock::kAspect) +
                                                      (rows - 1) * CharactersBlock::kSpacing));
    }
    // The 360 is just a nominal width for layouts that ask without one; the real height comes from
    // heightForWidth.
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int columns = block_->columnsFor(width());
        const double cell = cellWidth(width(), columns);
        const double height = cell / CharactersBlock::kAspect;
        for (qsizetype i = 0; i < tiles_.size(); ++i) {
            // Tiles fill row by row: in 3 columns, tile 4 (the fifth) lands in row 1, column 1.
            const qsizetype row = i / columns;
            const qsizetype column = i % columns;
            // Positions are worked out in fractions and cut to whole pixels at the end, so the
            // rounding does not add up across a row.
            tiles_[i]->setGeometry(static_cast<int>(column * (cell + CharactersBlock::kSpacing)),
                                   static_cast<int>(row * (height + CharactersBlock::kSpacing)),
                                   static_cast<int>(cell), static_cast<int>(height));
        }
    }

private:
    static double cellWidth(int width, int columns) {
        // Takes the gaps between the columns (one fewer than the columns) off the width and shares
        // out the rest. The floor of 1 keeps the size positive while the widget is still narrower
        // than its gaps.
        return std::max(1.0, (width - (columns - 1) * double(CharactersBlock::kSpacing)) / columns);
    }
    const CharactersBlock* block_;
    QList<CharacterGridItem*> tiles_;
};

}  // namespace

// --- CharactersBlock -----------------------------------------------------------------------------

CharactersBlock::CharactersBlock(CharacterInfoBloc* info, MediaService* media, CharactersBlockActions actions,
                                 QWidget* parent)
    : QWidget(parent), info_(info), media_(media), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("chat-settings-section-characters"));
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);
    auto* heading = followText(
        plainLabel(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).mentionTabCharacters(),
                   14, QFont::Bold, tokens.colors.primary, this),
        &AppLocalizations::mentionTabCharacters);
    heading->setObjectName(QStringLiteral("chat-settings-heading-characters"));
    heading->setAccessibleDescription(QStringLiteral("heading"));
    heading->setContentsMargins(4, 0, 0, 0);
    column->addWidget(heading);
    body_ = new QWidget(this);
    column->addWidget(body_);
    if (info_) {
        info_->listen(this, [this](const CharacterInfoState&) {
            // Names that arrive may change the order inside a group; pictures and names the tiles.
            if (built_) {
                // Before the first setInputs the character list is empty, and a rebuild then would
                // show the empty state for a chat whose characters have not been handed over yet.
                rebuild();
            }
        });
    }
    // The group titles and the empty state's words are made with the tiles.
    followLanguageChanges(
        this,
        [this] {
            if (built_) {
                rebuild();
            }
        },
        "groups");
}

void CharactersBlock::setInputs(const CharactersBlockInputs& inputs) {
    // Equal inputs are skipped to spare a full rebuild. The first call goes through even when its
    // inputs equal the defaults, or a chat without characters would never get its empty state.
    if (built_ && inputs == inputs_) {
        return;
    }
    inputs_ = inputs;
    // Set before rebuilding, because reading characters may report a state at once, and the
    // listener ignores states while this is false.
    built_ = true;
    rebuild();
}

QList<CharacterGridItem*> CharactersBlock::tiles() const {
    // Searches the present body, so tiles of a body that has been replaced are not returned.
    return body_->findChildren<CharacterGridItem*>();
}

QStringList CharactersBlock::groupTitles() const {
    return titles_;
}

int CharactersBlock::columnsFor(int width) const {
    if (!isWideLayout(this)) {
        return 3;
    }
    // The smallest number of columns that keeps a tile within kWideTile; one gap is added to the
    // width because n tiles have n - 1 gaps. With 150 px tiles and, say, a 10 px gap, a width of
    // 500 gives 510 / 160 = 3.19, so 4 columns of 117.5 px. At least 1 is returned, as callers
    // divide by it.
    return std::max(1, static_cast<int>(std::ceil((width + double(kSpacing)) / (kWideTile + kSpacing))));
}

void CharactersBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const QPointer<QWidget>& grid : std::as_const(grids_)) {
        if (grid) {
            // The column count also depends on whether the layout is wide, which the parent layout
            // knows nothing of. This makes it drop the heights it has stored and ask
            // heightForWidth again.
            grid->updateGeometry();
        }
    }
}

// Makes the whole body anew from inputs_: the empty state, or a header and a grid per owner
// followed by the add buttons. The old body stays in place until the new one is complete.
void CharactersBlock::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* fresh = new QWidget(this);
    auto* column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Built aside and taken at the end: reading a character may tell its state at once, which
    // rebuilds inside this rebuild, and the grids of that inner body go when this one replaces it.
    QList<QPointer<QWidget>> grids;
    QStringList titles;
    // Tiles keep this guarded pointer for their taps, which may come after the bloc is gone.
    const QPointer<CharacterInfoBloc> info = info_;
    if (inputs_.characters.isEmpty()) {
        column->addWidget(
            new EmptyCharactersState(actions_.onAdd, inputs_.aiHere ? actions_.onAddAi : nullptr, fresh));
    } else {
        const QList<CharacterOwnerGroup> groups =
            groupCharactersByOwner(inputs_.characters, inputs_.userId, [info](const QString& id) {
                // A character that is not cached yields no name for now; its arrival changes the
                // bloc's state, and the listener in the constructor rebuilds with the right order.
                const std::optional<Character> c = info ? info->getCachedOrLoad(id) : std::nullopt;
                return c ? c->name : QString();
            });
        for (const CharacterOwnerGroup& group : groups) {
            // The same test as in the sorting of groups, so the group titled as the user's own is
            // the one placed first.
            const bool mine = !inputs_.userId.isEmpty() && group.ownerId == inputs_.userId;
            auto* header = new QHBoxLayout;
            header->setSpacing(10);
            const QString ownerName = inputs_.ownerNames.value(group.ownerId);
            if (!mine) {
                const QString ownerId = group.ownerId;
                // The tap handler gets its own copies of the callback and the id, because group
                // belongs to a list that ends with this method.
                const auto onOwner = actions_.onOwner;
                auto* area = new TapArea(
                    [onOwner, ownerId] {
                        if (onOwner) {
                            onOwner(ownerId);
                        }
                    },
                    fresh);
                area->setObjectName(QStringLiteral("character-owner-") + ownerId);
                auto* inside = new QHBoxLayout(area);
                inside->setContentsMargins(0, 0, 0, 0);
                auto* avatar = new DressedUserAvatar(
                    group.ownerId, ownerName.isEmpty() ? texts.otherCharacters() : ownerName,
                    inputs_.ownerPictures.value(group.ownerId), AvatarSize::small, true, area);
                // The avatar lets clicks through to the area around it, which holds the tap
                // handler.
                avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
                inside->addWidget(avatar);
                header->addWidget(area);
            }
            // An owner whose name is missing or empty is titled with the general words for other
            // characters, as on the avatar above.
            const QString title =
                mine ? texts.yourCharacters() : (ownerName.isEmpty() ? texts.otherCharacters() : ownerName);
            titles.append(title);
            header->addWidget(new ElidedLabel(title, 16, QFont::DemiBold, tokens.colors.ink, fresh), 1);
            header->addWidget(plainLabel(QString::number(group.characters.size()), 13, QFont::Normal,
                                         tokens.colors.inkMuted, fresh));
            column->addLayout(header);
            auto* grid = new TileGrid(this, fresh);
            for (const ChatCharacter& chatCharacter : group.characters) {
                // May be empty while the character loads; the tile is still made, from the chat's
                // own entry.
                const std::optional<Character> character =
                    info ? info->getCachedOrLoad(chatCharacter.characterId) : std::nullopt;
                const auto onOpen = actions_.onOpen;
                auto* tile = new CharacterGridItem(
                    character, chatCharacter, media_,
                    [onOpen, chatCharacter, info] {
                        if (onOpen) {
                            // Read again at the tap, so a character that has loaded or changed
                            // since the tile was made is passed on in its present form.
                            onOpen(chatCharacter,
                                   info ? info->getCachedOrLoad(chatCharacter.characterId) : std::nullopt);
                        }
                    },
                    grid);
                grid->add(tile);
            }
            grids.append(grid);
            column->addWidget(grid);
        }
        QPushButton* add = followMadeText(kindButton(texts.addCharacterTooltip(), "filled", fresh),
                                          &AppLocalizations::addCharacterTooltip);
        add->setObjectName(QStringLiteral("chat-settings-add-character"));
        setThemedIcon(add, Glyph::personAdd, &ThemeColors::onPrimary);
        const auto onAdd = actions_.onAdd;
        // The new body is the context object, so the connection ends together with the button's
        // body.
        QObject::connect(add, &QPushButton::clicked, fresh, [onAdd] {
            if (onAdd) {
                onAdd();
            }
        });
        column->addWidget(add);
        if (inputs_.aiHere) {
            QPushButton* addAi = followMadeText(kindButton(texts.addAiCharacterTooltip(), "outlined", fresh),
                                                &AppLocalizations::addAiCharacterTooltip);
            addAi->setObjectName(QStringLiteral("chat-settings-add-ai-character"));
            setThemedIcon(addAi, Glyph::smartToyOutline, &ThemeColors::primary);
            const auto onAddAi = actions_.onAddAi;
            QObject::connect(addAi, &QPushButton::clicked, fresh, [onAddAi] {
                if (onAddAi) {
                    onAddAi();
                }
            });
            column->addWidget(addAi);
        }
    }
    // body_ is read only now, since a rebuild nested in this one may have swapped it. The body in
    // the layout at this point is the one to replace.
    delete layout()->replaceWidget(body_, fresh);  // the layout hands back the old item
    retireWidget(body_);
    body_ = fresh;
    // Stored together with body_, so grids and titles describe the body now shown and not that of
    // a nested rebuild.
    grids_ = grids;
    titles_ = titles;
}

// --- CharacterVisibilitySheet --------------------------------------------------------------------

CharacterVisibilitySheet::CharacterVisibilitySheet(QString chatId, ChatCharacter character,
                                                   CharacterSheetFlags flags, std::function<void()> onRemove,
                                                   ChatCharactersBloc& bloc,
                                                   std::function<QCoro::Task<bool>(QWidget*)> aiGate,
                                                   QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      opened_(std::move(character)),
      flags_(flags),
      onRemove_(std::move(onRemove)),
      bloc_(&bloc),
      aiGate_(std::move(aiGate)) {
    setObjectName(QStringLiteral("character-visibility-sheet"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    // The character's owner and those who may manage characters can change it. For others the
    // visibility switch is shown disabled, and the AI block and the remove button are not made.
    const bool manages = flags_.isMine || flags_.mayManage;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(
        followMadeText(plainLabel(texts.characterSettings(), 18, QFont::DemiBold, tokens.colors.ink, this),
                       &AppLocalizations::characterSettings),
        1);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("character-sheet-close"));
    setThemedIcon(close_, Glyph::clear, &ThemeColors::ink);
    followToolTip(close_, &AppLocalizations::close);
    close_->setFlat(true);
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QPushButton::clicked, this, [this] { closeRoute(this); });
    header->addWidget(close_);
    column->addLayout(header);
    QLabel* note = followMadeText(
        plainLabel(texts.toggleVisibilityDescription(), 13, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::toggleVisibilityDescription);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* visibility = new QHBoxLayout;
    visibility->setSpacing(12);
    visibilityIcon_ = new QWidget(this);
    visibilityIcon_->setFixedSize(24, 24);
    // The layout installs itself on the widget; refresh finds it there and swaps the icon inside.
    new QHBoxLayout(visibilityIcon_);
    visibilityIcon_->layout()->setContentsMargins(0, 0, 0, 0);
    visibility->addWidget(visibilityIcon_, 0, Qt::AlignTop);
    visibilityText_ = plainLabel(QString(), 14, QFont::Normal, tokens.colors.ink, this);
    visibilityText_->setWordWrap(true);
    visibility->addWidget(visibilityText_, 1);
    // Spinner and switch share one place in the row: refresh shows the spinner while a visibility
    // change runs and the switch otherwise.
    spinner_ = new ProgressSpinner(20, 2, std::nullopt, this);
    visibility->addWidget(spinner_);
    public_ = new ZtSwitch(this);
    public_->setObjectName(QStringLiteral("character-sheet-public"));
    public_->setCheckable(true);
    public_->setEnabled(manages);
    // Listens to clicks and not to changes of the checked state, so setting the switch from the
    // bloc's state does not send an event back.
    connect(public_, &ZtSwitch::clicked, this, [this](bool on) { toggle(on); });
    visibility->addWidget(public_);
    column->addLayout(visibility);

    // When this block is not made, ai_, prompt_ and the other pointers stay null, and refresh,
    // toggleAi and saveAiPrompt test for that.
    if (flags_.aiAllowed && manages) {
        aiBlock_ = new QWidget(this);
        auto* ai = new QVBoxLayout(aiBlock_);
        ai->setContentsMargins(0, 0, 0, 0);
        ai->setSpacing(10);
        ai->addWidget(sheetDivider(aiBlock_));
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new GlyphIcon(Glyph::smartToyOutline, 24, tokens.colors.primary, aiBlock_), 0,
                        Qt::AlignTop);
        aiText_ = plainLabel(QString(), 14, QFont::Normal, tokens.colors.ink, aiBlock_);
        aiText_->setWordWrap(true);
        line->addWidget(aiText_, 1);
        ai_ = new ZtSwitch(aiBlock_);
        ai_->setObjectName(QStringLiteral("character-sheet-ai"));
        ai_->setCheckable(true);
        // The toggle runs as a detached coroutine that may still be waiting for the gate when the
        // sheet is gone, so it works through a guarded pointer.
        const QPointer<CharacterVisibilitySheet> self(this);
        connect(ai_, &ZtSwitch::clicked, this, [self](bool on) {
            if (self) {
                async::detach(self->toggleAi(on), QStringLiteral("CharacterAiToggle"));
            }
        });
        line->addWidget(ai_);
        ai->addLayout(line);
        promptBox_ = new QWidget(aiBlock_);
        auto* box = new QVBoxLayout(promptBox_);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        box->addWidget(followMadeText(
            plainLabel(texts.customAiPromptOptional(), 12, QFont::Medium, tokens.colors.inkMuted, promptBox_),
            &AppLocalizations::customAiPromptOptional));
        prompt_ = new QPlainTextEdit(promptBox_);
        prompt_->setObjectName(QStringLiteral("character-sheet-prompt"));
        followPlaceholder(prompt_, &AppLocalizations::customAiPromptHint);
        // Filled before textChanged is connected, so stored instructions are shown as they are and
        // the length limit acts from the first edit on.
        prompt_->setPlainText(opened_.aiPrompt.value_or(QString()));
        prompt_->setFixedHeight(prompt_->fontMetrics().lineSpacing() * 3 + 18);
        // QPlainTextEdit has no length limit of its own, so longer text, pasted for example, is
        // cut back after the change. The length counts UTF-16 units.
        connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = prompt_->toPlainText();
            if (text.size() > kMaxPrompt) {
                // Setting the text would emit textChanged again from inside its own handler. It
                // also puts the cursor at the start, which is why the cursor is moved to the end
                // afterwards.
                QSignalBlocker quiet(prompt_);
                prompt_->setPlainText(text.left(kMaxPrompt));
                prompt_->moveCursor(QTextCursor::End);
            }
        });
        box->addWidget(prompt_);
        ai->addWidget(promptBox_);
        column->addWidget(aiBlock_);
    }
    if (manages && onRemove_) {
        column->addWidget(sheetDivider(this));
        remove_ = new QPushButton(glyphIcon(Glyph::deleteOutline, tokens.colors.danger),
                                  texts.removeFromChat(), this);
        setThemedIcon(remove_, Glyph::deleteOutline, &ThemeColors::danger);
        remove_->setObjectName(QStringLiteral("character-sheet-remove"));
        remove_->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
        remove_->setCursor(Qt::PointingHandCursor);
        followRole(remove_, QPalette::ButtonText, tokens.colors.danger);
        remove_->setProperty(ZtStyle::kSideFromInk, true);
        connect(remove_, &QPushButton::clicked, this, [this] {
            // Copied out first, because closing the route may take the sheet and its members with
            // it. The sheet is closed before the callback runs, so anything the callback opens is
            // not covered by it.
            const auto remove = onRemove_;
            closeRoute(this);
            if (remove) {
                remove();
            }
        });
        column->addWidget(remove_);
    }
    auto* end = new QHBoxLayout;
    end->addStretch(1);
    done_ = followMadeText(kindButton(texts.done(), "text", this), &AppLocalizations::done);
    done_->setObjectName(QStringLiteral("character-sheet-done"));
    connect(done_, &QPushButton::clicked, this, [this] { closeRoute(this); });
    end->addWidget(done_);
    column->addLayout(end);

    bloc.listen(this, [this](const ChatCharactersState& state) { refresh(state); });
    // The first fill is done by hand and comes last, since refresh uses the icon, texts and
    // switches made above.
    refresh(bloc.state());
}

CharacterVisibilitySheet::~CharacterVisibilitySheet() {
    // The last chance to save. The text field still exists here, as child widgets are deleted
    // later, in the base class destructor; if the text was saved earlier, the call does nothing.
    saveAiPrompt();
}

bool CharacterVisibilitySheet::showsAiRow() const {
    return aiBlock_ != nullptr;
}

// Gives the bloc's present entry for this character, or the one the sheet was opened with when the
// bloc is gone or no longer lists it.
ChatCharacter CharacterVisibilitySheet::current() const {
    if (bloc_) {
        for (const ChatCharacter& c : bloc_->state().characters) {
            if (c.characterId == opened_.characterId) {
                return c;
            }
        }
    }
    return opened_;
}

// Brings the sheet in line with one state of the bloc. It can run many times and leaves the
// prompt's text alone, so a state that arrives during typing does not overwrite it.
void CharacterVisibilitySheet::refresh(const ChatCharactersState& state) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    ChatCharacter shown = opened_;
    for (const ChatCharacter& c : state.characters) {
        if (c.characterId == opened_.characterId) {
            shown = c;
            break;
        }
    }
    // takeAt only removes the item from the layout, so the icon and its item are both deleted
    // here. On the first run there is nothing to take.
    if (QLayoutItem* old = visibilityIcon_->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    visibilityIcon_->layout()->addWidget(
        new GlyphIcon(shown.isPublic ? Glyph::publicOutline : Glyph::lock, 24,
                      shown.isPublic ? tokens.colors.primary : tokens.colors.inkMuted, visibilityIcon_));
    visibilityText_->setText(shown.isPublic ? texts.publicCharacterDescription()
                                            : texts.privateCharacterDescription());
    spinner_->setVisible(state.isTogglingVisibility);
    public_->setVisible(!state.isTogglingVisibility);
    {
        QSignalBlocker quiet(public_);
        public_->setChecked(shown.isPublic);
    }
    if (ai_) {
        QSignalBlocker quiet(ai_);
        ai_->setChecked(shown.isAi);
        aiText_->setText(shown.isAi ? texts.aiControlledDescription() : texts.enableAiDescription());
        // Hiding keeps the typed text, and it is still compared and saved when the sheet closes.
        promptBox_->setVisible(shown.isAi);
    }
}

// The click has already flipped the switch, so it is first set back to the bloc's value and the
// wish is sent as an event. For a private character: the click turns it on, this turns it off, and
// it goes on again when a state with isPublic arrives. A change that fails thus leaves the switch
// showing the true value.
void CharacterVisibilitySheet::toggle(bool value) {
    {
        QSignalBlocker quiet(public_);
        public_->setChecked(current().isPublic);
    }
    if (bloc_) {
        bloc_->add(ChatCharacterPublicToggled{chatId_, opened_.characterId, value});
    }
}

QCoro::Task<> CharacterVisibilitySheet::toggleAi(bool value) {
    const QPointer<CharacterVisibilitySheet> self(this);
    if (ai_) {
        // The switch shows the holder's flag until the holder says otherwise.
        QSignalBlocker quiet(ai_);
        ai_->setChecked(current().isAi);
    }
    if (value) {
        // Turning AI on has to pass the gate, when there is one; turning it off goes straight to
        // the event.
        bool allowed = true;
        if (aiGate_) {
            QCoro::Task<bool> asking = aiGate_(this);
            allowed = co_await std::move(asking);
        }
        // The sheet may have been closed during the wait, so self is tested before any member is
        // touched.
        if (!allowed || !self) {
            co_return;
        }
    }
    if (self->bloc_) {
        self->bloc_->add(ChatCharacterAiToggled{chatId_, opened_.characterId, value});
    }
}

void CharacterVisibilitySheet::saveAiPrompt() {
    // There is nothing to send without the AI block or the bloc, and saved_ stops a second send,
    // as both the closing of the sheet and the destructor call this.
    if (saved_ || !prompt_ || !bloc_) {
        return;
    }
    saved_ = true;
    const QString text = prompt_->toPlainText().trimmed();
    // Compared with the text at opening, both trimmed, so spaces or line ends added around the
    // same words send nothing.
    const QString stored = opened_.aiPrompt.value_or(QString()).trimmed();
    if (text != stored) {
        // An emptied field clears the instructions.
        bloc_->add(ChatCharacterAiPromptUpdated{chatId_, opened_.characterId, text});
    }
}

QCoro::Task<> showCharacterVisibilitySheet(QWidget* context, ChatCharactersBloc& bloc, QString chatId,
                                           ChatCharacter character, CharacterSheetFlags flags,
                                           std::function<void()> onRemove,
                                           std::function<QCoro::Task<bool>(QWidget*)> aiGate) {
    QPointer<QWidget> parent(context);
    // The reference is turned into a guarded pointer before the first wait, since the bloc may go
    // while the sheet is open.
    QPointer<ChatCharactersBloc> held(&bloc);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    // A box shared by the builder, which puts the sheet in, and this coroutine, which reads it
    // after closing. The inner pointer turns null if the sheet is destroyed first, and then its
    // destructor has done the saving.
    auto made = std::make_shared<QPointer<CharacterVisibilitySheet>>();
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [chatId, character, flags, onRemove, held, aiGate, parent, made]() -> QWidget* {
            // The bloc may be gone by the time the sheet is built; an empty widget is given then,
            // because the sheet's constructor needs a live bloc.
            if (!held) {
                return new QWidget(parent);
            }
            auto* sheet =
                new CharacterVisibilitySheet(chatId, character, flags, onRemove, *held, aiGate, parent);
            *made = sheet;
            return sheet;
        },
        options, QStringLiteral("character-visibility"));
    co_await shown;
    // Saved as soon as the sheet is gone from the stack, whichever way it went.
    if (*made) {
        (*made)->saveAiPrompt();
    }
}

}  // namespace zt
