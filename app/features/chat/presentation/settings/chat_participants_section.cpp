/*
 * Shows a chat's members as a painted list with a seats tile or note and a search row above it,
 * and lets an entitled viewer edit roles, kick or block from a row's menu. Members come from the
 * participants cubit, while blocked ids and last-message times are fetched by detached coroutines;
 * these answers, the roles, the query and the sort are stored or read live, and rebuild() derives
 * the visible state from them. rebuild() also fills the lookups behind lineOf(), tagsOf() and
 * menuEntries(), so the menu offers what the last rebuild worked out. Coroutines and callbacks
 * that may outlive the widget hold it through a QPointer and test it before use.
 */
#include "features/chat/presentation/settings/chat_participants_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/services/chat_service_types.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/menu_glyph.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/activity/chat_activity.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_seats.h"
#include "features/chat/presentation/settings/participant_rows.h"
#include "features/chat/presentation/widgets/participants_search_row.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/member_roles_sheet.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/people_pictures.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

// Rethrows the stored exception because that is the only way to see its type. A refusal with
// status 403 gets the text about changed roles; another status such as 500, a foreign exception or
// a null pointer falls through to the general text.
QString participantActionErrorText(const AppLocalizations& texts, const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const ParticipantActionException& refused) {
        if (refused.status() == 403) {
            return texts.roleErrorChanged();
        }
    } catch (...) {
    }
    return texts.somethingWentWrong();
}

