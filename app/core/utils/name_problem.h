#pragma once
// What a name editor's validator reports for a display name: too long, or any other problem; none
// means the name may be saved.

#include <QString>
#include <functional>
#include <optional>

namespace zt {

enum class NameProblem { tooLong, other };

using NameValidator = std::function<std::optional<NameProblem>(const QString&)>;

}  // namespace zt
