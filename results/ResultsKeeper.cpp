// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsKeeper.h"

#include "assessment/AssessmentState.h"
#include "content/ScoringKey.h"
#include "results/OrderedWriter.h"

#include <QDir>
#include <QObject>

using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime now()
{
    const QDateTime time = QDateTime::currentDateTime();
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

} // namespace

ResultsKeeper::ResultsKeeper(std::unique_ptr<ResultsStore> store)
    : m_store(std::move(store))
    , m_writer(std::make_unique<OrderedWriter>())
    , m_home(std::make_unique<QObject>())
{ }

// The lines still queued are written; what became of them is not told, since
// the listener may be gone already. The journal's lock goes with it. The
// mirror stops first: nothing it says comes any more.
ResultsKeeper::~ResultsKeeper()
{
    m_writer.reset();
    m_mirror.reset();
    m_journal.reset();
}

void ResultsKeeper::setMirror(std::unique_ptr<ResultsMirror> mirror)
{
    m_mirror = std::move(mirror);
    if (!m_mirror)
        return;
    // Told on the keeper's thread, once for however many changes came.
    m_mirror->setChanged([this] {
        if (!m_sendingPosted.exchange(true))
            QMetaObject::invokeMethod(
                m_home.get(), [this] { tellSending(); }, Qt::QueuedConnection);
    });
}

void ResultsKeeper::tellSending()
{
    m_sendingPosted = false;
    if (!m_mirror)
        return;
    const ResultsMirror::Status now = m_mirror->status();
    if (now == m_sendingTold)
        return;
    m_sendingTold = now;
    if (m_listener)
        m_listener->sending(now);
}

// The journal as the store keeps it, from its first line: a test started or
// taken up again.
void ResultsKeeper::mirrorJournal()
{
    if (!m_mirror || !m_journal)
        return;
    const QByteArray lines = m_journal->lines();
    m_mirrored = lines.size();
    m_mirror->startJournal(RecordFormat::fileStem(m_record.started, m_record.id), lines);
}

// On the writer's thread, once the journal has the lines: what it keeps of
// them, whether or not the disk took them.
void ResultsKeeper::mirrorLines(int answers)
{
    if (!m_mirror)
        return;
    const QByteArray lines = m_journal->lines();
    const qsizetype whole = lines.lastIndexOf('\n') + 1;
    if (whole <= m_mirrored)
        return;
    m_mirror->appendLines(lines.mid(m_mirrored, whole - m_mirrored), answers);
    m_mirrored = whole;
}

QString ResultsKeeper::location() const
{
    return m_store->locations().value(0);
}

QString ResultsKeeper::journalPath() const
{
    return m_stage == Stage::Idle ? QString() : m_store->journalLocation(m_record);
}

QString ResultsKeeper::recordPath() const
{
    return m_stage == Stage::Idle ? QString() : m_store->recordLocation(m_record);
}

bool ResultsKeeper::hasUnsavedAnswers()
{
    waitForWrites();
    switch (m_stage) {
    case Stage::Running:
        return !m_journal->isCurrent();
    case Stage::Finished:
        return true;
    case Stage::Idle:
    case Stage::Saved:
    case Stage::GivenUp:
        break;
    }
    return false;
}

// The one place where a test's keeping begins, started or resumed.
void ResultsKeeper::begin(const Record &record, std::unique_ptr<ResultsStore::Journal> journal)
{
    m_record = record;
    m_journal = std::move(journal);
    m_stage = Stage::Running;
    m_lastError = {};
    mirrorJournal();
}

void ResultsKeeper::prepare(const AssessmentState &state)
{
    Record record;
    record.programVersion = QStringLiteral(KVIR_VERSION);
    record.form = state.form;
    record.formText = state.formText;
    record.subjectName = state.subjectName;
    record.subjectJob = state.subjectJob;
    record.assessorName = state.assessorName;
    record.assessorJob = state.assessorJob;
    record.started = now();
    record.id = RecordFormat::newId(record.started);
    m_starting = record;
}

bool ResultsKeeper::start(const AssessmentState &state)
{
    waitForWrites();
    prepare(state);
    return startIn(nullptr);
}

bool ResultsKeeper::startIn(std::unique_ptr<ResultsStore> store)
{
    if (m_starting.id.isEmpty())
        return false;
    waitForWrites();
    // Another folder, chosen when this one failed, is sealed for the same
    // practitioner: a stick is no less likely to be lost.
    if (store)
        store->setKeys(m_store->keys());
    ResultsStore &where = store ? *store : *m_store;
    ResultsError error;
    std::unique_ptr<ResultsStore::Journal> journal = where.startJournal(m_starting, error);
    if (!journal) {
        journalFailed(error);
        return false;
    }
    adopt(std::move(store), std::move(journal));
    return true;
}

