#pragma once
// The local stand-in of the hosted service: an HTTP server and a web-socket server, each on its
// own port of 127.0.0.1, with in-memory state. Tests drive it in-process through this class;
// `zt_fake_service` (main.cpp) runs it for scripts/run.
//
// Answers: each request is logged, then takes the next scripted step of its route if one is
// scripted (a status, a delay, a hang until released, a dropped connection), else the route's
// handler answers. Route files add handlers with `route` (see routes.h); they put their paths
// below the service bases of service_bases.h.
//
//     FakeService service;
//     service.start();
//     service.script("GET", base::chat + QLatin1String("/chats"),
//                    {Step::status(502), Step::status(502), Step::pass()});
//     service.script("POST", base::messages + QLatin1String("/<any>"), {Step::hang()});
//     … spinUntil([&] { return service.heldCount() == 1; }); service.release();
//     service.sockets().refuseHandshakes(426, 1);
//     service.sockets().broadcastJson({{"action", "newMessage"}});
//     service.log().requests().back().header("Authorization");
//
// State: each route file keeps its state in a `*_state.h` struct reached with `state<T>()`. A state that
// should outlive a run registers with `persist<T>` (see state_store.h); it is written to a state folder
// only when one is opened with `openStateFolder` (scripts/run does; tests run in memory unless they ask).

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "testing/fake_service/request_log.h"
#include "testing/fake_service/routing.h"
#include "testing/fake_service/script.h"
#include "testing/fake_service/socket_hub.h"
#include "testing/fake_service/state_store.h"

class QHttpServer;
class QHttpServerRequest;
class QTcpServer;
class QTcpSocket;

namespace zt::fake {

class FakeService : public QObject {
    Q_OBJECT
public:
    // Builds the service with every route file's routes installed; nothing listens yet.
    explicit FakeService(QObject* parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 only, HTTP and socket on separate ports (0: any free port). False with
    // `errorString` when a port cannot be had; a service that failed to start is not reused.
    bool start(quint16 httpPort = 0, quint16 wsPort = 0);
    bool isListening() const;
    QString errorString() const { return error_; }

    quint16 httpPort() const;
    quint16 wsPort() const;
    // "http://127.0.0.1:<port>" followed by `pathAndQuery` (which starts with "/").
    QUrl url(const QString& pathAndQuery = {}) const;
    // "ws://127.0.0.1:<wsport>".
    QUrl wsUrl() const;
    // Files of this service (the seed's pictures and sounds) are kept in the state as paths, "/files/…":
    // the port changes between runs, the kept state does not. Every JSON answer and every JSON socket
    // frame has such path values made absolute on the way out (`resolveFilePaths`), so state, seeds and
    // routes write paths and clients read addresses.
    static constexpr QLatin1String kFilesPath{"/files/"};
    QByteArray resolveFilePaths(QByteArray json) const;
    // Every address one of the two servers listens on.
    QList<QHostAddress> listeningAddresses() const;

    // Adds a route; see Router for patterns and precedence.
    void route(const QString& method, const QString& pattern, Handler handler);

    // Scripts the next answers of requests matching `method` ("*": any) and `pattern`.
    void script(const QString& method, const QString& pattern, std::vector<Step> steps);
    // Every matching request takes `step` until `clearScripts`.
    void scriptAlways(const QString& method, const QString& pattern, const Step& step);
    void clearScripts() { scripts_.clear(); }
    // Lets the requests held on `gate` go on; answers how many there were.
    int release(const QString& gate = QStringLiteral("hang"));
    int releaseAll();
    int heldCount(const QString& gate = QStringLiteral("hang")) const;

    RequestLog& log() { return *log_; }
    SocketHub& sockets() { return *sockets_; }

    // In-memory state shared by the route files: one default-constructed `T` per service.
    template <typename T>
    T& state() {
        std::shared_ptr<void>& slot = state_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *static_cast<T*>(slot.get());
    }

    // Makes `state<T>()` last in the state folder under `name`: `toJson` writes what a user made,
    // `fromJson` reads it back into the state (see state_store.h).
    template <typename T>
    void persist(const QString& name, std::function<QJsonObject(const T&)> toJson,
                 std::function<void(T&, const QJsonObject&)> fromJson) {
        store_->add({name, [this, toJson] { return toJson(state<T>()); },
                     [this, fromJson](const QJsonObject& json) { fromJson(state<T>(), json); }});
    }

    // Opens the state folder and reads the saved state into the registered states (StateStore::open).
    // Call it first, before a seed or a knob touches the states.
    StateStore::Opened openStateFolder(const QString& folder, QString* error = nullptr) {
        return store_->open(folder, error);
    }
    StateStore& stateStore() { return *store_; }
    // Work done outside a request (a scheduled answer, a seed) calls this so that it is written.
    void stateChanged() { store_->changed(); }

private:
    void accept(const QHttpServerRequest& request, QTcpSocket* socket);

    RequestLog* log_;
    SocketHub* sockets_;
    StateStore* store_;
    QHttpServer* http_;
    QTcpServer* httpListener_ = nullptr;
    Router router_;
    ScriptBook scripts_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
    QString error_;
};

}  // namespace zt::fake
