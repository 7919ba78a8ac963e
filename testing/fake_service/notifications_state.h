#pragma once
// The stand-in's notification switches and the push device rows. One
// instance per service (`service.state<NotificationsState>()`).
//
//   GET base::profile/profile/notifications  → 200 the caller's switches: every member set so far
//                                              (true/false, or whatever `answers` holds) and
//                                              "updated_at" (epoch ms of the ServiceClock)
//   PUT base::profile/profile/notifications  → 200 the switches after merging the booleans sent
//                                              (anything but a boolean: 400)
//   POST base::notifications/devices         → 201, the body kept under its "device_id"
//   DELETE base::notifications/devices/<id>  → 204, or 404 for an unknown row
//
// `answers` replaces a user's whole stored answer (partial answers, nulls and strings for tests).
// Failures, status runs and delays come from the service's `script`.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct NotificationsState {
    std::map<QString, QJsonObject> switches;  // user id → the members set
    std::map<QString, QJsonObject> answers;   // user id → an answer given as it stands
    int gets = 0;
    int puts = 0;
    QJsonObject lastPut;
    std::map<QString, QJsonObject> devices;  // device id → the registration body
    QStringList deletedDevices;
};

}  // namespace zt::fake
