/*
 * Sets up one service by handing it to the add function of one route file after another. The calls
 * are a sequence, not a set: where two paths fit the same request, as a fixed word and an "<id>"
 * can, the order of these calls matters, so a new call needs its place chosen with that in mind.
 */
#include "testing/fake_service/routes.h"

#include "testing/fake_service/world.h"

namespace zt::fake {

void installRoutes(FakeService& service) {
    addHealthRoutes(service);
    addRealtimeRoutes(service);
    addUserPoolRoutes(service);
    addProfileAuthRoutes(service);
    addMessagesRoutes(service);
    addRolesRoutes(service);
    addChatsRoutes(service);
    addChatContentsRoutes(service);
    addChatMembersRoutes(service);
    addChatChannelsRoutes(service);
    addDiceRoutes(service);
    addDiceArtRoutes(service);
    addCreditsRoutes(service);
    addModelKeyRoutes(service);
    addNotificationsRoutes(service);
    addWebSignInRoutes(service);
    addUploadRoutes(service);
    addProfilePreferencesRoutes(service);
    addAiSummaryRoutes(service);
    addAiReplyRoutes(service);
    addMailboxRoutes(service);
    addSiteRoutes(service);
    addFileRoutes(service);
    addChatPlacesRoutes(service);
    addFoldersRoutes(service);
    addMediaRoutes(service);
    addCharacterRoutes(service);
    addChatExtrasRoutes(service);
    addEmojiRoutes(service);
    addTranslationRoutes(service);
    addChatPictureRoutes(service);
    addVoiceRoutes(service);
    addCosmeticsRoutes(service);
    addThemeRoutes(service);
    addAppearanceRoutes(service);
    addProfileRoutes(service);
    addFriendsRoutes(service);
    // Has to stay below addCharacterRoutes and addChatsRoutes, since "draft" would otherwise be
    // taken for an "<id>".
    addAiDraftRoutes(service);
    addSlotRoutes(service);
    addRewardsRoutes(service);
    // Has to stay below addChatsRoutes for the same reason.
    addWorldRoutes(service);
    addPersistedStates(service);
    addWorldStates(service);
    addLifecycleRoutes(service);
    addGifsRoutes(service);
    addStormRoutes(service);
}

}  // namespace zt::fake
