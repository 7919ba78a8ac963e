#pragma once
// Whether the service offers games at all: starts at the remembered switch ("chat_switch_games") and
// follows the chat features' games switch on every refresh. A failed read keeps the value. The
// composer shows its games entry only while this is true. UI thread only.

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/utils/bool_notifier.h"

namespace zt {

class GamesOffered : public BoolNotifier {
public:
    // The games switch of the chat features.
    using Loader = std::function<QCoro::Task<bool>()>;
    GamesOffered(bool start, Loader loader);
    ~GamesOffered() override;

    // Reads the features again (without waiting); the value changes when the answer arrives.
    void refresh();
    // The same, for callers that wait for the answer.
    QCoro::Task<> refreshed();

private:
    Loader loader_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
