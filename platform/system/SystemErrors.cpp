// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

namespace SystemErrors {

Kind kindOf(const QString &reason)
{
    for (const Known &known : knownErrors()) {
        if (reason.endsWith(qt_error_string(known.error)))
            return known.kind;
    }
    return Kind::Other;
}

} // namespace SystemErrors
