#pragma once
// The Linux desktop session's animation setting, which the application takes as its reduced-motion
// setting: GNOME's "enable-animations" (org.gnome.desktop.interface), read through the desktop's
// settings portal when one answers on the session bus, else through the gsettings tool. Neither
// reachable (no session bus, no GNOME schema, a bare X server): animations stay on.

#include <QProcessEnvironment>
#include <functional>
#include <optional>

namespace zt::host {

// The portal's "enable-animations" value; none when no portal answers within 500 ms or it has no
// such key.
std::optional<bool> portalEnableAnimations();
// The value `gsettings get org.gnome.desktop.interface enable-animations` prints, run with
// `environment`; none when the tool is missing, fails, takes over a second or prints anything but
// "true" or "false".
std::optional<bool> gsettingsEnableAnimations(const QProcessEnvironment& environment);

// Whether the session asks for no animations: the first source that knows, its setting turned
// round; false when none knows.
bool desktopAnimationsDisabled(const std::function<std::optional<bool>()>& portal,
                               const std::function<std::optional<bool>()>& gsettings);
// The same with the two readers above and this process's environment.
bool desktopAnimationsDisabled();

}  // namespace zt::host