// Order matters here: the widgets come first, then the reads and subscriptions, then placeTop()
// and rebuild(). A QCoro task runs at once up to its first suspension, so a read whose answer is
// ready could call rebuild() from inside this constructor, and rebuild() needs the spinner,
// labels, list and model to exist.
ChatParticipantsSection::ChatParticipantsSection(
    Chat chat, ChatParticipantsCubit& participants, std::optional<QString> viewer,
    std::function<void(const Chat&)> onChatUpdated, QList<ChatCharacter> characters,
    std::function<std::optional<QString>(const QString&)> characterName, CharacterInfoBloc* characterChanges,
    ParticipantsSectionServices services, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      participants_(participants),
      viewer_(std::move(viewer)),
      onChatUpdated_(std::move(onChatUpdated)),
      characters_(std::move(characters)),
      characterName_(std::move(characterName)),
      characterChanges_(characterChanges),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("chat-participants-section"));
    // Must be settled before the list is made, which takes the clock by reference; now() also
    // dereferences it without a test.
    if (!services_.clock) {
        services_.clock = &async::defaultClock();
    }
    const ZtTokens tokens = zt(parent ? parent : this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 8);
    column_->setSpacing(4);
    top_ = new QWidget(this);
    auto* topColumn = new QVBoxLayout(top_);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(4);
    // The search row keeps the inset of the rows and the seats tile.
    searchInset_ = new QHBoxLayout;
    searchInset_->setContentsMargins(16, 4, 16, 4);
    topColumn->addLayout(searchInset_);
    column_->addWidget(top_);

    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    spinner_ = new ProgressSpinner(24, 2.5, std::nullopt, this);
    spinner_->setObjectName(QStringLiteral("participants-loading"));
    column_->addWidget(spinner_, 0, Qt::AlignHCenter);
    failed_ = followMadeText(
        plainLabel(texts.failedToLoadParticipants(), 14, QFont::Normal, tokens.colors.danger, this),
        &AppLocalizations::failedToLoadParticipants);
    failed_->setObjectName(QStringLiteral("participants-failed"));
    failed_->setAlignment(Qt::AlignCenter);
    column_->addWidget(failed_);

    pictures_ = new PeoplePictures(this);
    list_ = new PaintedList(*services_.clock, this);
    list_->setObjectName(QStringLiteral("participants-list"));
    list_->setFrameShape(QFrame::NoFrame);
    // The card the section lies in shows through (the list's own fill covered the card's rim).
    list_->viewport()->setAutoFillBackground(false);
    model_ = new PaintedListModel(list_);
    dressed_ = new DressedRows(DressedLooks::fromLocator(), this);
    // A changed look, like an arriving picture further down, only repaints the viewport: the row
    // data stays the same, so no rebuild is needed.
    connect(dressed_, &DressedRows::lookChanged, list_, [this] { list_->viewport()->update(); });
    list_->setDelegate(kParticipantRowKind, std::make_shared<ParticipantRowKind>(pictures_, dressed_, list_));
    list_->setDelegate(kParticipantNoteKind, std::make_shared<ParticipantNoteKind>());
    list_->setModel(model_);
    column_->addWidget(list_);
    connect(pictures_, &PeoplePictures::arrived, list_, [this] { list_->viewport()->update(); });
    // Rows carry their user id in the key. The notes' keys, such as "participants-no-match", do
    // not pass the prefix test, because they have an "s" where "participant-" has its hyphen;
    // clicks on them end here.
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF local) {
        const QString key = list_->keyAt(index);
        if (!key.startsWith(QStringLiteral("participant-"))) {
            return;
        }
        const QString id = key.mid(QStringLiteral("participant-").size());
        if (part == ParticipantRowKind::kMenuPart) {
            // The click point is relative to the row, so the row's corner is added to get the
            // viewport point that openMenu() expects.
            openMenu(id, list_->rowRect(index).topLeft() + local);
            return;
        }
        // Looked up in the cubit's present state, not in the row, since the person may be gone
        // from it by the time of the click.
        const std::optional<ChatParticipant> person = participant(id);
        if (!person) {
            return;
        }
        const QString name = nameOf(*person);
        // A supplied openProfile takes the place of the built-in profile view, and the two are
        // never both run.
        if (services_.openProfile) {
            services_.openProfile(this, name, person->profilePicture, id);
        } else {
            async::detach(showUserProfile(this, name, person->profilePicture, id),
                          QStringLiteral("ParticipantProfile"));
        }
    });
    // A context request anywhere on a row leads to the same menu as its menu part; openMenu()
    // itself ignores rows without entries.
    connect(list_, &PaintedList::rowMenuRequested, this, [this](qsizetype index, QPointF local) {
        const QString key = list_->keyAt(index);
        if (key.startsWith(QStringLiteral("participant-"))) {
            openMenu(key.mid(QStringLiteral("participant-").size()), list_->rowRect(index).topLeft() + local);
        }
    });
    busy_ = new ProgressSpinner(16, 2, std::nullopt, this);
    busy_->setObjectName(QStringLiteral("participants-busy"));
    column_->addWidget(busy_, 0, Qt::AlignHCenter);

    // Start: the blocked ids, the activity of who is known, then every new state.
    if (services_.friends) {
        async::detach(readBlocked(), QStringLiteral("ParticipantsBlocked"));
        subscriptions_.append(connect(services_.friends, &FriendsService::blockChanged, this, [this] {
            async::detach(readBlocked(), QStringLiteral("ParticipantsBlocked"));
        }));
    }
    async::detach(readActivity(participants_.state().participants), QStringLiteral("ParticipantsActivity"));
    subscriptions_.append(
        participants_.listen(this, [this](const ChatParticipantsState& state) { onState(state); }));
    // Character names only influence which rows a search keeps, so a change in them is ignored
    // while nothing is searched.
    if (characterChanges_) {
        subscriptions_.append(characterChanges_->listen(this, [this](const CharacterInfoState&) {
            if (searching()) {
                rebuild();
            }
        }));
    }
    // Roles decide tags, sort order, offered sorts and menu entries, hence a full rebuild on each
    // change. Without a slot above the parent there is nothing to follow.
    if (ChatRolesSlot* slot = ChatRolesScope::slotOf(parent)) {
        subscriptions_.append(connect(slot, &ChatRolesSlot::changed, this, [this] { rebuild(); }));
    }
    placeTop();
    rebuild();
}

// Cuts the subscriptions while the members are still alive. Qt would drop them only in the base
// destructor, after this class's fields are destroyed, and a signal arriving in between would run
// a handler on dead members.
ChatParticipantsSection::~ChatParticipantsSection() {
    for (const QMetaObject::Connection& c : std::as_const(subscriptions_)) {
        QObject::disconnect(c);
    }
}

// The comparison has to come before chat_ is overwritten, and placeTop() after it, because
// manages() reads chat_. Only a new owner or channel information appearing or vanishing replaces
// the top; for other changes, such as an edited title, the existing seats tile is kept and just
// told the new chat and member count.
void ChatParticipantsSection::setChat(const Chat& chat) {
    const bool top =
        chat.createdBy != chat_.createdBy || chat.channel.has_value() != chat_.channel.has_value();
    chat_ = chat;
    if (top) {
        placeTop();
    } else if (auto* tile = qobject_cast<ChatSeatsTile*>(seats_)) {
        tile->setChat(chat_, static_cast<int>(participants_.state().participants.size()));
    }
    rebuild();
}

