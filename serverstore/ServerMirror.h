// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsMirror.h"
#include "serverstore/ServerUploader.h"

#include <functional>
#include <memory>
#include <mutex>

// The server of an organisation as the keeper's second place: what the
// participant's program keeps in its folder, sent on by a ServerUploader, and
// how the sending goes told as the keeper's listeners take it.
class ServerMirror : public ResultsMirror
{
public:
    explicit ServerMirror(ServerUploader::Settings settings);
    ~ServerMirror() override;

    void startJournal(const QString &stem, const QByteArray &lines) override;
    void appendLines(const QByteArray &lines, int answers) override;
    void putRecord(const QByteArray &content) override;
    Status status() const override;
    void setChanged(std::function<void()> changed) override;

    ServerUploader &uploader() { return *m_uploader; }

private:
    QString m_server; // as messages name it
    std::mutex m_changedMutex;
    std::function<void()> m_changed;
    std::unique_ptr<ServerUploader> m_uploader;
};
