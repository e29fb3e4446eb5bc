// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/FileSystem.h"

#include "platform/system/FileSystemHook.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <io.h>

#include <algorithm>

#include <windows.h>

#include <sddl.h>

using namespace Qt::Literals::StringLiterals;
using FileSystem::notRegular;
using FileSystem::tooLarge;

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// A failure a test asked for, as the C runtime's error number it gave.
bool injectedFault(FileSystem::Step step, const QString &path, FileError &error)
{
    const int injected = FileSystem::hookedError(step, path);
    if (injected == 0)
        return false;
    error = FileSystem::systemError(path, injected);
    return true;
}

// The identity of an open file: its volume and its number there.
bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION &info)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
}

// Opens whatever is at `path` without reading or writing it, a folder
// included, following links; INVALID_HANDLE_VALUE if nothing can be opened.
HANDLE openForQuery(const QString &path)
{
    return CreateFileW(wide(QDir::toNativeSeparators(path)), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The current user's SID as text ("S-1-5-21-..."), empty if it cannot be had.
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QString sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t *text = nullptr;
        if (ConvertSidToStringSidW(
                reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

// Makes `folder` with an access list of its own, not inherited from where it
// lies: full control for the user and for the system (backups, indexing), no
// one else. The analogue of mode 0700.
bool createPrivateFolder(const QString &folder, DWORD &error)
{
    const QString sid = currentUserSid();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sid.isEmpty()
        || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
            wide(u"D:P(A;OICI;FA;;;%1)(A;OICI;FA;;;SY)"_s.arg(sid)), SDDL_REVISION_1, &descriptor,
            nullptr)) {
        error = GetLastError();
        return false;
    }
    SECURITY_ATTRIBUTES attributes = { sizeof attributes, descriptor, FALSE };
    const bool made = CreateDirectoryW(wide(QDir::toNativeSeparators(folder)), &attributes);
    error = made ? ERROR_SUCCESS : GetLastError();
    LocalFree(descriptor);
    return made;
}

bool isGone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The lock is taken on one byte far beyond any end of file, not on the
// content: Windows' locks are mandatory, and a lock on the content would
// keep everyone else from reading it.
constexpr DWORD LockOffsetLow = 0xfffffffe;
constexpr DWORD LockOffsetHigh = 0x7fffffff;

bool lockRange(HANDLE handle, DWORD flags)
{
    OVERLAPPED where = {};
    where.Offset = LockOffsetLow;
    where.OffsetHigh = LockOffsetHigh;
    return LockFileEx(handle, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
}

void unlockRange(HANDLE handle)
{
    OVERLAPPED where = {};
    where.Offset = LockOffsetLow;
    where.OffsetHigh = LockOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &where);
}

// Whether another handle holds the lock of the file `handle` is open on: a
// shared lock of the same byte cannot be had then, and is let go at once
// otherwise.
bool lockedElsewhere(HANDLE handle)
{
    if (lockRange(handle, 0)) {
        unlockRange(handle);
        return false;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION;
}

} // namespace

namespace FileSystem {

int lastError()
{
    return int(GetLastError());
}

bool syncFile(QFileDevice &file, FileError &error)
{
    if (injectedFault(FileSystem::Step::SyncFile, file.fileName(), error))
        return false;
    // Qt hands out a C runtime descriptor over its own Windows handle.
    const intptr_t handle = _get_osfhandle(file.handle());
    if (handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)))
        return true;
    error = systemError(file.fileName(), handle == -1 ? ERROR_INVALID_HANDLE : GetLastError());
    return false;
}

// NTFS keeps its own journal of the entries made, renamed and removed in a
// folder; a folder's handle can still be flushed where the user may write in
// it. Where it cannot be opened so, or the file system knows no such flush,
// there is nothing more to be done and the folder counts as synced.
bool syncFolder(const QString &folder, FileError &error)
{
    if (injectedFault(FileSystem::Step::SyncFolder, folder, error))
        return false;
    HANDLE handle = CreateFileW(wide(QDir::toNativeSeparators(folder)), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    bool synced = FlushFileBuffers(handle);
    if (!synced) {
        const DWORD failure = GetLastError();
        synced = failure == ERROR_ACCESS_DENIED || failure == ERROR_INVALID_FUNCTION
            || failure == ERROR_INVALID_HANDLE || failure == ERROR_NOT_SUPPORTED
            || failure == ERROR_INVALID_PARAMETER;
        if (!synced)
            error = systemError(folder, failure);
    }
    CloseHandle(handle);
    return synced;
}

void syncFolder(const QString &folder)
{
    FileError ignored;
    syncFolder(folder, ignored);
}

// The folders above it are made with what they inherit. Under the user's
// application data, where the results go by default, that is already the user
// alone; a folder made here gets a private access list in any case. One that
// exists keeps the access its owner gave it, so that a folder prepared for a
// team stays open to the team.
bool prepareFolder(const QString &folder, FileError &error)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (injectedFault(FileSystem::Step::MakeFolder, folder, error))
        return false;
    // A plain file in the way says so below.
    if (!info.exists())
        QDir().mkpath(info.absolutePath());
    DWORD failure = ERROR_SUCCESS;
    if (createPrivateFolder(folder, failure))
        return true;
    if (failure != ERROR_ALREADY_EXISTS) {
        error = systemError(folder, failure);
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        error = systemError(folder, ERROR_DIRECTORY);
        return false;
    }
    return true;
}

// Who else may read a file is the folder's access list's to say, which the
// file inherits; the mode Qt maps onto Windows is only the read-only flag.
QFileDevice::Permissions newFilePermissions(const QString &)
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool othersMayRemoveFiles(const QString &)
{
    return false;
}

FolderAccess folderAccess(const QString &folder, FileError &error)
{
    if (injectedFault(FileSystem::Step::List, folder, error))
        return FolderAccess::Refused;
    const QString native = QDir::toNativeSeparators(folder.isEmpty() ? u"."_s : folder);
    const DWORD attributes = GetFileAttributesW(wide(native));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD failure = GetLastError();
        error = systemError(folder, failure);
        return isGone(failure) ? FolderAccess::Missing : FolderAccess::Refused;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = systemError(folder, ERROR_DIRECTORY);
        return FolderAccess::NotAFolder;
    }
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW(wide(native + u"\\*"_s), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND)
            return FolderAccess::Listable;
        error = systemError(folder, failure);
        return FolderAccess::Refused;
    }
    FindClose(search);
    return FolderAccess::Listable;
}