// The characters serve only the search, so outside a search they are stored for later without
// touching the rows.
void ChatParticipantsSection::setCharacters(const QList<ChatCharacter>& characters) {
    if (characters == characters_) {
        return;
    }
    characters_ = characters;
    if (searching()) {
        rebuild();
    }
}

// An unknown or empty viewer id is never the owner, not even of a chat whose createdBy is empty
// too.
bool ChatParticipantsSection::manages() const {
    return viewer_ && !viewer_->isEmpty() && *viewer_ == chat_.createdBy;
}

// Tells who is offered the least-active order: the owner in any case and, while the roles switch
// is on, whoever holds the right to kick.
bool ChatParticipantsSection::sortsByActivity() const {
    if (manages()) {
        return true;
    }
    if (!RolesSwitch::on().value()) {
        return false;
    }
    return chatMay(chat_, viewer_.value_or(QString()), RolePermission::kick, ChatRolesScope::read(this));
}

// Judged by what participantQuery() makes of the text, so query_ can keep the text just as it was
// typed.
bool ChatParticipantsSection::searching() const {
    return !participantQuery(query_).isEmpty();
}

// Sorts appear only when their data is there. With activity known, no join times and a viewer who
// may not kick, the result is role, name, recentlyActive. The order counts as well, since
// rebuild() compares this list with the one the search row was made with.
QList<ParticipantSort> ChatParticipantsSection::offeredSorts() const {
    QList<ParticipantSort> sorts{ParticipantSort::role, ParticipantSort::name};
    if (activity_) {
        sorts.append(ParticipantSort::recentlyActive);
    }
    if (participantsHaveJoinTimes(participants_.state().participants)) {
        sorts.append(ParticipantSort::newest);
    }
    if (activity_ && sortsByActivity()) {
        sorts.append(ParticipantSort::leastActive);
    }
    return sorts;
}

// The choice made here wins over the one remembered for the chat. A choice that is not on offer is
// only passed over, not forgotten: with leastActive remembered, the list starts by role while
// activity is unknown and switches once the answer arrives and the viewer is entitled to it.
ParticipantSort ChatParticipantsSection::sortInUse() const {
    const ParticipantSort chosen = sort_.value_or(ParticipantSortMemory::of(chat_.id));
    return offeredSorts().contains(chosen) ? chosen : ParticipantSort::role;
}

void ChatParticipantsSection::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

void ChatParticipantsSection::chooseSort(ParticipantSort sort) {
    sort_ = ParticipantSortMemory::set(chat_.id, sort);
    rebuild();
}

QStringList ChatParticipantsSection::shownIds() const {
    return shown_;
}

QString ChatParticipantsSection::lineOf(const QString& userId) const {
    return lines_.value(userId);
}

QStringList ChatParticipantsSection::tagsOf(const QString& userId) const {
    return tags_.value(userId);
}

// As of the last rebuild(). The owner, people the viewer has no right over and unknown ids all
// give an empty list, which openMenu() takes as "no menu".
QStringList ChatParticipantsSection::menuEntries(const QString& userId) const {
    return menus_.value(userId);
}

QStringList ChatParticipantsSection::notes() const {
    return notes_;
}

QDateTime ChatParticipantsSection::now() const {
    return services_.now ? services_.now() : services_.clock->now();
}

QString ChatParticipantsSection::nameOf(const ChatParticipant& participant) const {
    return sanitizeUsername(participant.username, AppLocalizations::of(this).unknownUser());
}

std::optional<ChatParticipant> ChatParticipantsSection::participant(const QString& userId) const {
    for (const ChatParticipant& p : participants_.state().participants) {
        if (p.userId == userId) {
            return p;
        }
    }
    return std::nullopt;
}

