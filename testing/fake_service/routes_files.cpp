// The seeded world's pictures and sounds: GET /files/seed/<name> answers the file of that name from
// the seed folder's "files/" (seed/files/, made by tools/seed_media). Names are plain file names: no
// path, no leading dot.

#include <QFile>
#include <QRegularExpression>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contentType(const QString& name) {
    if (name.endsWith(".png"_L1)) {
        return "image/png";
    }
    if (name.endsWith(".wav"_L1)) {
        return "audio/wav";
    }
    if (name.endsWith(".json"_L1)) {
        return "application/json";
    }
    return "application/octet-stream";
}

}  // namespace

Reply seedFileReply(const QString& name) {
    static const QRegularExpression plainName(u"^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"_s);
    if (!plainName.match(name).hasMatch()) {
        return Reply::error(404, u"Not found"_s);
    }
    QFile file(seedDirectory() + u"/files/"_s + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return Reply::error(404, u"Not found"_s);
    }
    return Reply::text(file.readAll(), 200, contentType(name)).withHeader("Cache-Control", "max-age=3600");
}

void addFileRoutes(FakeService& service) {
    service.route(u"GET"_s, u"/files/seed/<name>"_s,
                  [](const Request& request) { return seedFileReply(request.param(u"name"_s)); });
}

}  // namespace zt::fake
