#pragma once
// How the root opens the character form: its sources from the registered services, and the new
// character flow (the character-slot gate, then the empty form).

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/list/characters_list_screen.h"

class QWidget;

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class CharacterBloc;

// The root's holder of the user's characters, which is not in the service locator; the sources below
// read it. Null clears it.
void installCharacterScreens(CharacterBloc* characters);
CharacterBloc* installedCharacterBloc();

// Fills the services every character card uses (`CharacterProfileDialog::defaults()`).
void installCharacterProfileServices(locator::Locator& registry, AuthBloc& auth);

CharacterFormSources characterFormSourcesFrom(locator::Locator& registry, AuthBloc& auth);

// The picture picker the character forms and avatar pickers opened from here use; none (the
// default): the platform's, inside the app lock's pause. Tests set it to hand over files.
using CharacterPicturePicker = std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)>;
CharacterPicturePicker& characterPicturePicker();

// What the characters tab reads: the root's holder, the folders, the form's sources and the
// character-slot gate.
CharactersListServices charactersListServicesFrom(locator::Locator& registry, AuthBloc& auth);

// The id of the character made; none when the gate said no or the user left the form.
QCoro::Task<std::optional<QString>> openNewCharacterForm(QWidget* context, locator::Locator& registry,
                                                         AuthBloc& auth,
                                                         std::optional<CharacterSeed> seed = std::nullopt);

}  // namespace zt
