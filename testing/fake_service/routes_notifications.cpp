// The stand-in's notification switches and push devices (notifications_state.h).

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/notifications_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// A canned entry in answers wins and goes out as it is, without an added updated_at. Otherwise the
// stored switches are copied, so the default stamp of 0 goes only into the reply: a user with
// nothing stored reads {"updated_at": 0}.
Reply switchesOf(FakeService& service, const QString& user) {
    NotificationsState& state = service.state<NotificationsState>();
    if (const auto it = state.answers.find(user); it != state.answers.end()) {
        return Reply::json(it->second);
    }
    QJsonObject answer = state.switches[user];
    if (!answer.contains("updated_at"_L1)) {
        answer.insert("updated_at"_L1, 0);
    }
    return Reply::json(answer);
}

Reply getSwitches(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    // Counted here and not in switchesOf, which putSwitches also calls for its reply, so that a
    // PUT does not raise the number of reads.
    ++service.state<NotificationsState>().gets;
    return switchesOf(service, user);
}

Reply putSwitches(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) {
        return Reply::error(400, u"Expected a JSON object"_s);
    }
    NotificationsState& state = service.state<NotificationsState>();
    // Recorded before the values are checked, so a body refused below still shows in puts and
    // lastPut.
    ++state.puts;
    state.lastPut = *body;
    // The whole body is checked before the first insert; one value that is not a boolean leaves
    // the stored switches as they were.
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (!it.value().isBool()) {
            return Reply::error(400, u"Switches are booleans"_s);
        }
    }
    // The PUT merges: switches that the body does not name keep their value.
    QJsonObject& stored = state.switches[user];
    for (auto it = body->begin(); it != body->end(); ++it) {
        stored.insert(it.key(), it.value());
    }
    // Set after the merge, so a boolean sent under updated_at cannot replace the stamp.
    stored.insert("updated_at"_L1, service.state<ServiceClock>().nowMs());
    // Without this, a canned answer would hide the merged switches from the reply below and from
    // later reads.
    state.answers.erase(user);
    return switchesOf(service, user);
}

Reply registerDevice(FakeService& service, const Request& request) {
    if (bearerUser(request).isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body || !body->value("device_id"_L1).isString() || !body->value("token"_L1).isString()) {
        return Reply::error(400, u"Expected token and device_id"_s);
    }
    // Keyed by device_id, so registering the same device again replaces its earlier body as a
    // whole.
    service.state<NotificationsState>().devices[body->value("device_id"_L1).toString()] = *body;
    return Reply::json(QJsonObject{{"ok"_L1, true}}, 201);
}

Reply deleteDevice(FakeService& service, const Request& request) {
    NotificationsState& state = service.state<NotificationsState>();
    const QString id = request.param(u"id"_s);
    // Noted before the lookup, so an id that ends in 404 is recorded as well.
    state.deletedDevices.append(id);
    return state.devices.erase(id) > 0 ? Reply::empty(204) : Reply::error(404, u"Not found"_s);
}

}  // namespace

void addNotificationsRoutes(FakeService& service) {
    const QString switches = base::profile + "/profile/notifications"_L1;
    service.route(u"GET"_s, switches, [&service](const Request& r) { return getSwitches(service, r); });
    service.route(u"PUT"_s, switches, [&service](const Request& r) { return putSwitches(service, r); });
    service.route(u"POST"_s, base::notifications + "/devices"_L1,
                  [&service](const Request& r) { return registerDevice(service, r); });
    service.route(u"DELETE"_s, base::notifications + "/devices/<id>"_L1,
                  [&service](const Request& r) { return deleteDevice(service, r); });
}

}  // namespace zt::fake
