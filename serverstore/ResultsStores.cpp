// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ResultsStores.h"

#include "results/FolderStore.h"
#include "serverstore/CombinedStore.h"
#include "serverstore/ServerStore.h"

#include <QDir>

#include <vector>

namespace ResultsStores {

// The folders stay together in one folder store, at the place of the first
// of them, so that they read as several folders always have.
std::unique_ptr<ResultsStore> open(
    const QStringList &locations, const ServerConnection::PasswordPrompt &prompt)
{
    std::vector<std::unique_ptr<ResultsStore>> parts;
    QStringList folders;
    qsizetype foldersAt = -1;
    for (const QString &location : locations) {
        if (ServerConnection::isConnectionString(location)) {
            parts.push_back(std::make_unique<ServerStore>(location.trimmed().toUtf8(), prompt));
        } else {
            if (foldersAt < 0) {
                foldersAt = qsizetype(parts.size());
                parts.push_back(nullptr);
            }
            folders << QDir::cleanPath(location);
        }
    }
    if (foldersAt >= 0)
        parts[std::size_t(foldersAt)] = std::make_unique<FolderStore>(folders);
    if (parts.size() == 1)
        return std::move(parts.front());
    return std::make_unique<CombinedStore>(std::move(parts));
}

} // namespace ResultsStores
