/*
 * Shows a bottom sheet of linkable characters and hands back the one that was clicked. The sheet
 * keeps the full lists it was given and filters them on demand; typing stores the query and builds
 * all rows anew from the filtered lists. A click on a row passes the choice to the callback and
 * then closes the route, which wakes the waiting coroutine. The callback writes into an optional
 * shared with that coroutine, so a sheet closed without a click yields nothing.
 */
#include "features/character/presentation/profile/link_character_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A row that answers a click.
class PickRow : public QWidget {
public:
    PickRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
    }

protected:
    // Only a left button let go inside the row counts. The callback comes last because it closes
    // the sheet the row belongs to; nothing of the row may be used after it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
            onClick_();
        }
    }

private:
    std::function<void()> onClick_;
};

QLabel* header(const QString& text, const ZtTokens& tokens, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setLabelFace(label, 13, QFont::DemiBold, tokens.colors.primary);
    label->setContentsMargins(0, 10, 0, 4);
    return label;
}

}  // namespace

// The lists are fixed from here on; later only the query changes. `rosters` without a value means
// the friends are still loading, unless `failed` is set.
CharacterPickerSheet::CharacterPickerSheet(QList<Character> own, std::optional<QList<FriendRoster>> rosters,
                                           bool failed, MediaService* media,
                                           std::function<void(LinkChoice)> chosen, QWidget* context,
                                           QWidget* parent)
    : QWidget(parent),
      context_(context),
      sorted_(std::move(own)),
      rosters_(std::move(rosters)),
      failed_(failed),
      media_(media),
      chosen_(std::move(chosen)) {
    setObjectName(u"link-picker"_s);
    const AppLocalizations& l10n = AppLocalizations::of(context ? context : this);
    // The stable sort keeps characters with equal keys in the order in which they were handed in.
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Character& a, const Character& b) {
        return sortKey(a.name) < sortKey(b.name);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 12);
    auto* title = new QLabel(this);
    followText(title, &AppLocalizations::linkCharacter);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    column->addWidget(title);
    // Decided once, from the unfiltered total, so the field doesn't vanish while a query shortens
    // the list. Four own characters and two of friends make 6 and bring it up; five in all do not.
    if (total() >= kSearchFrom) {
        search_ = followMadeText(new SearchField(l10n.searchCharacters(), QMargins(0, 8, 0, 4), this),
                                 &AppLocalizations::searchCharacters);
        followPlaceholder(search_->lineEdit(), &AppLocalizations::searchCharacters);
        search_->setObjectName(u"link-search"_s);
        search_->setOnChanged([this](const QString& q) { setQuery(q); });
        column->addWidget(search_);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because `setWidget` below hands it to the scroll area, which then owns
    // it.
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);
    // The rows' backdrops move on one clock that stands while the list scrolls.
    auto* scope = new CosmeticClockScope(this, 30);
    scope->track(scroll);
    // Must come last: it fills `rows_` and gives the rows `list_` as their parent.
    rebuild();
}

// Outer spaces and case don't count: "  Ada " becomes "ada", and a query of spaces only is the
// same as none.
QString CharacterPickerSheet::query() const {
    return typed_.trimmed().toLower();
}

// Counts before any filtering. While the friends' rosters are absent only the own characters
// count.
int CharacterPickerSheet::total() const {
    int n = int(sorted_.size());
    if (rosters_) {
        for (const FriendRoster& r : *rosters_) {
            n += int(r.characters.size());
        }
    }
    return n;
}

// Filtering keeps the order of `sorted_`, so the result needs no sorting of its own.
QList<Character> CharacterPickerSheet::mine() const {
    const QString q = query();
    if (q.isEmpty()) {
        return sorted_;
    }
    QList<Character> out;
    for (const Character& c : sorted_) {
        if (matchesSearch(c.name, q)) {
            out.append(c);
        }
    }
    return out;
}

