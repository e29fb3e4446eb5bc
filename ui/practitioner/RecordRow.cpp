// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordRow.h"

#include "reports/Comparison.h"
#include "reports/ReportText.h"

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns assessment records into rows that carry the shown texts, search names, sort keys and
// quality flags, so that later sorting or comparing need not go back to the record.
// RecordRow::of() spreads the records over threads; each runs from() and then placeIn() for a
// record and writes the result to that record's own slot. The threads share a pool of collators,
// each lent to one borrower at a time. The pool and listCollator() are built from the same
// settings, so both give one order. The remaining methods compare finished rows and put their
// flags into words.
QCollator makeCollator()
{
    QCollator russian { QLocale(QLocale::Russian, QLocale::Russia) };
    russian.setCaseSensitivity(Qt::CaseInsensitive);
    russian.setNumericMode(true);
    return russian;
}

// Collators lent to the reading threads, one at a time each: a collator is
// not shared between threads, and one kept per thread (thread_local) is not
// safely destroyed where threads come and go (MinGW's runtime).
class Collators
{
public:
    // Makes a collator only when none is free, so the pool grows no larger than the greatest
    // number lent out at once.
    std::unique_ptr<QCollator> take()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_free.empty())
            return std::make_unique<QCollator>(makeCollator());
        // Moving out leaves a null pointer at the back, which must be popped before the lock is
        // released, or the next borrower would get it.
        std::unique_ptr<QCollator> collator = std::move(m_free.back());
        m_free.pop_back();
        return collator;
    }
    void give(std::unique_ptr<QCollator> collator)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_free.push_back(std::move(collator));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<QCollator>> m_free;
};

// A function-local static is initialised once even if several threads make the first call
// together.
Collators &collators()
{
    static Collators lent;
    return lent;
}

} // namespace

const QCollator &listCollator()
{
    static const QCollator collator = makeCollator();
    return collator;
}

RecordRow RecordRow::from(const Record &record)
{
    RecordRow row;
    row.id = record.id;
    row.file = record.fileName;
    row.started = record.started;
    row.finished = record.finished;
    row.form = record.form;
    row.formText = record.formText.simplified();
    row.subjectName = record.subjectName.simplified();
    row.subjectJob = record.subjectJob.simplified();
    row.assessorName = record.assessorName.simplified();
    row.assessorJob = record.assessorJob.simplified();
    row.manager = Comparison::normalizedName(record.subjectName);
    // A self-assessment's assessor is its subject: it is neither searched
    // nor sorted by.
    if (record.form != 0)
        row.assessor = Comparison::normalizedName(record.assessorName);
    row.status = ReportText::status(record);
    // Finished assessments sort after every unfinished one: with all ItemCount items answered but
    // not yet complete, a record gets ItemCount, still one below a finished one.
    row.statusOrder = record.complete ? Scoring::ItemCount + 1 : record.answeredCount();
    row.complete = record.complete;
    row.running = record.running;
    row.flags = ScaleProfile::qualityFlags(record);
    std::unique_ptr<QCollator> collator = collators().take();
    row.subjectOrder = collator->sortKey(row.subjectName);
    // Every self-assessment gets the key of the same dash, so they stand together when sorted by
    // assessor, although assessorName keeps the name from the record.
    row.assessorOrder = collator->sortKey(record.form == 0 ? u"—"_s : row.assessorName);
    collators().give(std::move(collator));
    return row;
}

// The first folder whose path begins `file` wins. With no match, or fewer than two folders,
// `folder` keeps the value it had, 0 in a new row.
void RecordRow::placeIn(const QStringList &folders)
{
    // One folder's files are named without it.
    if (folders.size() < 2)
        return;
    for (int at = 0; at < int(folders.size()); ++at) {
        const QString path = QDir::toNativeSeparators(QDir(folders.at(at)).filePath(QString()));
        if (file.startsWith(path)) {
            folder = at;
            return;
        }
    }
}

