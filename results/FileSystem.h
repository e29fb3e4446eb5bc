// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFileDevice;

// The few file-system services whose calls differ per platform: making what
// was written durable, and making the results folder. One source file per
// platform implements them (FileSystem_posix.cpp, ...); CMake picks it.
namespace FileSystem {

// The bytes written to `file` so far are on the disk when this returns true.
bool syncFile(QFileDevice &file, QString &error);

// A file created, renamed or removed in `folder` is only there for good once
// the folder itself has reached the disk. Best effort: nothing to report.
void syncFolder(const QString &folder);

// Makes `folder` (and any missing parent) if needed, so that it can hold
// results. A folder made here is readable by its owner only.
bool prepareFolder(const QString &folder, QString &error);

} // namespace FileSystem
