// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QString>

// The few file-system services whose calls differ per platform: making what
// was written durable, making the results folder, the modes of what goes in
// it, and telling a file that can be written from one that must not be. One
// source file per platform implements them (FileSystem_posix.cpp, ...); CMake
// picks it.
namespace FileSystem {

// The bytes written to `file` so far are on the disk when this returns true.
bool syncFile(QFileDevice &file, QString &error);

// A file created, renamed or removed in `folder` is only there for good once
// the folder itself has reached the disk. False when the disk refused it; a
// folder that cannot be opened for syncing (the platform has no such call,
// or the folder may be written but not read) is taken as synced.
bool syncFolder(const QString &folder, QString &error);
// The same where nothing can be done about a failure.
void syncFolder(const QString &folder);

// Makes `folder` (and any missing parent) if needed, so that it can hold
// results. A folder made here is readable by its owner only, whatever the
// umask; one that exists keeps its mode, so that a folder prepared for a team
// stays open to the team.
bool prepareFolder(const QString &folder, QString &error);

// The permissions a new file of results in `folder` gets: its owner's, and
// read for the group when the folder's group may write in it (a team's shared
// folder). Never anything for others.
QFileDevice::Permissions newFilePermissions(const QString &folder);

// Whether a whole file may be written at `path`: true when nothing is there,
// or a regular file (or a link to one), which is then replaced. A folder, a
// FIFO, a device or a link to one of them is refused, with the reason.
bool isReplaceable(const QString &path, QString &error);

// Whether the open `file` is still the file found at `path`. It is not once
// the file or its folder has been removed or replaced: what is written to it
// then goes nowhere that anyone will look.
bool isStillAt(const QFileDevice &file, const QString &path);

} // namespace FileSystem