// Can run again when the chat changes: it drops the old tile or note before deciding anew, but
// leaves the search row in place so that its text and focus are not disturbed.
void ChatParticipantsSection::placeTop() {
    // The seats tile for the owner of a chat without channel information; the note for a channel's.
    if (seats_) {
        retireWidget(seats_);
        seats_ = nullptr;
    }
    if (seatsNote_) {
        retireWidget(seatsNote_);
        seatsNote_ = nullptr;
    }
    auto* column = static_cast<QVBoxLayout*>(top_->layout());
    // Three outcomes for the owner: no channel information gives the tile, a chat shown as a
    // channel gives the note, and channel information on a chat not shown as a channel gives
    // neither. Index 0 keeps either one above the search row.
    if (manages() && !chat_.channel) {
        auto* tile = new ChatSeatsTile(
            chat_, static_cast<int>(participants_.state().participants.size()),
            [self = QPointer<ChatParticipantsSection>(this)](const Chat& changed) {
                // The changed chat is only passed outwards; chat_ here stays as it was until
                // setChat() is called.
                if (self && self->onChatUpdated_) {
                    self->onChatUpdated_(changed);
                }
            },
            ChatSeatsServices{services_.repository, services_.credits, services_.clock, {}}, top_);
        seats_ = tile;
        column->insertWidget(0, tile);
    } else if (manages() && shownAsChannel(chat_)) {
        seatsNote_ = new ChannelSeatsNote(QStringLiteral("channel-seats-note"), top_);
        column->insertWidget(0, seatsNote_);
    }
    if (!search_) {
        placeSearch();
    }
}

// Makes the row anew because its sort menu is fixed at construction by the offered sorts. Handing
// over query_ lets the typed text survive the exchange.
void ChatParticipantsSection::placeSearch() {
    if (search_) {
        retireWidget(search_);
        search_ = nullptr;
    }
    const QPointer<ChatParticipantsSection> self(this);
    search_ = new ParticipantsSearchRow(
        query_,
        [self](const QString& text) {
            if (self) {
                self->setQuery(text);
            }
        },
        sortInUse(), offeredSorts(),
        [self](ParticipantSort sort) {
            if (self) {
                self->chooseSort(sort);
            }
        },
        top_);
    search_->setObjectName(QStringLiteral("participants-search-row"));
    // Remembers what the menu was built with. If this were not updated, rebuild() would see a
    // difference each time and replace the row on every keystroke.
    shownSorts_ = offeredSorts();
    searchInset_->addWidget(search_);
}

void ChatParticipantsSection::onState(const ChatParticipantsState& state) {
    async::detach(readActivity(state.participants), QStringLiteral("ParticipantsActivity"));
    if (auto* tile = qobject_cast<ChatSeatsTile*>(seats_)) {
        tile->setChat(chat_, static_cast<int>(state.participants.size()));
    }
    rebuild();
}

// Runs at the start and again on each blockChanged. After the wait the section may be gone, so the
// answer is stored only through the tested pointer.
QCoro::Task<> ChatParticipantsSection::readBlocked() {
    const QPointer<ChatParticipantsSection> self(this);
    QPointer<FriendsService> friends(services_.friends);
    if (!friends) {
        co_return;
    }
    try {
        QCoro::Task<QSet<QString>> reading = friends->getBlockedUserIds();
        const QSet<QString> ids = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        self->blocked_ = ids;
        self->rebuild();
    } catch (...) {
        // The old set stays.
    }
}

// Skips the request when the last one already covered everyone present. After asking for {a, b,
// c}, a list of {a, c} asks nothing, while {a, c, d} asks again because of d. As long as no answer
// has ever arrived, an update with members asks regardless.
QCoro::Task<> ChatParticipantsSection::readActivity(QList<ChatParticipant> participants) {
    if (!services_.activity) {
        co_return;
    }
    QSet<QString> ids;
    for (const ChatParticipant& p : participants) {
        ids.insert(p.userId);
    }
    if (ids.isEmpty()) {
        co_return;
    }
    if (activity_ && activityIds_.contains(ids)) {
        co_return;
    }
    // Recorded before the wait, so that an update arriving meanwhile is compared with the request
    // under way.
    activityIds_ = ids;
    ++activityRequests_;
    const QPointer<ChatParticipantsSection> self(this);
    ChatActivityService* service = services_.activity;
    const QString chatId = chat_.id;
    try {
        QCoro::Task<QHash<QString, qint64>> reading = service->memberActivity(chatId);
        QHash<QString, qint64> answer = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        self->activity_ = std::move(answer);
        self->rebuild();
    } catch (...) {
        if (self) {
            // The next participants update asks again.
            self->activityIds_.clear();
        }
    }
}

