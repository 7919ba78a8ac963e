#pragma once
// Where each service base of the environment file lives on the stand-in. The hosted service has one
// host per interface; here they share one port, so each gets a path prefix and routes of different
// interfaces cannot collide (and a test sees which base a client used).
//
// A route file writes its paths below its base:
//     service.route("GET", base::chat + QLatin1String("/chats/<id>"), handler);

#include <QLatin1String>
#include <array>

namespace zt::fake {

namespace base {
inline constexpr QLatin1String chat{"/chat"};
inline constexpr QLatin1String messages{"/messages"};
inline constexpr QLatin1String media{"/media"};
inline constexpr QLatin1String profile{"/profile"};
inline constexpr QLatin1String credits{"/credits"};
inline constexpr QLatin1String character{"/character"};
inline constexpr QLatin1String sticker{"/sticker"};
inline constexpr QLatin1String friends{"/friends"};
inline constexpr QLatin1String notifications{"/notifications"};
inline constexpr QLatin1String moderation{"/moderation"};
// Full addresses rather than bases: the app-configuration document and the install funnel.
inline constexpr QLatin1String appConfig{"/app-config"};
inline constexpr QLatin1String statsFunnel{"/stats/funnel"};
// The base of published content: "<env>/<version>/manifest.json" and "files/<sha256>" below it.
inline constexpr QLatin1String content{"/content"};
// The code-push service: "releases/<release>/<track>" and "files/<sha256>" below it.
inline constexpr QLatin1String codePush{"/code-push"};
// The outside GIF service's API base (KLIPY_API_URL), "/api/v1" as on the real one.
inline constexpr QLatin1String klipy{"/klipy/api/v1"};
}  // namespace base

struct ServiceBase {
    QLatin1String envKey;
    QLatin1String path;
};

// The HTTP settings of the environment file, in its order.
inline constexpr std::array<ServiceBase, 14> kServiceBases{{
    {QLatin1String("CHAT_API_URL"), base::chat},
    {QLatin1String("MESSAGES_API_URL"), base::messages},
    {QLatin1String("MEDIA_API_URL"), base::media},
    {QLatin1String("PROFILE_API_URL"), base::profile},
    {QLatin1String("CREDITS_API_URL"), base::credits},
    {QLatin1String("CHARACTER_API_URL"), base::character},
    {QLatin1String("STICKER_API_URL"), base::sticker},
    {QLatin1String("FRIENDS_API_URL"), base::friends},
    {QLatin1String("NOTIFICATIONS_API_URL"), base::notifications},
    {QLatin1String("MODERATION_API_URL"), base::moderation},
    {QLatin1String("APP_CONFIG_URL"), base::appConfig},
    {QLatin1String("STATS_FUNNEL_URL"), base::statsFunnel},
    {QLatin1String("CONTENT_BASE_URL"), base::content},
    {QLatin1String("CODE_PUSH_URL"), base::codePush},
}};

}  // namespace zt::fake