Lock lockFile(QFileDevice &file, FileError &error)
{
    const intptr_t handle = _get_osfhandle(file.handle());
    if (handle == -1) {
        error = systemError(file.fileName(), ERROR_INVALID_HANDLE);
        return Lock::Unavailable;
    }
    if (lockRange(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK))
        return Lock::Taken;
    const DWORD failure = GetLastError();
    if (failure == ERROR_LOCK_VIOLATION)
        return Lock::HeldElsewhere;
    error = systemError(file.fileName(), failure);
    return Lock::Unavailable;
}

bool removeIfAbandoned(const QString &path, qint64 quietMs)
{
    // Opened for reading with every sharing allowed: a writer that did not
    // allow it is still at work.
    HANDLE handle = CreateFileW(wide(QDir::toNativeSeparators(path)), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME &time) {
        return (qint64(time.dwHighDateTime) << 32) | qint64(time.dwLowDateTime);
    };
    const bool abandoned = GetFileInformationByHandle(handle, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        && GetFileType(handle) == FILE_TYPE_DISK
        && (ticks(now) - ticks(info.ftLastWriteTime)) / 10000 >= quietMs
        && !lockedElsewhere(handle);
    CloseHandle(handle);
    return abandoned && DeleteFileW(wide(QDir::toNativeSeparators(path)));
}

// Windows has no limit on the size of a process's files.
void ignoreFileSizeSignal() { }

bool isReplaceable(const QString &path, FileError &error)
{
    const DWORD attributes = GetFileAttributesW(wide(QDir::toNativeSeparators(path)));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD failure = GetLastError();
        if (isGone(failure))
            return true;
        error = systemError(path, failure);
        return false;
    }
    QString what;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        what = u"это папка"_s;
    } else {
        // CON, COM1 and their kind name devices in every folder.
        HANDLE handle = openForQuery(path);
        if (handle != INVALID_HANDLE_VALUE) {
            if (GetFileType(handle) != FILE_TYPE_DISK)
                what = u"это устройство"_s;
            CloseHandle(handle);
        }
    }
    if (what.isEmpty())
        return true;
    error = notRegular(path, what + u", а не обычный файл; ничего не изменено"_s);
    return false;
}

bool isStillAt(const QFileDevice &file, const QString &path)
{
    const intptr_t open = _get_osfhandle(file.handle());
    BY_HANDLE_FILE_INFORMATION openInfo = {};
    if (open == -1 || !identityOf(reinterpret_cast<HANDLE>(open), openInfo))
        return false;
    HANDLE named = openForQuery(path);
    BY_HANDLE_FILE_INFORMATION namedInfo = {};
    const bool same = identityOf(named, namedInfo)
        && openInfo.dwVolumeSerialNumber == namedInfo.dwVolumeSerialNumber
        && openInfo.nFileIndexHigh == namedInfo.nFileIndexHigh
        && openInfo.nFileIndexLow == namedInfo.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    return same;
}

// A folder cannot be opened for reading without backup semantics, which are
// not asked for, so it is named before the open. What the open hands back is
// then asked for its type: a name such as CON or COM1 in the folder opens a
// device, never a file on the disk, and is refused without a byte read. The
// checks after the open are the ones that count.
namespace {

