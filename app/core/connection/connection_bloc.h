#pragma once
// The realtime socket's state for the screens, and the root's requests to connect and disconnect.
// The status follows the socket; only a failed connect sets an error message, which the next status
// replaces.

#include <QMetaObject>

#include "core/connection/connection_repository.h"
#include "core/connection/connection_state.h"
#include "libs/bloc/bloc.h"

namespace zt {

class ConnectionBloc : public bloc::Bloc<ConnectionEvent, ConnectionState> {
public:
    explicit ConnectionBloc(ConnectionRepository& repository, QObject* parent = nullptr);
    ~ConnectionBloc() override;

    void close() override;

private:
    ConnectionRepository& repository_;
    QMetaObject::Connection subscription_;
};

}  // namespace zt
