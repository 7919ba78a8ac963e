// The stand-in's custom emojis by id (emojis_state.h).

#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

void addEmojiRoutes(FakeService& service) {
    service.route(u"GET"_s, base::sticker + "/emojis/<id>"_L1, [&service](const Request& request) {
        EmojisState& state = service.state<EmojisState>();
        const QString id = request.param(u"id"_s).toLower();
        ++state.asks[id];
        const auto it = state.emojis.find(id);
        if (it == state.emojis.end())
            return Reply::error(404, u"Emoji not found"_s);
        return Reply::json(it->second);
    });
    service.persist<EmojisState>(
        u"emojis"_s, [](const EmojisState& s) { return s.toJson(); },
        [](EmojisState& s, const QJsonObject& json) { s.fromJson(json); });
}

}  // namespace zt::fake
