// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting for the socket of a connection to the server, the one call whose
// form differs per platform (poll() and WSAPoll()); one source file each.
namespace ServerSocket {

enum class Wait { Ready, TimedOut, Failed };

// Waits up to `timeoutMs` for `socket` (as libpq's PQsocket() gives it) to
// be readable, or writable as well when `forWrite`.
Wait wait(int socket, bool forWrite, int timeoutMs);

} // namespace ServerSocket
