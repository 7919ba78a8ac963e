#include "features/world/world_services.h"

namespace zt {

JoinRequestsCubit::JoinRequestsCubit(WorldService&, QObject* parent) : Cubit(JoinRequestsState{}, parent) {}

}  // namespace zt
