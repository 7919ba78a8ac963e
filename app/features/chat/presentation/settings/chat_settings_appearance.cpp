// The appearance group of the chat settings page: a main chat's thumbnail and backgrounds, a
// channel's background photos, and the creator's backdrop.

#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/services/chat_service.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_backgrounds_section.h"
#include "features/chat/presentation/settings/chat_appearance_section.h"
#include "features/chat/presentation/settings/chat_backdrop_picker.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/listed_chat_saves.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/world/presentation/listed_edits.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Builds the rows of the appearance group and carries out the background save that one of them
// starts. The body of a section is made in the lambda given to collapsible(), and the current chat
// is then pushed into that body with setChat, so a repeated call brings an existing body up to
// date. Changed chats come back from the bodies through takeChat. Callbacks and the save coroutine
// can outlast the page, so they hold a QPointer to it and test it before they use a member.
QList<QWidget*> ChatSettingsContent::appearanceRows(const QString& me) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool isOwner = !me.isEmpty() && me == currentChat_.createdBy;
    QList<QWidget*> rows;
    if (!currentChat_.channel) {
        // The rights are worked out anew on each call and go both to the constructor and to
        // setChat below; a body made earlier would otherwise keep the rights it started with.
        const AppearanceRights rights{isOwner, may(RolePermission::editInfo),
                                      may(RolePermission::backgrounds)};
        PictureSheetServices pictures;
        pictures.repository = sources_.list.repository;
        pictures.picker = sources_.picker;
        CollapsibleSection* section = collapsible(
            u"cover-backgrounds"_s, Glyph::palette, texts.settingsCoverAndBackgrounds(),
            &channelBackgroundsExpanded_, [&] {
                // The enclosing lambda captures rights and pictures by reference, so it may only
                // run before appearanceRows returns. The actions stored in the body capture
                // nothing but self, by value, which becomes null once the page is destroyed.
                const QPointer<ChatSettingsContent> self(this);
                AppearanceSectionContent::Actions actions;
                actions.onBackgroundSelected = [self](int index) {
                    if (self) {
                        async::detach(self->updateSelectedBackground(index), u"ChatSettingsBackground"_s);
                    }
                };
                actions.onRefresh = [self] {
                    if (self) {
                        async::detach(self->refreshChat(), u"ChatSettingsRefresh"_s);
                    }
                };
                actions.onChatUpdated = [self](const Chat& chat) {
                    if (self) {
                        self->takeChat(chat);
                    }
                };
                return new AppearanceSectionContent(currentChat_, rights, pictures, actions, column_);
            });
        // The cast is not checked at run time: the key "cover-backgrounds" must stay tied to this
        // one body type.
        static_cast<AppearanceSectionContent*>(section->body())->setChat(currentChat_, rights);
        rows.append(section);
    }
    // A null result means the row does not apply, and it must not get into the list.
    if (QWidget* photos = channelBackgroundsRow(me)) {
        rows.append(photos);
    }
    // Channels switched off: a channel's backdrop is not offered either.
    if (isOwner && !(currentChat_.channel && !shownAsChannel(currentChat_))) {
        // For the creator, a main chat passes because its channel flag is false, and a channel
        // passes while shownAsChannel holds. Anyone else stops at isOwner, and so does an empty
        // user id, which makes isOwner false even if createdBy is empty too.
        CollapsibleSection* section =
            collapsible(u"nameplate"_s, Glyph::gradient, texts.nameplate(), &nameplateExpanded_, [&] {
                const QPointer<ChatSettingsContent> self(this);
                // Backdrop services set in the page's sources take the place of the app's own set,
                // which is put together here only when there are none.
                const BackdropServices services =
                    sources_.backdrops
                        ? *sources_.backdrops
                        : BackdropServices::app(sources_.list.repository, sources_.list.chatService);
                return new ChatBackdropPicker(
                    currentChat_, mainNameplate_, services,
                    [self](const Chat& chat) {
                        if (!self) {
                            return;
                        }
                        self->takeChat(chat);
                        // The chat list shows a channel's backdrop only after it fetches again.
                        if (chat.channel && self->sources_.list.chats) {
                            self->sources_.list.chats->add(ChatRefreshRequested{});
                        }
                    },
                    column_);
            });
        static_cast<ChatBackdropPicker*>(section->body())->setChat(currentChat_, mainNameplate_);
        rows.append(section);
    }
    return rows;
}

