/*
 * Builds the raw bytes of an HTTP/1.1 answer from a Reply. encodeReply fills one buffer from front
 * to back, takes the status text from reasonPhrase and derives the framing headers from the body
 * and its arguments. Neither function keeps state, so calls don't depend on each other.
 */
#include "testing/fake_service/http_wire.h"

namespace zt::fake {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // An unlisted code such as 299 still gets a phrase, giving "HTTP/1.1 299 Status".
            return "Status";
    }
}

QByteArray encodeReply(const Reply& reply, bool headOnly, bool closeConnection) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        // Both headers are decided further down; copying the reply's own too could send two
        // conflicting values. Case is ignored because HTTP header names are case-insensitive.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0) {
            continue;
        }
        out += name + ": " + value + "\r\n";
    }
    // 1xx, 204 and 304 answers have no body, so they announce no length either.
    const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
    // An empty body with status 200 still sends "Content-Length: 0", which tells a client on a
    // kept-open connection that the answer is complete.
    if (!bodiless) {
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    if (closeConnection) {
        out += "Connection: close\r\n";
    }
    out += "\r\n";
    // The length above counts the full body even when a HEAD answer leaves it out here.
    if (!headOnly && !bodiless) {
        out += reply.body;
    }
    return out;
}

}  // namespace zt::fake
