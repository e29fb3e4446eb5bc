// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SocketWait.h"

#include <winsock2.h>

namespace SocketWait {

// Waits on one socket through WSAPoll for incoming data, and also for room to write when forWrite
// is set.
Wait wait(int socket, bool forWrite, int timeoutMs)
{
    WSAPOLLFD entry {};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = short(POLLRDNORM | (forWrite ? POLLWRNORM : 0));
    const int ready = WSAPoll(&entry, 1, timeoutMs);
    // Errors and hang-ups count as ready too, since revents is not examined.
    if (ready > 0)
        return Wait::Ready;
    if (ready == 0)
        return Wait::TimedOut;
    return Wait::Failed;
}

} // namespace SocketWait
