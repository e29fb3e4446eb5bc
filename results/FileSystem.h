// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// The few file-system services whose calls differ per platform: making what
// was written durable, making the results folder, reading a file of it safely
// and putting a new file in place. One source file per platform implements them
// (FileSystem_posix.cpp, ...); CMake picks it.
namespace FileSystem {

// The bytes written to `file` so far are on the disk when this returns true.
bool syncFile(QFileDevice &file, QString &error);

// A file created, renamed or removed in `folder` is only there for good once
// the folder itself has reached the disk. Best effort: nothing to report.
void syncFolder(const QString &folder);

// Makes `folder` (and any missing parent) if needed, so that it can hold
// results. A folder made here is readable by its owner only.
bool prepareFolder(const QString &folder, QString &error);

enum class ReadOutcome {
    Read,
    Vanished, // nothing at `path` any more: removed since the folder was listed
    Refused, // not read; `reason` says why
};

// Reads the whole of `path` when it is a regular file, or a link to one, of at
// most `sizeLimit` bytes. A folder of results may come from anywhere (a USB
// stick): a FIFO, a device or a huge file there must neither hang nor exhaust
// the reader, so nothing else is opened for reading, and opening never blocks.
ReadOutcome readRegularFile(
    const QString &path, qint64 sizeLimit, QByteArray &content, QString &reason);

// Renames `from` to `to` in the same folder, failing (with `error`) rather
// than replacing a file that is already at `to`.
bool renameWithoutReplacing(const QString &from, const QString &to, QString &error);

} // namespace FileSystem
