/*
 * Stores what arrives in four lists, one per `append` overload, and answers queries by copying out
 * the matching entries. An entry is stored before its signal goes out, so a directly connected
 * slot already finds it in the log; closes are stored without a signal. Clearing empties the lists
 * but leaves the clock running.
 */
#include "testing/fake_service/request_log.h"

namespace zt::fake {

RequestLog::RequestLog(QObject* parent) : QObject(parent) {
    clock_.start();
}

std::vector<Request> RequestLog::requests(const QString& method, const QString& path) const {
    std::vector<Request> found;
    for (const Request& entry : requests_) {
        if (entry.method == method && entry.path == path) {
            found.push_back(entry);
        }
    }
    return found;
}

int RequestLog::count(const QString& method, const QString& path) const {
    return static_cast<int>(requests(method, path).size());
}

QStringList RequestLog::framesOf(int clientId) const {
    QStringList texts;
    for (const SocketFrame& frame : frames_) {
        // Binary frames are skipped, so positions here can differ from those in socketFrames().
        if (frame.clientId == clientId && !frame.isBinary) {
            texts.append(frame.text);
        }
    }
    return texts;
}

void RequestLog::clear() {
    requests_.clear();
    connects_.clear();
    frames_.clear();
    closes_.clear();
}

void RequestLog::append(const Request& entry) {
    requests_.push_back(entry);
    Q_EMIT requestLogged(entry);
}

void RequestLog::append(const SocketConnect& entry) {
    connects_.push_back(entry);
    Q_EMIT socketConnectLogged(entry);
}

void RequestLog::append(const SocketFrame& entry) {
    frames_.push_back(entry);
    Q_EMIT socketFrameLogged(entry);
}

void RequestLog::append(const SocketClose& entry) {
    closes_.push_back(entry);
}

}  // namespace zt::fake
