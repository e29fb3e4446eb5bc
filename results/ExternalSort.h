// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryFile;

// Sorts items of bytes in a bounded amount of memory, however many there are:
// items are held until they fill the budget, then sorted and put aside in a
// temporary file of their own (readable by its owner only, removed with the
// sort), and the files are merged as the items are read back. An item is a
// row of fields made with appendField(); the first `keyFields` fields are its
// key, compared field by field as strings of bytes (see orderedNumber() and
// orderedText() for keys that sort as numbers and as Qt sorts strings). Items
// of equal keys come back in no particular order.
class ExternalSort
{
public:
    // What a sort holds unless told otherwise: enough that a folder of tens
    // of thousands of records is sorted without a file.
    static constexpr qsizetype DefaultBudget = 16 * 1024 * 1024;
    // A budget that is never reached: nothing is put aside.
    static constexpr qsizetype Unbounded = -1;

    // With no `spillFolder` (an empty path) nothing is put aside.
    ExternalSort(int keyFields, const QString &spillFolder, qsizetype budget = DefaultBudget);
    ~ExternalSort();

    ExternalSort(const ExternalSort &) = delete;
    ExternalSort &operator=(const ExternalSort &) = delete;

    // Items that cannot be put aside (no file can be made or written in
    // `spillFolder`) are held in memory instead, whatever the budget. False,
    // with error() set, once what was put aside could not be read back; the
    // sort is then of no use.
    bool add(QByteArrayView item);
    // No more items; those added are read back in order with next().
    bool finish();
    // The next item in order, into `item`; false at the end, and when what
    // was put aside could not be read back (error() then says why).
    bool next(QByteArray &item);

    const QString &error() const { return m_error; }
    qsizetype count() const { return m_count; }
    // How many temporary files the items were put aside in.
    qsizetype spills() const { return qsizetype(m_runs.size()); }
    // The paths of those files. Where the system can, they have none until
    // asked (and so none is left behind by a crash); once asked, each is named
    // in the folder until the sort ends.
    QStringList files() const;

    static void appendField(QByteArray &item, QByteArrayView field);
    // The field of `item` at `index` (0 for the first).
    static QByteArrayView field(QByteArrayView item, int index);

    // Eight bytes that sort as `number` does among the others so made.
    static QByteArray orderedNumber(qint64 number);
    static qint64 fromOrderedNumber(QByteArrayView bytes);
    // Bytes that sort as QString's operator< sorts `text` (by its UTF-16
    // code units), and the text they hold.
    static QByteArray orderedText(const QString &text);
    static QString fromOrderedText(QByteArrayView bytes);

private:
    struct Span
    {
        qsizetype at;
        qsizetype size;
    };
    struct Run;

    using Runs = std::vector<std::unique_ptr<Run>>;

    bool less(QByteArrayView a, QByteArrayView b) const;
    auto laterRun() const
    {
        return [this](const Run *a, const Run *b) { return lessRun(b, a); };
    }
    bool lessRun(const Run *a, const Run *b) const;
    void sortHeld();
    bool spill();
    std::unique_ptr<Run> newRun();
    bool put(Run &run, QByteArray &piece, QByteArrayView item);
    bool close(Run &run, QByteArray &piece);
    bool writeOut(Run &run, QByteArray &piece);
    bool holdFromNowOn();
    // Reads the runs from `from` to `to` from their starts, for takeLeast().
    bool startMerge(Runs::iterator from, Runs::iterator to);
    bool takeLeast(QByteArray &item);
    bool fail(const QString &error);

    const int m_keyFields;
    const QString m_spillFolder;
    qsizetype m_budget;
    QByteArray m_held;
    std::vector<Span> m_spans;
    Runs m_runs;
    std::vector<Run *> m_heap; // the runs being merged that are not yet read to the end
    std::size_t m_nextHeld = 0;
    bool m_finished = false;
    qsizetype m_count = 0;
    QString m_error;
};
