#pragma once
// Owner-only files and folders. The client's settings, caches, databases and the host's window
// settings hold private chats, pictures and account data; on a machine shared by several users no one
// but their owner may read them, so everything the client writes goes through these helpers:
//
//     if (!private_files::ensureFolder(folder)) { … }        // folders 0700
//     QSaveFile out(path);
//     if (!out.open(QIODevice::WriteOnly) || !private_files::restrict(out)) { … }  // files 0600
//
// `restrict` on an open file sets the permissions of what is being written (a QSaveFile's temporary
// file, so the committed file is owner-only from its first byte on). Windows has no such modes: there
// the client's files live in the user's own application data folders (roaming and local), whose
// access rules keep other users out, so the calls set nothing and only check that the file or folder
// is there (ensureFolder still creates it).
// Any thread; no state.

#include <QFileDevice>
#include <QString>

namespace zt::private_files {

constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates `path` with the parents it lacks; `path` and every folder created on the way are made
// owner-only (parents that were there stay as they are). False when it cannot be created or made so.
bool ensureFolder(const QString& path);

// Makes an existing file (kFile) or folder (kFolder) owner-only. False when it is not there or keeps
// other permissions.
bool restrict(const QString& path);

// Makes an open file owner-only before anything is written to it.
bool restrict(QFileDevice& file);

}  // namespace zt::private_files
