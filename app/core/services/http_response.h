#pragma once
// An answer of the service's HTTP interfaces as the HTTP client hands it back: the status, the
// body as text and the headers with lower-case names. Callers judge the status themselves.

#include <QMap>
#include <QString>

namespace zt {

struct HttpResponse {
    int statusCode = 0;
    QString body;
    QMap<QString, QString> headers;  // names in lower case

    bool operator==(const HttpResponse&) const = default;
};

}  // namespace zt
