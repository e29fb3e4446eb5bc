// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system/FileError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>

// The few file-system services whose calls differ per platform: writing and
// making durable what was written, making the results folder, the modes of
// what goes in it, reading a file of it safely, and putting a new file in
// place. One source file per platform implements them (posix/FileSystem.cpp,
// ...); CMake picks it. Every write of results goes through here, so that a
// test can make any step of it fail as a full or vanished disk would
// (FileSystemHook.h). A failure is told as a FileError: its kind, the
// system's code, the path and the system's message.
namespace FileSystem {

// The failure the system's error `code` is for `path`.
FileError systemError(const QString &path, int code);
// A file of `size` bytes refused where no file may have more than `sizeLimit`.
FileError tooLarge(const QString &path, qint64 size, qint64 sizeLimit);
// Something other than a regular file where one should be, `detail` saying what.
FileError notRegular(const QString &path, const QString &detail);
// The failure of the call on `file` that has just failed: the system's code
// as that call left it, the file's name and Qt's message. Called at once,
// before anything else can change the code.
FileError fileError(const QFileDevice &file);
// The system's code for the call on this thread that has just failed: errno,
// or on Windows GetLastError().
int lastError();

// Writes all of `bytes` to `file`, or says why not.
bool writeAll(QFileDevice &file, const QByteArray &bytes, FileError &error);
// Hands what `file` buffers to the system, or says why it could not.
bool flush(QFileDevice &file, FileError &error);

// The bytes written to `file` so far are on the disk when this returns true.
bool syncFile(QFileDevice &file, FileError &error);

// A file created, renamed or removed in `folder` is only there for good once
// the folder itself has reached the disk. False when the disk refused it; a
// folder that cannot be opened for syncing (the platform has no such call,
// or the folder may be written but not read) is taken as synced.
bool syncFolder(const QString &folder, FileError &error);
// The same where nothing can be done about a failure.
void syncFolder(const QString &folder);

// Makes `folder` (and any missing parent) if needed, so that it can hold
// results. A folder made here is readable by its owner only, whatever the
// umask, unless it is made in a team's shared folder (setgid, the group may
// write there): it then keeps the team's group and its access, as the folder
// it is made in has it. One that exists keeps its mode, so that a folder
// prepared for a team stays open to the team.
bool prepareFolder(const QString &folder, FileError &error);

// The permissions a new file of results in `folder` gets: its owner's, and
// read for the group when the folder's group may write in it (a team's shared
// folder). Never anything for others.
QFileDevice::Permissions newFilePermissions(const QString &folder);

// Whether others than the owner may remove or rename the files in `folder`,
// whoever made them: a folder the group or everyone may write in, without
// the sticky bit (chmod +t: then only a file's owner removes it). In such a
// shared folder one participant can delete or replace another's results.
// Windows keeps this in access lists (the installer sets one): false there.
bool othersMayRemoveFiles(const QString &folder);

// Whether a whole file may be written at `path`: true when nothing is there,
// or a regular file (or a link to one), which is then replaced. A folder, a
// FIFO, a device or a link to one of them is refused, with the reason.
bool isReplaceable(const QString &path, FileError &error);

// Whether the open `file` is still the file found at `path`. It is not once
// the file or its folder has been removed or replaced: what is written to it
// then goes nowhere that anyone will look.
bool isStillAt(const QFileDevice &file, const QString &path);

// Whether `folder` can be listed: Missing when nothing is there, NotAFolder
// when a file is there or on the way, Refused (with `error`) when it cannot
// be opened or read, as a folder the user may not read.
enum class FolderAccess { Listable, Missing, NotAFolder, Refused };
FolderAccess folderAccess(const QString &folder, FileError &error);

// The lock that marks a file as in use: an assessment's journal while a window
// holds it, a temporary file while it is written. It goes with the process
// (a crash, a kill) or when `file` is closed; it never stops anyone reading
// the file. HeldElsewhere when another process, or another open of the file,
// holds it; Unavailable (with `error`) where the file system has no locks,
// as some network shares.
enum class Lock { Taken, HeldElsewhere, Unavailable };
Lock lockFile(QFileDevice &file, FileError &error);

// Removes `path` if it is a regular file that nobody holds the lock of and
// that nobody has written to for `quietMs` milliseconds: something the
// program left behind when it was stopped while writing. True if removed.
bool removeIfAbandoned(const QString &path, qint64 quietMs);

// Writing past a file size limit (RLIMIT_FSIZE) ends the process unless the
// signal is ignored; ignored, the write fails as on a full disk, and is
// handled so. Nothing to do where there is no such limit.
void ignoreFileSizeSignal();

enum class ReadOutcome {
    Read,
    Vanished, // nothing at `path` any more: removed since the folder was listed
    Refused, // not read; `error` says why
};

// Reads the whole of `path` when it is a regular file, or a link to one, of at
// most `sizeLimit` bytes. A folder of results may come from anywhere (a USB
// stick): a FIFO, a device or a huge file there must neither hang nor exhaust
// the reader, so nothing else is opened for reading, and opening never blocks.
// `locked`, when given, is told whether the file's lock (lockFile()) is held.
ReadOutcome readRegularFile(const QString &path, qint64 sizeLimit, QByteArray &content,
    FileError &error, bool *locked = nullptr);
// The same, handing the content to `block` as it is read, a piece of at most
// BlockSize bytes at a time: a large file is checked without being held.
// What `block` saw before a refusal is to be thrown away.
inline constexpr qint64 BlockSize = 256 * 1024;
ReadOutcome readRegularFileInBlocks(const QString &path, qint64 sizeLimit,
    const std::function<void(QByteArrayView block)> &block, FileError &error);

// The names of everything in `folder` (files, folders, links, whatever else)
// that `keep` lets through, in no particular order, without "." and ".." and
// without hidden entries (a name that begins with a dot; on Windows also a
// file marked hidden). The same names as
// QDirIterator(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
// gives on POSIX, without the file information Qt gathers for each: a folder
// of 100,000 records is listed several times faster, and only the names kept
// are held.
// `passOver`, when given, sees each name first as the bytes the platform
// lists, and a name it passes over is never decoded; it must pass over only
// names that `keep` would refuse. `hidden`, when given, is handed each hidden
// name instead. When the folder cannot be listed, or its listing breaks off,
// `failure` (when given) says why; it is left as it was otherwise.
using KeepName = std::function<bool(const QString &name)>;
using PassOverBytes = std::function<bool(const char *name, std::size_t length)>;
using SeeName = std::function<void(const QString &name)>;
QStringList entryNames(const QString &folder, const KeepName &keep,
    const PassOverBytes &passOver = {}, const SeeName &hidden = {}, FileError *failure = nullptr);
// That listing done through QDirIterator, for a platform with no faster way
// (FileSystem.cpp).
QStringList entryNamesThroughQt(const QString &folder, const KeepName &keep,
    const SeeName &hidden = {}, FileError *failure = nullptr);

// Renames `from` to `to` in the same folder, failing (with `error`) rather
// than replacing a file that is already at `to`.
bool renameWithoutReplacing(const QString &from, const QString &to, FileError &error);
// Renames `from` to `to` in the same folder, replacing what is at `to` in one step.
bool renameReplacing(const QString &from, const QString &to, FileError &error);

} // namespace FileSystem
