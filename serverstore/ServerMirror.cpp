// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerMirror.h"

#include "serverstore/ServerConnection.h"

// Hands journal lines and records straight to a ServerUploader and turns the uploader's status
// into the one the keeper's listeners read. The uploader's callback and setChanged() share
// m_changed under m_changedMutex, so a listener can be set or replaced after the uploader exists.
// m_server is taken from the settings before they are moved into the uploader.
ServerMirror::ServerMirror(ServerUploader::Settings settings)
    : m_server(ServerConnection::describe(settings.conninfo))
{
    // The uploader's word goes to whoever is listening by then.
    m_uploader = std::make_unique<ServerUploader>(std::move(settings), [this] {
        std::function<void()> changed;
        {
            // Copied under the lock and called after it, so that a listener which itself calls
            // setChanged() does not wait for a mutex its own thread holds.
            const std::lock_guard lock(m_changedMutex);
            changed = m_changed;
        }
        if (changed)
            changed();
    });
}

// The uploader stops before what it tells goes.
ServerMirror::~ServerMirror()
{
    m_uploader.reset();
}

void ServerMirror::startJournal(const QString &stem, const QByteArray &lines)
{
    m_uploader->startJournal(stem, lines);
}

void ServerMirror::appendLines(const QByteArray &lines, int answers)
{
    m_uploader->appendLines(lines, answers);
}

void ServerMirror::putRecord(const QByteArray &content)
{
    m_uploader->putRecord(content);
}

ResultsMirror::Status ServerMirror::status() const
{
    const ServerUploader::Status sending = m_uploader->status();
    Status status;
    status.answersWaiting = sending.answersWaiting;
    status.recordWaiting = sending.recordPending;
    status.error = resultsError(sending.error, m_server, ResultsError::Step::Write);
    return status;
}

void ServerMirror::setChanged(std::function<void()> changed)
{
    const std::lock_guard lock(m_changedMutex);
    m_changed = std::move(changed);
}
