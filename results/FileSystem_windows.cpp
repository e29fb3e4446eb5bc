// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <io.h>

#include <windows.h>

#include <sddl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString systemError(const QString &path, DWORD error)
{
    return QDir::toNativeSeparators(path) + u": "_s + qt_error_string(int(error));
}

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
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

} // namespace

namespace FileSystem {

bool syncFile(QFileDevice &file, QString &error)
{
    // Qt hands out a C runtime descriptor over its own Windows handle.
    const intptr_t handle = _get_osfhandle(file.handle());
    if (handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)))
        return true;
    error = systemError(file.fileName(), handle == -1 ? ERROR_INVALID_HANDLE : GetLastError());
    return false;
}

// Nothing to do, and nothing that could be done: NTFS keeps its own journal of
// the entries made, renamed and removed in a folder, and Windows offers no
// flush of a folder handle (only of a whole volume, for administrators). A
// file's contents are flushed by syncFile, and Qt's atomic replace of a
// record flushes the file before it moves it into place.
void syncFolder(const QString &) { }

// The folders above it are made with what they inherit. Under the user's
// application data, where the results go by default, that is already the user
// alone; a folder made here gets a private access list in any case. One that
// exists keeps the access its owner gave it.
bool prepareFolder(const QString &folder, QString &error)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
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

} // namespace FileSystem
