#pragma once
// Pieces the characters list and the character form share: the pick items of characters, the sheet that
// files characters into a folder, the confirmation before a folder goes, and duplicating a character.
//
//     const std::optional<QStringList> ids = co_await showAddCharactersToFolderSheet(this, all, folder, set);
//     co_await duplicateCharacter(this, character, u"list"_s, sources);   // the gate, the dialog, the form
//
// A duplicate run uses one request id for every attempt; a slot-limit answer goes back through the
// slot gate and the dialog reopens already making the copy. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/widgets/folders/folder_pick_item.h"
#include "features/character/domain/character.h"
#include "features/chat/domain/chat_folders.h"

class QWidget;

namespace zt {

class MediaService;
struct CharacterFormSources;

// By the names' sort keys (the given list unchanged); an item matches by name or description.
QList<FolderPickItem> characterPickItems(const QList<Character>& characters, MediaService* media = nullptr);

QCoro::Task<std::optional<QStringList>> showAddCharactersToFolderSheet(QWidget* context,
                                                                       QList<Character> characters,
                                                                       ChatFolder folder,
                                                                       ChatFolderSet folderSet,
                                                                       MediaService* media = nullptr);

// True when the user confirmed; the body only for a folder with characters.
QCoro::Task<bool> confirmDeleteCharacterFolder(QWidget* context, int characterCount, ChatFolder folder);

// `via`: "list" or "page". On a copy: the analytics event, CharacterAdded, the form on the copy and the
// success notice.
QCoro::Task<> duplicateCharacter(QWidget* context, Character character, QString via,
                                 CharacterFormSources sources);

}  // namespace zt
