/*
 * Holds one process-wide discovery pointer, null until wire() runs, and two replaceable row tests
 * that answer false for any chat until others are assigned.
 */
#include "features/chat/presentation/conversation_hooks.h"

namespace zt {

namespace {
FeatureDiscoveryService* wiredDiscovery = nullptr;
}  // namespace

NewInChat::RowTest NewInChat::rolesShown = [](const QString&) { return false; };
NewInChat::RowTest NewInChat::channelBackgroundsShown = [](const QString&) { return false; };

void NewInChat::wire(FeatureDiscoveryService& discovery) {
    wiredDiscovery = &discovery;
}

FeatureDiscoveryService* NewInChat::discovery() {
    return wiredDiscovery;
}

}  // namespace zt
