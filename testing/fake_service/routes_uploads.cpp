/*
 * Plays the object storage that takes uploads: a PUT under kUploadPath is checked against the type
 * expected for its key, then kept in UploadStore with the headers it came with. The store is
 * shared service state, so expected types have to be entered there before the PUT arrives to have
 * an effect. Refusals and successes both answer in XML.
 */
#include <QMap>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/upload_store.h"

namespace zt::fake {

void addUploadRoutes(FakeService& service) {
    service.route(QStringLiteral("PUT"), QString::fromLatin1(kUploadPath) + QStringLiteral("/<key>"),
                  [&service](const Request& request) {
                      UploadStore& store = service.state<UploadStore>();
                      const QString key = request.param(QStringLiteral("key"));
                      // Applies only to keys with an expected type. The Content-Type must then
                      // match exactly, so "image/png; q=1" fails for "image/png", and an
                      // Authorization header must be absent.
                      if (const auto expected = store.expectedTypes.constFind(key);
                          expected != store.expectedTypes.cend() &&
                          (QString::fromUtf8(request.header("Content-Type")) != *expected ||
                           !request.header("Authorization").isEmpty())) {
                          return Reply::text("<Error><Code>SignatureDoesNotMatch</Code></Error>", 403,
                                             "application/xml");
                      }
                      // A second PUT to the same key replaces the earlier object, headers
                      // included.
                      store.objects[request.param(QStringLiteral("key"))] =
                          UploadStore::Object{request.body, QString::fromUtf8(request.header("Content-Type")),
                                              QString::fromUtf8(request.header("Cache-Control")),
                                              request.header("Authorization")};
                      // Storage answers carry an entity tag; the body itself means nothing to clients.
                      Reply reply = Reply::text("<Stored/>", 200, "application/xml");
                      reply.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"stand-in\"")));
                      return reply;
                  });
}

}  // namespace zt::fake
