// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsStore.h"
#include "serverstore/ServerConnection.h"

#include <QStringList>

#include <memory>

// The store of results locations, each a results folder or a server (a
// PostgreSQL connection string or URI, ServerConnection::isConnectionString()):
// the folders read as one folder store, each server a server store, and
// several read together as one (CombinedStore). The first location is the
// one written to. `prompt` asks for a server's password where it wants one
// and no password file has it.
namespace ResultsStores {

std::unique_ptr<ResultsStore> open(
    const QStringList &locations, const ServerConnection::PasswordPrompt &prompt = {});

} // namespace ResultsStores
