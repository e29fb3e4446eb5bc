// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SocketWait.h"

#include <cerrno>

#include <poll.h>

namespace SocketWait {

// Polls one socket for input, and for room to write as well if asked.
Wait wait(int socket, bool forWrite, int timeoutMs)
{
    pollfd entry {};
    entry.fd = socket;
    entry.events = short(POLLIN | (forWrite ? POLLOUT : 0));
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0)
        return Wait::Ready;
    // A signal can end the wait early; that too counts as TimedOut, not Failed.
    if (ready == 0 || errno == EINTR)
        return Wait::TimedOut;
    return Wait::Failed;
}

} // namespace SocketWait