// Empty while there are no rosters. Without a query each friend is returned, even one whose roster
// has no characters; with a query a friend whose username doesn't match is dropped once none of
// the characters match.
QList<QPair<FriendRoster, QList<FriendCharacter>>> CharacterPickerSheet::friends() const {
    QList<QPair<FriendRoster, QList<FriendCharacter>>> out;
    if (!rosters_) {
        return out;
    }
    const QString q = query();
    for (const FriendRoster& roster : *rosters_) {
        if (q.isEmpty() || matchesSearch(roster.username, q)) {
            out.append({roster, roster.characters});
            continue;
        }
        QList<FriendCharacter> matching;
        for (const FriendCharacter& c : roster.characters) {
            if (matchesSearch(c.name, q)) {
                matching.append(c);
            }
        }
        if (!matching.isEmpty()) {
            out.append({roster, matching});
        }
    }
    return out;
}

bool CharacterPickerSheet::friendsLoading() const {
    return !rosters_ && !failed_;
}

void CharacterPickerSheet::setQuery(const QString& query) {
    typed_ = query;
    rebuild();
}

// The choice is delivered before the route closes, because `showCharacterPicker` reads the result
// as soon as the close wakes it.
void CharacterPickerSheet::choose(const LinkChoice& choice) {
    if (chosen_) {
        chosen_(choice);
    }
    closeRoute(this, true);
}

// Before the sheet has a parent, as during its constructor, the texts come from the context
// widget. Once it has one, or if the context has been destroyed and the QPointer is null, the
// sheet itself is asked.
const AppLocalizations& CharacterPickerSheet::texts() const {
    return AppLocalizations::of(parentWidget() || !context_ ? static_cast<const QWidget*>(this)
                                                            : context_.data());
}