// Returns null unless the chat is shown as a channel and the user holds the backgrounds right. The
// toggle handler is assigned on each call, which replaces the previous one instead of adding a
// second.
QWidget* ChatSettingsContent::channelBackgroundsRow(const QString& me) {
    if (!shownAsChannel(currentChat_) || !may(RolePermission::backgrounds)) {
        return nullptr;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    CollapsibleSection* section =
        collapsible(u"channel-backgrounds"_s, Glyph::wallpaper, texts.channelBackgroundPhotos(),
                    &channelBackgroundsExpanded_, [&] {
                        const QPointer<ChatSettingsContent> self(this);
                        ChannelBackgroundsSection::Services services;
                        services.chatService = sources_.list.chatService;
                        services.picker = sources_.picker;
                        return new ChannelBackgroundsSection(
                            currentChat_, mainBackgrounds_, services,
                            [self](const Chat& chat) {
                                if (self) {
                                    self->takeChat(chat);
                                }
                            },
                            column_);
                    });
    // Opening marks the "New" dot seen; closing marks nothing.
    section->onToggle = [this] {
        // The flag is read before it is flipped, so false means the section is about to open. From
        // closed: false marks the dot seen, the flag turns true, and rebuild() then works with the
        // new value. Flipping first would mark it on closing instead.
        if (!channelBackgroundsExpanded_) {
            NewInChat::channelBackgroundsSeen();
        }
        channelBackgroundsExpanded_ = !channelBackgroundsExpanded_;
        rebuild();
    };
    // Once per section: the dot follows the discovery service by itself.
    if (!section->property("newDot").toBool()) {
        // Made under the section: an unseen dot reads its spoken name from the catalogue at once.
        section->setTrailing(new NewDotBadge(NewInChat::channelBackgroundsRow(currentChat_, me), section));
        // The mark is a dynamic property of the section, so it goes away with the section and a
        // new one gets its own badge. Until it is set, the property reads as false.
        section->setProperty("newDot", true);
    }
    static_cast<ChannelBackgroundsSection*>(section->body())->setChat(currentChat_, mainBackgrounds_);
    return section;
}

// Saves the index through saveListedEdit and has three endings: a returned chat is taken over by
// the page, an error text is shown in the snackbar, and no chat without an error text changes
// nothing and says nothing.
QCoro::Task<> ChatSettingsContent::updateSelectedBackground(int index) {
    const QPointer<ChatSettingsContent> self(this);
    // Any user with the right is offered to mark a listed chat 18+ here, not only the creator.
    const bool offerMature = currentChat_.discoverable && !currentChat_.mature;
    // Only the selected index is filled in; the other fields keep their defaults.
    ChatUpdate update;
    update.selectedBackgroundIndex = index;
    ListedSave save = chatUpdateSave(sources_.list.repository, currentChat_.id, update);
    std::optional<Chat> saved;
    QString failure;
    try {
        QCoro::Task<std::optional<Chat>> saving = saveListedEdit(this, offerMature, std::move(save));
        saved = co_await std::move(saving);
    } catch (...) {
        // The text is copied out because the exception is used only inside this handler, while the
        // message is shown further down, after the check that the page still exists.
        const std::exception& e = caughtException();
        failure = QString::fromUtf8(e.what());
    }
    // The page may have been destroyed during the wait, so this test must come before any use of
    // it, the snackbar's parent and texts included.
    if (!self) {
        co_return;
    }
    if (saved) {
        self->takeChat(*saved);
    } else if (!failure.isEmpty()) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUpdateBackground() + u": "_s + failure);
    }
}

}  // namespace zt
