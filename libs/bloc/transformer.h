#pragma once
// How a Bloc runs the handler of one event type when events of that type arrive while it is busy.
// Each on<E>() registration has its own transformer; handlers of different event types never wait
// for one another.

namespace zt::bloc {

enum class EventTransformer {
    // Every event starts its handler at once; handlers run side by side (the default).
    concurrent,
    // Events wait in a queue; each handler starts when the previous one has finished, in arrival order.
    sequential,
    // An event that arrives while a handler runs is dropped.
    droppable,
    // A new event cancels the running handler (its later emits are ignored) and starts at once.
    restartable,
};

constexpr EventTransformer concurrent() {
    return EventTransformer::concurrent;
}
constexpr EventTransformer sequential() {
    return EventTransformer::sequential;
}
constexpr EventTransformer droppable() {
    return EventTransformer::droppable;
}
constexpr EventTransformer restartable() {
    return EventTransformer::restartable;
}

}  // namespace zt::bloc