QList<RecordRow> RecordRow::of(const QList<Record> &records, const QStringList &folders)
{
    // Made at full size beforehand, so that threads fill separate elements and the list never
    // reallocates under them. The raw pointer is taken before any thread starts, which leaves no
    // detaching to happen inside them.
    QList<RecordRow> rows(records.size());
    RecordRow *out = rows.data();
    std::atomic<qsizetype> next { 0 };
    const auto work = [&] {
        constexpr qsizetype Chunk = 256;
        // Each fetch_add claims a run of 256 that no other thread gets. With 600 records the
        // claims are 0–255, 256–511 and 512–599, the last cut short by the min() below; the next
        // claim starts at 768 and ends the loop.
        for (qsizetype first = next.fetch_add(Chunk); first < records.size();
             first = next.fetch_add(Chunk)) {
            const qsizetype last = std::min(records.size(), first + Chunk);
            for (qsizetype at = first; at < last; ++at) {
                out[at] = from(records.at(at));
                out[at].placeIn(folders);
            }
        }
    };
    // One thread per 1024 records, up to the core count: 5000 records give 4 threads, while fewer
    // than 2048 stay on the calling thread. The inner max() keeps the upper bound from falling
    // below the lower, which clamp() requires.
    const int threads = int(
        std::clamp<qsizetype>(records.size() / 1024, 1, std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> helpers;
    // Counts from 1 because the caller does a share of the work itself.
    for (int thread = 1; thread < threads; ++thread)
        helpers.emplace_back(work);
    work();
    // The helpers use this function's locals by reference, so they must all end before it returns.
    for (std::thread &helper : helpers)
        helper.join();
    return rows;
}

// The two sort keys are not compared: from() derives them from the names and the form, which are.
// A field added to the row has to be added here too, or a change in it alone goes unnoticed.
bool RecordRow::sameAs(const RecordRow &other) const
{
    // Ties references, not copies; they point into the flags passed in, which outlive the
    // comparison.
    const auto flagsOf = [](const ScaleProfile::QualityFlags &of) {
        return std::tie(of.timed, of.fast, of.scored, of.unscored, of.extreme, of.longestRun,
            of.runScore, of.runFirstItem);
    };
    return id == other.id && file == other.file && folder == other.folder
        && started == other.started && finished == other.finished && form == other.form
        && formText == other.formText && subjectName == other.subjectName
        && subjectJob == other.subjectJob && assessorName == other.assessorName
        && assessorJob == other.assessorJob && manager == other.manager
        && assessor == other.assessor && status == other.status && statusOrder == other.statusOrder
        && complete == other.complete && running == other.running
        && flagsOf(flags) == flagsOf(other.flags);
}

// Tests the same three flags as raisedCount(), so the two must be changed together for the count
// to match the words.
QStringList RecordRow::raised() const
{
    QStringList raised;
    if (flags.fastFlagged())
        raised << u"быстрые ответы"_s;
    if (flags.runFlagged())
        raised << u"серия"_s;
    if (flags.extremeFlagged())
        raised << u"крайние оценки"_s;
    return raised;
}

QString RecordRow::qualityDetails() const
{
    const auto mark
        = [](bool raised) { return raised ? u' ' + ReportText::flagMark() : QString(); };
    QStringList lines;
    // With no timed answers there is nothing to count the fast ones out of, so the line is left
    // out.
    if (flags.timed > 0) {
        lines << u"Ответы быстрее 1\u00A0с: %1\u00A0из\u00A0%2%3"_s.arg(flags.fast)
                     .arg(flags.timed)
                     .arg(mark(flags.fastFlagged()));
    }
    lines << u"Самая длинная серия одинаковых оценок подряд: %1%2"_s.arg(flags.longestRun)
                 .arg(mark(flags.runFlagged()));
    // The percent sign after %1 has no digit behind it, so arg() leaves it in the text as it is.
    lines << u"Крайние оценки (1 или 7): %1\u00A0% оцененных пунктов%2"_s
                 .arg(flags.extremePercent())
                 .arg(mark(flags.extremeFlagged()));
    lines << u"Пункты без оценки: %1"_s.arg(flags.unscored);
    return lines.join(u'\n');
}