    // Opens `path` for reading when it is a regular file (or a link to one) of at
    // most `sizeLimit` bytes; `file` is then open and `size` is its size.
    ReadOutcome openRegular(
        const QString &path, qint64 sizeLimit, HANDLE &file, LARGE_INTEGER &size, FileError &error)
    {
        file = INVALID_HANDLE_VALUE;
        if (injectedFault(FileSystem::Step::Read, path, error))
            return ReadOutcome::Refused;
        const QString native = QDir::toNativeSeparators(path);
        const DWORD attributes = GetFileAttributesW(wide(native));
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD failure = GetLastError();
            if (isGone(failure))
                return ReadOutcome::Vanished;
            error = systemError(path, failure);
            return ReadOutcome::Refused;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = notRegular(path, u"папка, а не обычный файл"_s);
            return ReadOutcome::Refused;
        }

        file = CreateFileW(wide(native), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            if (isGone(failure))
                return ReadOutcome::Vanished;
            error = systemError(path, failure);
            return ReadOutcome::Refused;
        }
        size = {};
        if (GetFileType(file) != FILE_TYPE_DISK) {
            error = notRegular(path, u"устройство, а не обычный файл"_s);
        } else if (!GetFileSizeEx(file, &size)) {
            error = systemError(path, GetLastError());
        } else if (size.QuadPart > sizeLimit) {
            error = tooLarge(path, size.QuadPart, sizeLimit);
        } else {
            return ReadOutcome::Read;
        }
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        return ReadOutcome::Refused;
    }

} // namespace

ReadOutcome readRegularFile(
    const QString &path, qint64 sizeLimit, QByteArray &content, FileError &error, bool *locked)
{
    content.clear();
    HANDLE file = INVALID_HANDLE_VALUE;
    LARGE_INTEGER size = {};
    ReadOutcome outcome = openRegular(path, sizeLimit, file, size, error);
    if (outcome != ReadOutcome::Read)
        return outcome;
    if (locked)
        *locked = lockedElsewhere(file);
    // A journal may still grow while it is read: read to its end, but never
    // past the limit.
    qint64 done = 0;
    content.resize(qsizetype(std::min<qint64>(size.QuadPart + 4096, sizeLimit + 1)));
    while (outcome == ReadOutcome::Read) {
        if (done == content.size()) {
            if (done > sizeLimit) {
                error = tooLarge(path, done, sizeLimit);
                outcome = ReadOutcome::Refused;
                break;
            }
            content.resize(qsizetype(std::min<qint64>(done * 2, sizeLimit + 1)));
        }
        const DWORD wanted = DWORD(std::min<qint64>(content.size() - done, 1 << 20));
        DWORD got = 0;
        if (!ReadFile(file, content.data() + done, wanted, &got, nullptr)) {
            error = systemError(path, GetLastError());
            outcome = ReadOutcome::Refused;
        } else if (got == 0) {
            break;
        }
        done += got;
    }
    CloseHandle(file);
    if (outcome == ReadOutcome::Read)
        content.resize(qsizetype(done));
    else
        content.clear();
    return outcome;
}

ReadOutcome readRegularFileInBlocks(const QString &path, qint64 sizeLimit,
    const std::function<void(QByteArrayView block)> &block, FileError &error)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    LARGE_INTEGER size = {};
    ReadOutcome outcome = openRegular(path, sizeLimit, file, size, error);
    if (outcome != ReadOutcome::Read)
        return outcome;
    QByteArray buffer(qsizetype(BlockSize), Qt::Uninitialized);
    qint64 done = 0;
    while (outcome == ReadOutcome::Read) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            error = systemError(path, GetLastError());
            outcome = ReadOutcome::Refused;
        } else if (got == 0) {
            break;
        } else {
            done += got;
            if (done > sizeLimit) {
                error = tooLarge(path, done, sizeLimit);
                outcome = ReadOutcome::Refused;
                break;
            }
            block(QByteArrayView(buffer.constData(), qsizetype(got)));
        }
    }
    CloseHandle(file);
    return outcome;
}

// Without MOVEFILE_REPLACE_EXISTING the system refuses to move onto a file
// that is there, in the same step as the move itself.
// Qt's listing serves here. `passOver` is not asked: `keep` refuses the
// names it would have passed over.
QStringList entryNames(const QString &folder, const KeepName &keep, const PassOverBytes &,
    const SeeName &hidden, FileError *failure)
{
    return entryNamesThroughQt(folder, keep, hidden, failure);
}

bool renameWithoutReplacing(const QString &from, const QString &to, FileError &error)
{
    if (injectedFault(FileSystem::Step::Rename, to, error))
        return false;
    if (MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
            MOVEFILE_WRITE_THROUGH))
        return true;
    error = systemError(to, GetLastError());
    return false;
}

bool renameReplacing(const QString &from, const QString &to, FileError &error)
{
    if (injectedFault(FileSystem::Step::Rename, to, error))
        return false;
    if (MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = systemError(to, GetLastError());
    return false;
}

} // namespace FileSystem