void ResultsKeeper::startLater(const AssessmentState &state)
{
    prepare(state);
    startLaterIn(nullptr);
}

// The writer makes the journal after whatever it still has to write of an
// earlier test; until it is told, the keeper's own thread leaves the stores,
// the journals and the test to start alone.
void ResultsKeeper::startLaterIn(std::unique_ptr<ResultsStore> store)
{
    if (m_starting.id.isEmpty())
        return;
    if (store)
        store->setKeys(m_store->keys());
    m_startingIn = std::move(store);
    m_writer->post([this] {
        ResultsError error;
        std::unique_ptr<ResultsStore::Journal> journal
            = (m_startingIn ? *m_startingIn : *m_store).startJournal(m_starting, error);
        const std::lock_guard lock(m_sharedMutex);
        const bool made = journal != nullptr;
        m_madeJournal = std::move(journal);
        queueOutcome({ !made, error, m_answersBehind, Outcome::Start });
    });
}

void ResultsKeeper::journalMade(bool made, const ResultsError &error)
{
    std::unique_ptr<ResultsStore> store = std::move(m_startingIn);
    if (!made) {
        m_lastError = error;
        if (m_listener)
            m_listener->journalNotStarted(error);
        return;
    }
    std::unique_ptr<ResultsStore::Journal> journal;
    {
        const std::lock_guard lock(m_sharedMutex);
        journal = std::move(m_madeJournal);
    }
    adopt(std::move(store), std::move(journal));
    if (m_listener)
        m_listener->journalStarted();
}

// An earlier test's journal stays held until the new one is stored: a start
// that is refused leaves the running test as it was.
void ResultsKeeper::adopt(
    std::unique_ptr<ResultsStore> store, std::unique_ptr<ResultsStore::Journal> journal)
{
    // A restart leaves the earlier journal behind as an unfinished assessment.
    if (m_journal)
        m_journal->close();
    if (store)
        m_store = std::move(store);
    begin(m_starting, std::move(journal));
    m_starting = {};
    // What a write stopped half-way there left behind goes, away from the
    // window's thread. The store is replaced only once the writer is idle.
    m_writer->post([store = m_store.get()] { store->removeLeftovers(); });
}

void ResultsKeeper::itemShown()
{
    m_itemShown.start();
}

bool ResultsKeeper::resume(const Resumable &found, ResumeRefusal &refusal)
{
    waitForWrites();
    const QDateTime at = now();
    Record record;
    std::unique_ptr<ResultsStore::Journal> journal
        = m_store->resumeJournal(found, at, record, refusal);
    if (!journal)
        return false;
    if (m_journal)
        m_journal->close();
    record.fileName.clear();
    record.running = false;
    record.resumed << at;
    begin(record, std::move(journal));
    return true;
}

