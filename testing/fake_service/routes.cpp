#include "testing/fake_service/routes.h"

namespace zt::fake {

void installRoutes(FakeService& service) {
    addHealthRoutes(service);
}

}  // namespace zt::fake
