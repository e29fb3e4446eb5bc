// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemErrors.h"

namespace SystemErrors {

// Takes the first match in the platform's table; code 0 and codes not listed there give Other.
FileError::Kind kindOf(int code)
{
    for (const Known &known : knownErrors()) {
        if (code != 0 && code == known.error)
            return known.kind;
    }
    return FileError::Kind::Other;
}

} // namespace SystemErrors