// Joins the label and the last-message text with a dot. An empty label leaves just the activity,
// unknown activity leaves just the label, and with neither the line is empty.
QString ChatParticipantsSection::activityLine(const ChatParticipant& participant,
                                              const QString& label) const {
    QStringList parts;
    if (!label.isEmpty()) {
        parts.append(label);
    }
    if (activity_) {
        const auto it = activity_->constFind(participant.userId);
        // Someone missing from the answer becomes nullopt instead of a zero time, which keeps "no
        // known message" apart from a real timestamp.
        const std::optional<qint64> last = it == activity_->constEnd() ? std::nullopt : std::optional(*it);
        parts.append(lastMessageLabel(AppLocalizations::of(this), participant.joinedAt, last, now()));
    }
    return parts.join(QStringLiteral(" · "));
}

// Starts from nothing each time: the lookups are cleared first, so after an early return for
// loading or failure no stale ids, lines or menu entries remain.
void ChatParticipantsSection::rebuild() {
    const ChatParticipantsState& state = participants_.state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const std::optional<ChatRoles> roles = ChatRolesScope::read(this);
    const QString me = viewer_.value_or(QString());
    const QString ownerId = chat_.createdBy;
    shown_.clear();
    notes_.clear();
    menus_.clear();
    lines_.clear();
    tags_.clear();

    // Loading and failure take over the view only when there is nobody to show. With five members
    // known, a reload or a failed one leaves the five rows standing; an empty list that did load
    // goes on to the note below.
    const bool empty = state.participants.isEmpty();
    const bool waiting = empty && (state.status == ChatParticipantsStatus::initial ||
                                   state.status == ChatParticipantsStatus::loading);
    const bool failed = empty && state.status == ChatParticipantsStatus::error;
    spinner_->setVisible(waiting);
    failed_->setVisible(failed);
    top_->setVisible(!waiting && !failed);
    list_->setVisible(!waiting && !failed);
    busy_->setVisible(state.operationInProgress);
    // Replacing the row is the costly path, taken only when the offered sorts differ; otherwise
    // the existing one is just told the sort in use.
    if (search_ && offeredSorts() != shownSorts_) {
        // The chip's menu follows what is offered (activity known, join times, rights).
        placeSearch();
    } else if (search_) {
        search_->setSort(sortInUse());
    }
    if (waiting || failed) {
        model_->reset({});
        return;
    }

    const bool isSearching = searching();
    QList<ChatParticipant> order =
        participantsSorted(state.participants, sortInUse(), ownerId, roles, activity_, !isSearching);
    // Narrows the sorted list, so matches keep their order. Each person is tested with their
    // characters' names, their own shown name and their role names.
    if (isSearching) {
        const QHash<QString, QStringList> names = characterNamesByOwner(characters_, characterName_);
        QList<ChatParticipant> kept;
        for (const ChatParticipant& p : order) {
            QStringList roleNames;
            if (roles) {
                for (const ChatRole& role : roles->rolesOf(p.userId)) {
                    roleNames.append(role.name);
                }
            }
            // Being the owner is not among the roles, so the word is added by hand; this also
            // holds when the chat has no roles at all.
            if (p.userId == ownerId) {
                roleNames.append(texts.owner());
            }
            if (participantMatches(query_, names.value(p.userId), nameOf(p), roleNames)) {
                kept.append(p);
            }
        }
        order = kept;
    }

    QList<PaintedRow> rows;
    const QColor ownerFill = zt(this).colors.primary;
    for (const ChatParticipant& p : order) {
        auto row = std::make_shared<ParticipantRow>();
        row->userId = p.userId;
        row->name = nameOf(p);
        row->picture = p.profilePicture;
        row->you = !me.isEmpty() && p.userId == me;
        row->youLabel = texts.tourSampleYou();
        row->blocked = blocked_.contains(p.userId);
        const bool isOwner = p.userId == ownerId;
        // Being blocked overrides the rest of the row's text: no label, tags or activity. The menu
        // entries below are still worked out.
        if (row->blocked) {
            row->line = texts.blocked();
            row->lineIsError = true;
        } else {
            const QString label = isOwner                                ? texts.owner()
                                  : p.role == QLatin1String("spectator") ? QString()
                                                                         : texts.participant();
            // Chooses between a worded line and tags. Without roles, the owner reads "Owner · last
            // message"; with roles, "Owner" becomes a tag and the line holds the activity alone. A
            // member with no role keeps the worded line even when roles exist, and a spectator's
            // label is empty.
            if (!roles || (!isOwner && !roles->topRoleOf(p.userId))) {
                row->line = activityLine(p, label);
            } else {
                if (isOwner) {
                    row->tags.append({texts.owner(), ownerFill, QColor()});
                }
                for (const ChatRole& role : roles->rolesOf(p.userId)) {
                    row->tags.append({role.name, roleFill(this, role.color), QColor()});
                }
                row->line = activityLine(p, QString());
            }
            row->hasActivity = activity_.has_value();
        }
        QStringList entries;
        // Rights are asked for per target, so one viewer can have a menu on some rows and not on
        // others; the owner's row never has one. The "block" entry hangs on the ban right. These
        // words are the keys that openMenu() and chooseMenu() compare.
        if (!isOwner) {
            if (mayAssignRoles(chat_, me, p.userId, roles)) {
                entries.append(QStringLiteral("roles"));
            }
            if (chatMayOn(chat_, me, RolePermission::kick, p.userId, roles)) {
                entries.append(QStringLiteral("kick"));
            }
            if (chatMayOn(chat_, me, RolePermission::ban, p.userId, roles)) {
                entries.append(QStringLiteral("block"));
            }
        }
        row->menu = !entries.isEmpty();
        menus_.insert(p.userId, entries);
        lines_.insert(p.userId, row->line);
        QStringList tagNames;
        for (const ParticipantTag& tag : row->tags) {
            tagNames.append(tag.name);
        }
        tags_.insert(p.userId, tagNames);
        shown_.append(p.userId);
        rows.append({QStringLiteral("participant-") + p.userId, kParticipantRowKind, row});
    }
    if (isSearching && order.isEmpty()) {
        notes_.append(texts.participantsNoMatch(query_.trimmed()));
    }
    // all_of is true for an empty list too, so a loaded chat with nobody in it gets the same note
    // as one holding only the viewer. With an unknown viewer a listed person never counts as "me",
    // and the note stays away.
    const bool onlyMe = std::all_of(order.cbegin(), order.cend(), [&](const ChatParticipant& p) {
        return !me.isEmpty() && p.userId == me;
    });
    if (!isSearching && onlyMe) {
        notes_.append(texts.noOtherParticipants());
    }
    for (const QString& note : std::as_const(notes_)) {
        auto row = std::make_shared<ParticipantNoteRow>();
        row->text = note;
        rows.append({note == texts.noOtherParticipants() ? QStringLiteral("participants-no-others")
                                                         : QStringLiteral("participants-no-match"),
                     kParticipantNoteKind, row});
    }
    // The model has to be filled before fitList(), which adds up its rows.
    model_->reset(rows);
    fitList();
}

