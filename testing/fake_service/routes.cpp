#include "testing/fake_service/routes.h"

namespace zt::fake {

void installRoutes(FakeService& service) {
    addHealthRoutes(service);
    addRealtimeRoutes(service);
    addUserPoolRoutes(service);
    addProfileAuthRoutes(service);
    addMessagesRoutes(service);
    addRolesRoutes(service);
    addWebSignInRoutes(service);
    addUploadRoutes(service);
    addProfilePreferencesRoutes(service);
    addAiSummaryRoutes(service);
}

}  // namespace zt::fake
