#include "features/chat/roles/data/chat_roles_store.h"

namespace zt {

ChatRolesStore::ChatRolesStore(std::shared_ptr<RolesApi> api, WebSocketService&) : api_(std::move(api)) {}

ChatRolesStore::~ChatRolesStore() = default;

}  // namespace zt
