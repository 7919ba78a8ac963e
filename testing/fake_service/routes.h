#pragma once
// Route files. Each file adds its routes (and socket actions) to a service through one function
// declared here; installRoutes calls them all in the order below. A new file declares its
// function here, calls it in routes.cpp and is listed in CMakeLists.txt: the core stays as is.

#include <QJsonArray>
#include <QJsonObject>

namespace zt::fake {

class FakeService;
struct Reply;

// Every route file's routes, in order.
void installRoutes(FakeService& service);

// GET /health → {"ok":true}.
void addHealthRoutes(FakeService& service);

// The realtime socket's actions and handshake rules (realtime_state.h).
void addRealtimeRoutes(FakeService& service);

// The user pool's JSON interface at kUserPoolPath (user_pool_state.h).
void addUserPoolRoutes(FakeService& service);

// The profile interface's "/auth/social", "/auth/refresh" and DELETE "/account" (profile_auth_state.h).
void addProfileAuthRoutes(FakeService& service);

// The web application's desktop sign-in page (web_sign_in.h).
void addWebSignInRoutes(FakeService& service);

// Pre-signed storage uploads: PUT kUploadPath "/<key>" (upload_store.h).
void addUploadRoutes(FakeService& service);

// The socket's "sendMessage", POST "/messages" and a chat's messages (messages_state.h).
void addMessagesRoutes(FakeService& service);

// The roles routes of the chat interface (roles_state.h).
void addRolesRoutes(FakeService& service);

// GET and PUT of the profile preferences document (profile_preferences_state.h).
void addProfilePreferencesRoutes(FakeService& service);

// The socket's "aiRespond" and "aiEvaluateTurn" (ai_reply_state.h).
void addAiReplyRoutes(FakeService& service);

// POST "/ai/summarize" of the chat interface, as server-sent events (ai_summary_state.h).
void addAiSummaryRoutes(FakeService& service);

// GET /mailbox: the mails the service would have sent (mailbox_state.h).
void addMailboxRoutes(FakeService& service);

// GET /site/guidelines and /site/child-safety: the public site's pages the World links to.
void addSiteRoutes(FakeService& service);

// GET /files/seed/<name>: the seeded world's pictures and sounds (routes_files.cpp).
void addFileRoutes(FakeService& service);
// The answer with the seed file of a plain name (404 for any other name or a missing file).
Reply seedFileReply(const QString& name);

// The dice routes of the chat interface (dice_state.h).
void addDiceRoutes(FakeService& service);
// Dice artwork pictures under /files/dice-art/<name> (routes_dice_art.cpp).
void addDiceArtRoutes(FakeService& service);

// The credits interface: balance, packs, card checkout with its page, verification, history
// (credits_state.h).
void addCreditsRoutes(FakeService& service);

// The reply-model settings of the credits interface: "/model-key" and below (model_key_state.h).
void addModelKeyRoutes(FakeService& service);

// The notification switches and the push devices (notifications_state.h).
void addNotificationsRoutes(FakeService& service);

// The local world's storm of socket events: POST and GET base::chat "/_world/storm" (storm.h).
void addStormRoutes(FakeService& service);

// Registers the lasting forms of the states above with the state store (persisted_states.cpp).
void addPersistedStates(FakeService& service);
// The chat interface's chats, membership, slots and feature switches (chats_state.h).
void addChatsRoutes(FakeService& service);
// One chat's message by id, read receipts, reaction changes, upload addresses and AI context.
void addChatContentsRoutes(FakeService& service);
// Chat characters, invitations, join requests and participant actions.
void addChatMembersRoutes(FakeService& service);
// Channels, threads, seats and games of a chat.
void addChatChannelsRoutes(FakeService& service);
// Pins, archive and mutes of chats (chat_places_state.h).
void addChatPlacesRoutes(FakeService& service);

// The chat and character folder sets of the profile interface (folders_state.h).
void addFoldersRoutes(FakeService& service);

// Media objects, their CDN copies and the chats' media history (media_state.h).
void addMediaRoutes(FakeService& service);

// The character interface: characters, avatars, banners, slots and portraits (characters_state.h).
void addCharacterRoutes(FakeService& service);

// Link previews, chat activity and moderation reports (chat_extras_state.h).
void addChatExtrasRoutes(FakeService& service);
// Custom emojis of other users by id (emojis_state.h).
void addEmojiRoutes(FakeService& service);

// Translations of chat lines and more of them for credits (translation_state.h).
void addTranslationRoutes(FakeService& service);
// AI chat pictures: prices, creation, the pictures served (chat_pictures_state.h).
void addChatPictureRoutes(FakeService& service);
// Voice recordings to play, with byte ranges (routes_voice.cpp).
void addVoiceRoutes(FakeService& service);

// The remote app configuration, the install funnel's endpoint and published content
// (lifecycle_state.h).
void addLifecycleRoutes(FakeService& service);

// The cosmetics shop and the balance on the credits interface (cosmetics_state.h).
void addCosmeticsRoutes(FakeService& service);

// The app themes on the credits interface (themes_state.h).
void addThemeRoutes(FakeService& service);

// Appearances, public profiles and banners on the profile interface (appearance_state.h).
void addAppearanceRoutes(FakeService& service);

// The own-profile routes: username, picture, password, language, terms, bug reports (profiles_state.h).
void addProfileRoutes(FakeService& service);

// Friends, the user lookup, direct chats and family links (friends_state.h).
void addFriendsRoutes(FakeService& service);
// The AI drafts of the character and chat interfaces: "/characters/draft", "/chats/draft"
// (ai_drafts_state.h). Installed after the character and chat routes, whose "<id>" they overrule.
void addAiDraftRoutes(FakeService& service);

// The sticker interface's slots and the slot pricing every slot route shares (slots_state.h).
void addSlotRoutes(FakeService& service);

// The credits interface's rewards: the rewards state, invites and social post proofs (rewards_state.h).
void addRewardsRoutes(FakeService& service);

// The World: the discovery feed, listing cards, join requests, boosts, the discovery score and sessions
// (discover_state.h). Installed after the chat routes, whose "<id>" its paths overrule.
void addWorldRoutes(FakeService& service);

// The outside GIF service's trending, search and picture routes (gifs_state.h).
void addGifsRoutes(FakeService& service);
// Approves the user's pending join request as the chat's owner would and tells the chat's clients
// with the participant change "join_approved" (tests and the local world's scheduler).
void approveJoinRequest(FakeService& service, const QString& chatId, const QString& userId);
// Seeds the listings' World facts (boosts, sessions, nameplates) and the chats without boosts.
void seedListings(FakeService& service, const QJsonObject& listings, const QJsonArray& withoutBoosts);

}  // namespace zt::fake