// Works in two passes: an estimated height gives the list room to lay out its rows, then the
// measured content corrects it. Rounding up matters in the second: content of 223.2 needs 224, as
// 223 would cut the last row. A measured height of zero leaves the estimate in force.
void ChatParticipantsSection::fitList() {
    // As tall as the rows (measured where laid out, else estimated), up to the most it shows.
    double height = 0;
    for (qsizetype i = 0; i < model_->size(); ++i) {
        const PaintedRow& row = model_->at(i);
        // Before the first layout the width can be 0, so at least 1 is passed to the estimate.
        height += list_->delegateFor(row.kind)->estimatedHeight(row, std::max(1, width()));
    }
    list_->setFixedHeight(static_cast<int>(std::min<double>(height, kMaxListHeight)));
    list_->layoutNow();
    const int fitted = static_cast<int>(std::ceil(std::min<double>(list_->contentHeight(), kMaxListHeight)));
    if (fitted > 0 && fitted != list_->height()) {
        list_->setFixedHeight(fitted);
    }
}

// Reacts to width alone. fitList() changes the list's height and with it possibly this widget's,
// so answering height changes as well would feed back into itself.
void ChatParticipantsSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        fitList();
    }
}

// The point is in viewport coordinates. popup() returns at once, so each action carries its own
// copy of the id and entry, and the menu deletes itself when it closes.
void ChatParticipantsSection::openMenu(const QString& userId, QPointF at) {
    const QStringList entries = menuEntries(userId);
    if (entries.isEmpty()) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("participant-menu-") + userId);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& entry : entries) {
        QAction* action = nullptr;
        if (entry == QLatin1String("roles")) {
            action = menu->addAction(menuGlyphIcon(Glyph::shield), texts.rolesTitle());
            action->setObjectName(QStringLiteral("participant-roles-") + userId);
        } else if (entry == QLatin1String("kick")) {
            action = menu->addAction(glyphIcon(Glyph::personRemove, tokens.colors.warning), texts.kick());
        } else {
            action = menu->addAction(glyphIcon(Glyph::block, tokens.colors.danger), texts.block());
        }
        const QPointer<ChatParticipantsSection> self(this);
        connect(action, &QAction::triggered, this, [self, userId, entry] {
            if (self) {
                self->chooseMenu(userId, entry);
            }
        });
    }
    menu->popup(list_->viewport()->mapToGlobal(at.toPoint()));
}

