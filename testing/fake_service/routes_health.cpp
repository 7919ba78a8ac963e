/*
 * Answers GET /health with a fixed JSON object and reads no state, so the reply never varies.
 */
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"

namespace zt::fake {

void addHealthRoutes(FakeService& service) {
    service.route(QStringLiteral("GET"), QStringLiteral("/health"), [](const Request&) {
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
}

}  // namespace zt::fake
