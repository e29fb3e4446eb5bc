// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting for a network socket, as the connection to a results store on a
// server does while it polls for its caller's time limit: poll() on POSIX,
// WSAPoll() on Windows.
namespace SocketWait {

enum class Wait { Ready, TimedOut, Failed };

// Waits up to `timeoutMs` (negative: as long as it takes) for `socket` (as
// libpq's PQsocket() gives it) to be readable, or writable as well when
// `forWrite`. Failed when the socket itself has failed.
Wait wait(int socket, bool forWrite, int timeoutMs);

} // namespace SocketWait