// Checks again because the list may have been rebuilt while the menu stood open. If the viewer
// lost the right to kick in the meantime, "kick" is no longer among the entries and the choice
// does nothing.
void ChatParticipantsSection::chooseMenu(const QString& userId, const QString& value) {
    const std::optional<ChatParticipant> person = participant(userId);
    if (!person || !menuEntries(userId).contains(value)) {
        return;
    }
    const QString name = nameOf(*person);
    if (value == QLatin1String("roles")) {
        async::detach(showMemberRolesSheet(this, chat_, viewer_, name, userId),
                      QStringLiteral("MemberRoles"));
    } else if (value == QLatin1String("kick")) {
        async::detach(confirmKick(*person, name), QStringLiteral("ParticipantKick"));
    } else if (value == QLatin1String("block")) {
        async::detach(confirmBlock(*person, name), QStringLiteral("ParticipantBlock"));
    }
}

// Takes its arguments by value, since the coroutine outlives the call that started it. The person
// is therefore still known after the dialog even if the list has changed.
QCoro::Task<> ChatParticipantsSection::confirmKick(ChatParticipant participant, QString name) {
    const QPointer<ChatParticipantsSection> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const bool yes = co_await askToConfirm(this, texts.kickParticipant(), texts.kickConfirmation(name),
                                           texts.kick(), QStringLiteral("participant-kick-confirm"),
                                           tokens.colors.warning, tokens.onWarning());
    // The section can vanish while the dialog is open; participants_ is reached through it, so
    // this test has to come before the request.
    if (!yes || !self) {
        co_return;
    }
    QCoro::Task<std::optional<std::exception_ptr>> kicking =
        participants_.kickParticipant(participant.userId);
    // A refusal comes back as a value, not as a throw: an empty optional means success.
    const std::optional<std::exception_ptr> failure = co_await std::move(kicking);
    if (!self) {
        co_return;
    }
    if (failure) {
        self->sayFailed(*failure);
    } else {
        showTopSnackBar(self, AppLocalizations::of(self).participantKicked(name));
    }
}

// Same course as confirmKick(). The block goes through the participants cubit, whereas the blocked
// mark on rows comes from the friends service and is read again when that reports a change.
QCoro::Task<> ChatParticipantsSection::confirmBlock(ChatParticipant participant, QString name) {
    const QPointer<ChatParticipantsSection> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const bool yes = co_await askToConfirm(this, texts.blockParticipant(), texts.blockConfirmation(name),
                                           texts.block(), QStringLiteral("participant-block-confirm"),
                                           tokens.colors.danger, tokens.colors.onDanger);
    if (!yes || !self) {
        co_return;
    }
    QCoro::Task<std::optional<std::exception_ptr>> blocking =
        participants_.blockParticipant(participant.userId);
    const std::optional<std::exception_ptr> failure = co_await std::move(blocking);
    if (!self) {
        co_return;
    }
    if (failure) {
        self->sayFailed(*failure);
    } else {
        showTopSnackBar(self, AppLocalizations::of(self).participantBlocked(name));
    }
}

// Needs a non-null exception, as rethrow_exception() demands. Beyond the message, a 403 suggests
// that the rights shown here are out of date, so the members are loaded again and the new state
// arrives through onState(). Other failures end with the message.
void ChatParticipantsSection::sayFailed(const std::exception_ptr& failure) {
    showTopErrorSnackBar(this, participantActionErrorText(AppLocalizations::of(this), failure));
    try {
        std::rethrow_exception(failure);
    } catch (const ParticipantActionException& refused) {
        if (refused.status() == 403) {
            async::detach(participants_.loadParticipants(), QStringLiteral("ParticipantsReload"));
        }
    } catch (...) {
    }
}

}  // namespace zt