void ResultsKeeper::answer(int item, int answer)
{
    if (m_stage == Stage::Idle || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    m_record.answers[std::size_t(item - 1)] = answer;
    keepLine(RecordFormat::journalAnswerLine(item, answer, ms), true);
}

void ResultsKeeper::continued(int item)
{
    if (m_stage == Stage::Idle || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    // The next item is on screen already.
    m_itemShown.start();
    m_record.itemMs[std::size_t(item - 1)] = ms;
    keepLine(RecordFormat::journalContinueLine(item, ms), false);
}

void ResultsKeeper::finish(const AssessmentState &state)
{
    if (m_stage == Stage::Idle)
        return;
    m_record.answers = state.Answers;
    m_record.totals = state.ScaleTotals;
    m_record.finished = now();
    m_record.complete = true;
    m_stage = Stage::Finished;
    // The record is written by the writer, after every journal line given
    // before it, so that the window's last key waits for no disk. The journal
    // stays open, and held, until the record is safe: no other window may
    // take the assessment up in between.
    m_recordPending = true;
    m_writer->post([this] { writeRecordOnWriter(); });
}

// On the writer's thread, after every journal line: the record, and once it
// is stored the journal goes. How it went is told on the keeper's thread.
void ResultsKeeper::writeRecordOnWriter()
{
    ResultsError error;
    const bool stored = storeRecord(error);
    const std::lock_guard lock(m_sharedMutex);
    queueOutcome({ !stored, error, m_answersBehind, Outcome::Record });
}

// The record into the store; only once it is stored may its journal go. The
// mirror gets the record as it was written, and sends it on its own time.
bool ResultsKeeper::storeRecord(ResultsError &error)
{
    QByteArray written;
    if (!m_store->writeRecord(m_record, error, &written))
        return false;
    if (m_mirror)
        m_mirror->putRecord(written);
    if (m_journal)
        m_journal->remove();
    return true;
}

void ResultsKeeper::recordWritten(bool written, const ResultsError &error)
{
    m_recordPending = false;
    if (!written) {
        // The journal, if there is one, stays as the unfinished record.
        m_lastError = error;
        if (m_listener)
            m_listener->recordFailed(error);
        return;
    }
    m_stage = Stage::Saved;
    m_lastError = {};
    if (m_listener)
        m_listener->recordSaved();
}

// The record written again, into another store, once the finish's write
// failed (the writer has nothing else to do then); the listener is told how
// it went.
void ResultsKeeper::writeRecord()
{
    ResultsError error;
    const bool written = storeRecord(error);
    recordWritten(written, error);
}

bool ResultsKeeper::saveTo(std::unique_ptr<ResultsStore> store)
{
    if (m_stage == Stage::Idle || m_stage == Stage::Saved || m_stage == Stage::GivenUp)
        return true;
    waitForWrites();
    store->setKeys(m_store->keys());
    m_store = std::move(store);
    if (m_stage == Stage::Finished) {
        writeRecord();
        return m_stage == Stage::Saved;
    }
    ResultsError error;
    if (!m_store->takeOver(*m_journal, error)) {
        journalFailed(error);
        return false;
    }
    journalSaved();
    return true;
}

void ResultsKeeper::giveUp()
{
    if (m_stage != Stage::Finished)
        return;
    m_stage = Stage::GivenUp;
    if (m_listener)
        m_listener->givenUp();
}

// What the window gives is gathered: the writer takes every line waiting
// when it comes to them, and writes and syncs them together.
void ResultsKeeper::keepLine(const QByteArray &line, bool answer)
{
    bool post = false;
    int behind = 0;
    {
        const std::lock_guard lock(m_sharedMutex);
        m_pending += line;
        if (answer) {
            ++m_pendingAnswers;
            ++m_answersBehind;
        }
        behind = m_answersBehind;
        post = !m_writePosted;
        m_writePosted = true;
    }
    if (post)
        m_writer->post([this] { writePending(); });
    if (answer && m_listener)
        m_listener->answersWaiting(behind);
}

// On the writer's thread: every line given since the last time, in one write
// and one sync. Every line is kept in memory, and stored once written; what
// became of them is told on the keeper's thread, in order.
void ResultsKeeper::writePending()
{
    QByteArray lines;
    int answers = 0;
    {
        const std::lock_guard lock(m_sharedMutex);
        lines.swap(m_pending);
        answers = m_pendingAnswers;
        m_pendingAnswers = 0;
        m_writePosted = false;
    }
    ResultsError error;
    const bool written = m_journal->append(lines, error);
    mirrorLines(answers);
    const std::lock_guard lock(m_sharedMutex);
    m_answersBehind -= answers;
    queueOutcome({ !written, error, m_answersBehind, Outcome::Lines });
}

// On the writer's thread, with m_sharedMutex held: told on the keeper's
// thread, once for however many outcomes come meanwhile.
void ResultsKeeper::queueOutcome(Outcome outcome)
{
    m_outcomes.append(std::move(outcome));
    if (m_outcomes.size() == 1)
        QMetaObject::invokeMethod(
            m_home.get(), [this] { tellOutcomes(); }, Qt::QueuedConnection);
}

void ResultsKeeper::tellOutcomes()
{
    QList<Outcome> outcomes;
    {
        const std::lock_guard lock(m_sharedMutex);
        outcomes.swap(m_outcomes);
    }
    bool journalTold = false;
    int answersBehind = 0;
    for (const Outcome &outcome : std::as_const(outcomes)) {
        if (outcome.write == Outcome::Record) {
            recordWritten(!outcome.failed, outcome.error);
            continue;
        }
        if (outcome.write == Outcome::Start) {
            journalMade(!outcome.failed, outcome.error);
            continue;
        }
        if (outcome.failed)
            journalFailed(outcome.error);
        else
            journalSaved();
        journalTold = true;
        answersBehind = outcome.answersBehind;
    }
    if (journalTold && m_listener)
        m_listener->answersWaiting(answersBehind);
}

void ResultsKeeper::waitForWrites()
{
    m_writer->waitUntilDone();
    tellOutcomes();
}

void ResultsKeeper::journalFailed(const ResultsError &error)
{
    m_lastError = error;
    if (m_listener)
        m_listener->journalFailed(error);
}

void ResultsKeeper::journalSaved()
{
    m_lastError = {};
    if (m_listener)
        m_listener->journalSaved();
}
