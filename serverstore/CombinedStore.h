// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsStore.h"

#include <memory>
#include <vector>

// Several stores read as one: folders and servers together, as several
// folders are. Each assessment counts once, however many of them hold it: a
// finished record wins over a journal, copies that differ are named and none
// of them used, as a folder store decides among its folders. The first store
// is the one written to, imported into.
class CombinedStore : public ResultsStore
{
public:
    explicit CombinedStore(std::vector<std::unique_ptr<ResultsStore>> parts);
    ~CombinedStore() override;

    QStringList locations() const override;
    QList<ResultsError> unreachable() const override;
    // The keys go to every part; sealed files in any part count.
    void setKeys(const Keys &keys) override;
    bool holdsSealed() const override;
    bool holdsSealedOf(const QString &idOrPrefix) const override;
    using ResultsStore::read;
    Reading read(const ReadRequest &request) const override;
    QByteArray changeMark() const override;

    std::unique_ptr<Journal> startJournal(const Record &record, ResultsError &error) override;
    bool takeOver(Journal &journal, ResultsError &error) override;
    using ResultsStore::writeRecord;
    bool writeRecord(const Record &record, ResultsError &error, QByteArray *written) override;
    QString journalLocation(const Record &record) const override;
    QString recordLocation(const Record &record) const override;
    void removeLeftovers() const override;
    bool findResumable(const QString &id, Resumable &found, ResumeRefusal &refusal) const override;
    std::unique_ptr<Journal> resumeJournal(const Resumable &found, const QDateTime &at,
        Record &record, ResumeRefusal &refusal) override;
    bool importFrom(const QStringList &sources, ImportSummary &summary,
        QList<ResultsError> &failure, qsizetype budget = ExternalSort::DefaultBudget) override;
    bool exportTo(
        const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const override;

    // What tells two copies of one assessment apart as Record::sameContent()
    // does, in 32 bytes.
    static QByteArray contentDigest(const Record &record);

private:
    ResultsStore &first() const { return *m_parts.front(); }

    std::vector<std::unique_ptr<ResultsStore>> m_parts;
};