// Throws all rows away and makes them anew. It is called from the constructor and from the search
// field, which lies outside `list_`, so no row is deleted while it handles its own click.
void CharacterPickerSheet::rebuild() {
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = zt(this);
    // `takeAt` gives up ownership of the item, and deleting an item does not delete its widget, so
    // both are deleted. For the stretch at the end `widget()` is null, which `delete` accepts.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto muted = [&](const QString& text, const QString& name) {
        auto* label = new ClampedText(text, 2, 14, QFont::Normal, tokens.colors.inkMuted, list_);
        label->setObjectName(name);
        rows_->addWidget(label);
    };
    auto characterRow = [&](const QString& key, const QString& name, const std::optional<QString>& avatar,
                            const std::optional<QString>& subtitle, int indent, std::function<void()> onClick,
                            const std::optional<QString>& nameplate = std::nullopt) {
        auto* row = new PickRow(std::move(onClick), list_);
        row->setObjectName(key);
        auto* outer = new QHBoxLayout(row);
        outer->setContentsMargins(indent, 2, 2, 2);
        // Starts without a parent, since only the nameplate check below decides whether a backdrop
        // or the row itself takes it in.
        auto* inner = new QWidget;
        auto* line = new QHBoxLayout(inner);
        line->setContentsMargins(6, 2, 6, 2);
        auto* face = new MediaAvatar(media_, inner);
        face->setAvatar({.name = name, .avatarImageId = avatar, .size = AvatarSize::small});
        line->addWidget(face);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new ClampedText(name, 1, 15, QFont::Normal, tokens.colors.ink, inner));
        if (subtitle) {
            texts->addWidget(new ClampedText(*subtitle, 1, 12, QFont::Normal, tokens.colors.inkMuted, inner));
        }
        line->addLayout(texts, 1);
        // Friends' rows pass no nameplate and take the plain branch.
        if (const std::optional<QString> plate = Backdrop::drawable(nameplate)) {
            // The character's nameplate behind its row.
            outer->addWidget(new Backdrop(plate, inner, QMarginsF(), 12, true, row));
        } else {
            inner->setParent(row);
            outer->addWidget(inner);
        }
        rows_->addWidget(row);
    };

    rows_->addWidget(
        followMadeText(header(l10n.linkPickerYours(), tokens, list_), &AppLocalizations::linkPickerYours));
    const QList<Character> shownMine = mine();
    mineNote_.clear();
    // Asks the unfiltered list first, so that an owner without characters is told so, whatever has
    // been typed, and "nothing found" is kept for a query that matched none.
    if (sorted_.isEmpty()) {
        mineNote_ = l10n.noLinkableCharacters();
    } else if (shownMine.isEmpty()) {
        mineNote_ = l10n.noCharactersFound();
    }
    if (!mineNote_.isEmpty()) {
        muted(mineNote_, u"link-mine-note"_s);
    }
    for (const Character& c : shownMine) {
        characterRow(
            u"link-mine-"_s + c.id, c.name, c.avatarImageId, std::nullopt, 0,
            [this, c] {
                // One of the two members is set and the other empty: here the own character, in
                // the friends' rows below the friend's. The lambda keeps its own copy of `c`, as
                // `shownMine` is gone by the time of a click.
                choose(LinkChoice{c, std::nullopt});
            },
            c.nameplate);
    }

    rows_->addWidget(followMadeText(header(l10n.linkPickerFriends(), tokens, list_),
                                    &AppLocalizations::linkPickerFriends));
    friendsNote_.clear();
    const auto shownFriends = friends();
    // The order of these branches matters. Past the loading and the failure checks `rosters_` is
    // certain to hold a value, which the later branches dereference without asking.
    if (friendsLoading()) {
        auto* spinner = new ProgressSpinner(20, 2, std::nullopt, list_);
        spinner->setObjectName(u"link-friends-loading"_s);
        rows_->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (failed_) {
        friendsNote_ = l10n.linkPickerFriendsFailed();
        muted(friendsNote_, u"link-friends-failed"_s);
    } else if (rosters_->isEmpty()) {
        friendsNote_ = l10n.linkPickerNoFriends();
        muted(friendsNote_, u"link-no-friends"_s);
    } else if (shownFriends.isEmpty() && !query().isEmpty()) {
        friendsNote_ = l10n.noCharactersFound();
        muted(friendsNote_, u"link-friends-note"_s);
    } else {
        for (const auto& [roster, characters] : shownFriends) {
            auto* head = new QWidget(list_);
            auto* line = new QHBoxLayout(head);
            line->setContentsMargins(0, 6, 0, 2);
            auto* face = new UserProfileAvatar(AvatarSize::small, head);
            face->setUser(roster.username, roster.picture);
            line->addWidget(face);
            line->addWidget(new ClampedText(roster.username, 1, 14, QFont::DemiBold, tokens.colors.ink, head),
                            1);
            rows_->addWidget(head);
            for (const FriendCharacter& c : characters) {
                characterRow(u"link-friend-"_s + c.characterId, c.name, c.avatarImageId,
                             l10n.characterOwnedBy(roster.username), 24, [this, c] {
                                 choose(LinkChoice{std::nullopt, c});
                             });
            }
        }
    }
    // Takes up the spare height, so that a short list stays at the top.
    rows_->addStretch(1);
}

// Returns the choice, or nothing when the sheet is closed without one. The lists are copied into
// the builder.
QCoro::Task<std::optional<LinkChoice>> showCharacterPicker(QWidget* context, QList<Character> own,
                                                           std::optional<QList<FriendRoster>> rosters,
                                                           bool failed, MediaService* media) {
    // Shared between this coroutine and the sheet's callback, so it lives as long as either of
    // them needs it.
    auto result = std::make_shared<std::optional<LinkChoice>>();
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [=] {
            return new CharacterPickerSheet(
                own, rosters, failed, media, [result](LinkChoice c) { *result = std::move(c); }, context);
        },
        options, u"link_character_picker"_s);
    // Resumes when the sheet is closed. The route's own value is ignored, as the choice is in
    // `result`.
    co_await shown;
    co_return *result;
}

}  // namespace zt
