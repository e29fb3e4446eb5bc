// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

namespace SystemErrors {

// Looks an error code up in the platform's knownErrors() table; zero and unlisted codes come out
// as Other.
ResultsError::Kind kindOf(int code)
{
    for (const Known &known : knownErrors()) {
        if (code != 0 && code == known.error)
            return known.kind;
    }
    return ResultsError::Kind::Other;
}

} // namespace SystemErrors
