#pragma once
// The environment file (".env.prod" format: KEY=value lines) that points a client at a running
// stand-in: every service base below http://127.0.0.1:<port>, the socket at ws://127.0.0.1:<wsport>,
// and sign-in settings whose hosted sign-in domain is the stand-in.

#include <QByteArray>
#include <QString>
#include <vector>

namespace zt::fake {

struct EnvEntry {
    QString key;
    QString value;

    bool operator==(const EnvEntry&) const = default;
};

// The settings in file order.
std::vector<EnvEntry> localEnvironment(quint16 httpPort, quint16 wsPort);

// The file's text: a comment line, then one KEY=value line per setting.
QByteArray envFileText(quint16 httpPort, quint16 wsPort);

// Writes the file atomically (a reader never sees half a file), creating its folder. False with
// `error` set when it cannot be written.
bool writeEnvFile(const QString& path, quint16 httpPort, quint16 wsPort, QString* error = nullptr);

}  // namespace zt::fake
