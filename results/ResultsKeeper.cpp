// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultsKeeper.h"

#include "AssessmentController.h"
#include "AssessmentState.h"
#include "DurableFile.h"
#include "FileSystem.h"
#include "MainView.h"
#include "OrderedWriter.h"
#include "RecordStore.h"
#include "ResultsPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FailureCaption = u"Не удалось сохранить результаты: "_s;
// The window's closing message thanks the participant as if all were well; it
// says otherwise while the record is not on the disk.
const QStringList SavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s };
const QStringList NotSavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Ответы не сохранены."_s };

QDateTime now()
{
    const QDateTime time = QDateTime::currentDateTime();
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

QString fileError(const QFileDevice &file)
{
    return file.fileName() + u": "_s + file.errorString();
}

} // namespace

ResultsKeeper::ResultsKeeper(const QString &directory, MainView &view)
    : m_directory(QDir::cleanPath(directory))
    , m_view(view)
    , m_writer(std::make_unique<OrderedWriter>())
    , m_home(std::make_unique<QObject>())
{ }

// The lines still queued are written; what became of them is not told, since
// the view may be gone already. The journal's lock goes with it.
ResultsKeeper::~ResultsKeeper()
{
    m_writer.reset();
    closeJournal();
}

QString ResultsKeeper::pathIn(
    const QString &folder, const Record &record, const QString &suffix) const
{
    return folder + u'/' + RecordFormat::fileStem(record.started, record.id) + suffix;
}

QString ResultsKeeper::journalPath() const
{
    return m_started ? pathIn(m_directory, m_record, u".journal"_s) : QString();
}

QString ResultsKeeper::recordPath() const
{
    return m_started ? pathIn(m_directory, m_record, u".json"_s) : QString();
}

bool ResultsKeeper::hasUnsavedAnswers()
{
    waitForWrites();
    if (!m_started || m_discarded)
        return false;
    return m_finished ? !m_recordSaved : !m_journalCurrent;
}

// The journal, header and all, is on the disk before the test may start, so
// that answers are never collected into nothing. An earlier test's journal
// stays open until the new one is there: a start that is refused leaves the
// running test as it was.
bool ResultsKeeper::testStarting(const AssessmentState &state)
{
    waitForWrites();
    Record record;
    record.programVersion = QStringLiteral(KVIR_VERSION);
    record.id = RecordFormat::newId();
    record.form = state.form;
    record.formText = state.formText;
    record.subjectName = state.subjectName;
    record.subjectJob = state.subjectJob;
    record.assessorName = state.assessorName;
    record.assessorJob = state.assessorJob;
    record.started = now();

    QString folder = m_directory;
    for (;;) {
        auto journal = std::make_unique<QFile>();
        QString error;
        if (createJournal(folder, record, *journal, error)) {
            // A restart leaves the earlier journal behind as an unfinished assessment.
            closeJournal();
            m_directory = folder;
            m_record = record;
            m_journal = std::move(journal);
            m_journalOnDisk = m_journal->fileName();
            m_journalText = RecordFormat::journalHeaderLine(m_record);
            m_journalSize = m_journalText.size();
            m_journalTorn = false;
            m_journalCurrent = true;
            m_started = true;
            m_prepared = true;
            m_finished = false;
            m_recordSaved = false;
            m_discarded = false;
            m_failed = false;
            m_behindShown = 0;
            m_lastError.clear();
            // What a write stopped half-way in this folder left behind goes,
            // away from the window's thread.
            m_writer->post([folder] { RecordStore::removeLeftovers(folder); });
            return true;
        }
        reportFailure(error);
        const QString other = m_prompts ? m_prompts->startFailed(folder, error) : QString();
        if (other.isEmpty())
            return false;
        folder = QDir::cleanPath(other);
    }
}

void ResultsKeeper::testStarted(const AssessmentState &state)
{
    // Item 1 is already on screen.
    m_itemShown.start();
    m_testCaption = testCaption(state);
    // Started by a controller that did not ask first: keep what can be kept.
    if (!m_prepared)
        testStarting(state);
    m_prepared = false;
}

void ResultsKeeper::testResumed(const AssessmentState &state)
{
    // The item's time runs from now: the time before the interruption was never
    // written down.
    m_itemShown.start();
    m_testCaption = testCaption(state);
}

AssessmentState ResultsKeeper::Resumable::state() const
{
    AssessmentState state;
    state.form = record.form;
    state.formText = record.formText;
    state.subjectName = record.subjectName;
    state.subjectJob = record.subjectJob;
    state.assessorName = record.assessorName;
    state.assessorJob = record.assessorJob;
    state.Answers = record.answers;
    state.CurrentItem = record.nextItem();
    return state;
}

bool ResultsKeeper::findResumable(const QString &folder, const QString &id, Resumable &found,
    QString &message, ResumeRefusal *refusal)
{
    ResumeRefusal ignored = ResumeRefusal::None;
    ResumeRefusal &why = refusal ? *refusal : ignored;
    why = ResumeRefusal::None;
    const QString cleanFolder = QDir::cleanPath(folder);
    if (!QFileInfo(cleanFolder).isDir()) {
        message = u"нет папки результатов %1"_s.arg(cleanFolder);
        why = ResumeRefusal::NoFolder;
        return false;
    }
    const RecordStore::Loaded loaded = RecordStore(cleanFolder).load();
    if (loaded.incomplete) {
        message = loaded.errors.join(u"; "_s);
        why = ResumeRefusal::Unreadable;
        return false;
    }
    QString error;
    const Record *record = RecordStore::find(loaded.records, id, error);
    if (!record) {
        // A damaged or unreadable journal is named by its file, and its file
        // by the id.
        const QString wanted = id.trimmed().toLower();
        for (const QString &line : loaded.errors) {
            if (!wanted.isEmpty() && line.contains(wanted)) {
                message = u"оценку %1 нельзя продолжить: %2"_s.arg(wanted, line);
                why = ResumeRefusal::Damaged;
                return false;
            }
        }
        message = error;
        why = ResumeRefusal::Unknown;
        return false;
    }
    if (record->running) {
        message = u"оценка %1 сейчас открыта в другом окне"_s.arg(record->id);
        why = ResumeRefusal::InUse;
        return false;
    }
    if (record->complete) {
        message = u"оценка %1 завершена%2; продолжать нечего"_s.arg(record->id,
            record->unsealed ? u" (ее запись не была сохранена, но ответы даны на все пункты)"_s
                             : QString());
        why = ResumeRefusal::Finished;
        return false;
    }
    const QString path
        = cleanFolder + u'/' + RecordFormat::fileStem(record->started, record->id) + u".journal"_s;
    if (!QFileInfo(path).isFile()) {
        message
            = u"у оценки %1 нет журнала в %2, чтобы ее продолжить"_s.arg(record->id, cleanFolder);
        why = ResumeRefusal::NoJournal;
        return false;
    }
    found = { *record, cleanFolder, path };
    return true;
}

// The journal is opened where it is, locked, and only then read: what is read
// is what no other window can change any more. It is written to in place
// (a teammate's journal in a shared folder keeps its owner and its mode), so
// nothing changes in it unless it can be taken.
bool ResultsKeeper::resume(const Resumable &found, QString &error, ResumeRefusal *refusal)
{
    ResumeRefusal ignored = ResumeRefusal::None;
    ResumeRefusal &why = refusal ? *refusal : ignored;
    why = ResumeRefusal::None;
    waitForWrites();
    auto journal = std::make_unique<QFile>(found.journalPath);
    if (!journal->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly
            | QIODevice::Unbuffered)) {
        error = fileError(*journal);
        return false;
    }
    QString reason;
    if (FileSystem::lockFile(*journal, reason) == FileSystem::Lock::HeldElsewhere) {
        error = u"оценка %1 сейчас открыта в другом окне (%2)"_s.arg(
            found.record.id, QDir::toNativeSeparators(found.journalPath));
        why = ResumeRefusal::InUse;
        return false;
    }
    QByteArray text;
    if (!FileSystem::isStillAt(*journal, found.journalPath)
        || FileSystem::readRegularFile(found.journalPath, RecordStore::LargestFile, text, reason)
            != FileSystem::ReadOutcome::Read) {
        error = found.journalPath + u": "_s + (reason.isEmpty() ? u"файла больше нет"_s : reason);
        return false;
    }
    Record record;
    if (!RecordFormat::fromJournal(text, record, reason) || record.id != found.record.id
        || record.complete) {
        error = found.journalPath + u": "_s + (reason.isEmpty() ? u"файл изменился"_s : reason);
        return false;
    }
    // A line torn by the interruption goes: the journal goes on after its last
    // whole line.
    const qint64 whole = text.lastIndexOf('\n') + 1;
    if (whole < text.size() && !journal->resize(whole)) {
        error = fileError(*journal);
        return false;
    }
    const QDateTime at = now();
    const int item = record.nextItem();

    closeJournal();
    m_directory = found.folder;
    m_record = record;
    m_record.fileName.clear();
    m_record.running = false;
    m_record.resumed << at;
    m_journal = std::move(journal);
    m_journalOnDisk = found.journalPath;
    m_journalText = text.left(whole) + RecordFormat::journalResumeLine(at, item);
    m_journalSize = whole;
    m_journalTorn = false;
    m_started = true;
    m_prepared = false;
    m_finished = false;
    m_recordSaved = false;
    m_discarded = false;
    m_failed = false;
    m_behindShown = 0;
    m_lastError.clear();
    if (!appendToJournal(error)) {
        cutBack();
        closeJournal();
        m_journal.reset();
        m_started = false;
        m_journalCurrent = false;
        return false;
    }
    m_journalCurrent = true;
    return true;
}

void ResultsKeeper::answerRecorded(const AssessmentState &, int item, int answer)
{
    if (!m_started || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    m_record.answers[std::size_t(item - 1)] = answer;
    keepLine(RecordFormat::journalAnswerLine(item, answer, ms), true);
}

void ResultsKeeper::itemContinued(const AssessmentState &, int item)
{
    if (!m_started || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    // The next item is on screen already.
    m_itemShown.start();
    m_record.itemMs[std::size_t(item - 1)] = ms;
    keepLine(RecordFormat::journalContinueLine(item, ms), false);
}

// The record is written from the state as a whole, so that it holds every
// answer even when the journal could not be written along the way. Until it
// is on the disk, or the participant has chosen to throw it away, another
// folder is asked for.
void ResultsKeeper::finished(const AssessmentState &state)
{
    if (!m_started)
        return;
    m_record.answers = state.Answers;
    m_record.totals = state.ScaleTotals;
    m_record.finished = now();
    m_record.complete = true;
    m_finished = true;
    // The journal stays open, and locked, until the record is safe: no other
    // window may take the assessment up in between.
    waitForWrites();

    QString error;
    bool failed = false;
    while (!writeRecord(m_directory, error)) {
        // The journal, if there is one, stays as the unfinished record.
        reportFailure(error);
        if (!failed)
            m_view.replaceInstruction(NotSavedClosingLines);
        failed = true;
        const QString other = m_prompts ? m_prompts->finishFailed(m_directory, error) : QString();
        if (other.isEmpty()) {
            m_discarded = m_prompts != nullptr;
            return;
        }
        m_directory = QDir::cleanPath(other);
    }
    if (failed)
        m_view.replaceInstruction(SavedClosingLines);
    recordSaved();
}

bool ResultsKeeper::saveTo(const QString &folder, QString &error)
{
    if (!m_started || m_discarded || (m_finished && m_recordSaved))
        return true;
    waitForWrites();
    m_directory = QDir::cleanPath(folder);
    if (m_finished) {
        if (!writeRecord(m_directory, error)) {
            reportFailure(error);
            return false;
        }
        m_view.replaceInstruction(SavedClosingLines);
        recordSaved();
        return true;
    }
    m_journalCurrent = false;
    if (!writeJournal(error)) {
        reportFailure(error);
        return false;
    }
    writesWorkAgain();
    return true;
}

bool ResultsKeeper::createJournal(
    const QString &folder, const Record &record, QFile &journal, QString &error)
{
    if (!FileSystem::prepareFolder(folder, error))
        return false;
    const QFileDevice::Permissions permissions = FileSystem::newFilePermissions(folder);
    journal.setFileName(pathIn(folder, record, u".journal"_s));
    // Unbuffered, so that every line reaches the kernel before it is synced.
    // The umask does not decide who may read results: the mode is set outright.
    if (!journal.open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions)
        || !journal.setPermissions(permissions)) {
        error = fileError(journal);
        if (journal.isOpen())
            journal.remove();
        return false;
    }
    QString unlocked;
    FileSystem::lockFile(journal, unlocked);
    if (!FileSystem::writeAll(journal, RecordFormat::journalHeaderLine(record), error)
        || !FileSystem::syncFile(journal, error) || !FileSystem::syncFolder(folder, error)) {
        journal.remove();
        return false;
    }
    return true;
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
    if (answer)
        showBehind(behind);
}

// On the writer's thread: every line given since the last time, in one write
// and one sync. Every line is kept in memory, and on the disk once written;
// what became of them is told on the keeper's thread, in order.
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
    m_journalText += lines;
    QString error;
    const bool written = writeJournal(error);
    const std::lock_guard lock(m_sharedMutex);
    m_answersBehind -= answers;
    m_outcomes.append({ !written, error, m_answersBehind });
    if (m_outcomes.size() == 1)
        QMetaObject::invokeMethod(
            m_home.get(), [this] { tellOutcomes(); }, Qt::QueuedConnection);
}

// Brings the journal on the disk up to m_journalText. A failed write cuts the
// file back to its whole lines, so that it stays a readable unfinished record,
// and the next one goes on from there, in the same file; a journal whose file
// is gone, or that is to be in another folder from now on, is written anew.
bool ResultsKeeper::writeJournal(QString &error)
{
    if (m_journal && m_journal->isOpen() && m_journalOnDisk == journalPath()
        && FileSystem::isStillAt(*m_journal, m_journalOnDisk)) {
        if (appendToJournal(error)) {
            m_journalCurrent = true;
            return true;
        }
        cutBack();
        m_journalCurrent = false;
        // Still there: the disk refused (full, failing). Tried again in place.
        if (FileSystem::isStillAt(*m_journal, m_journalOnDisk))
            return false;
    }
    m_journalCurrent = false;
    return makeJournal(error);
}

// Appends what the file lacks of m_journalText, and syncs it.
bool ResultsKeeper::appendToJournal(QString &error)
{
    if (m_journalTorn) {
        if (!m_journal->resize(m_journalSize)) {
            error = fileError(*m_journal);
            return false;
        }
        m_journalTorn = false;
    }
    const QByteArray missing = QByteArray::fromRawData(
        m_journalText.constData() + m_journalSize, m_journalText.size() - m_journalSize);
    if (!FileSystem::writeAll(*m_journal, missing, error)) {
        m_journalTorn = true;
        return false;
    }
    if (!FileSystem::syncFile(*m_journal, error))
        return false;
    // Lines written to a journal whose folder was removed or replaced reach no one.
    if (!FileSystem::isStillAt(*m_journal, m_journalOnDisk)) {
        error = m_journalOnDisk + u": файла больше нет"_s;
        return false;
    }
    m_journalSize = m_journalText.size();
    return true;
}

// The whole journal in a new file, where it belongs now; locked, synced, and
// its folder synced. A file already there (a copy brought back where the
// folder had gone) is replaced whole.
bool ResultsKeeper::makeJournal(QString &error)
{
    if (!FileSystem::prepareFolder(m_directory, error))
        return false;
    const QString path = journalPath();
    const QFileDevice::Permissions permissions = FileSystem::newFilePermissions(m_directory);
    auto journal = std::make_unique<QFile>(path);
    // Made on the writer's thread, it is the keeper's all the same.
    journal->moveToThread(m_home->thread());
    QString unlocked;
    if (journal->open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions)) {
        FileSystem::lockFile(*journal, unlocked);
        if (!journal->setPermissions(permissions)) {
            error = fileError(*journal);
            journal->remove();
            return false;
        }
        if (!FileSystem::writeAll(*journal, m_journalText, error)
            || !FileSystem::syncFile(*journal, error)
            || !FileSystem::syncFolder(m_directory, error)) {
            journal->remove();
            return false;
        }
    } else if (QFileInfo::exists(path)) {
        if (!DurableFile::write(path, m_journalText, permissions, error))
            return false;
        if (!journal->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error = fileError(*journal);
            return false;
        }
        FileSystem::lockFile(*journal, unlocked);
    } else {
        error = fileError(*journal);
        return false;
    }
    closeJournal();
    // A journal left in the folder given up keeps only part of the answers.
    if (m_journalOnDisk != path)
        removeJournal();
    m_journal = std::move(journal);
    m_journalOnDisk = path;
    m_journalSize = m_journalText.size();
    m_journalTorn = false;
    m_journalCurrent = true;
    return true;
}

void ResultsKeeper::cutBack()
{
    if (!m_journal || !m_journal->isOpen())
        return;
    QString ignored;
    m_journalTorn = !m_journal->resize(m_journalSize);
    if (!m_journalTorn)
        FileSystem::syncFile(*m_journal, ignored);
}

void ResultsKeeper::tellOutcomes()
{
    QList<Outcome> outcomes;
    {
        const std::lock_guard lock(m_sharedMutex);
        outcomes.swap(m_outcomes);
    }
    for (const Outcome &outcome : std::as_const(outcomes)) {
        if (outcome.failed)
            reportFailure(outcome.error);
        else
            writesWorkAgain();
    }
    if (!outcomes.isEmpty())
        showBehind(outcomes.last().answersBehind);
}

// While writes fail the caption says so, which is more than that they wait.
void ResultsKeeper::showBehind(int answers)
{
    if (m_failed || !m_started)
        return;
    const int shown = m_finished || answers <= AnswersBehindShown ? 0 : answers;
    if (shown == m_behindShown)
        return;
    m_view.setCaption(shown > 0
            ? m_testCaption + u" — диск не успевает, еще не записано ответов: %1"_s.arg(shown)
            : m_testCaption);
    m_behindShown = shown;
}

void ResultsKeeper::waitForWrites()
{
    m_writer->waitUntilDone();
    tellOutcomes();
}

void ResultsKeeper::closeJournal()
{
    if (m_journal && m_journal->isOpen())
        m_journal->close();
}

void ResultsKeeper::removeJournal()
{
    if (!m_journalOnDisk.isEmpty() && QFile::remove(m_journalOnDisk))
        FileSystem::syncFolder(QFileInfo(m_journalOnDisk).path());
    m_journalOnDisk.clear();
}

// The record counts as written only once it has been read back from the disk
// and found to be the record meant.
bool ResultsKeeper::writeRecord(const QString &folder, QString &error)
{
    if (!FileSystem::prepareFolder(folder, error))
        return false;
    const QString path = pathIn(folder, m_record, u".json"_s);
    const QByteArray json = m_record.toJson();
    if (!DurableFile::write(path, json, FileSystem::newFilePermissions(folder), error))
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = fileError(file);
        return false;
    }
    const QByteArray onDisk = file.readAll();
    Record read;
    QString readError;
    if (onDisk != json || !RecordFormat::fromJson(onDisk, read, readError) || read.id != m_record.id
        || read.answers != m_record.answers || read.totals != m_record.totals) {
        error = path + u": запись, прочитанная после сохранения, не совпадает с сохраненной"_s
            + (readError.isEmpty() ? QString() : u" ("_s + readError + u')');
        return false;
    }
    return true;
}

// Only now that the record is on disk may its journal go.
void ResultsKeeper::recordSaved()
{
    closeJournal();
    removeJournal();
    m_recordSaved = true;
    writesWorkAgain();
}

void ResultsKeeper::reportFailure(const QString &reason)
{
    m_lastError = reason;
    m_failed = true;
    m_behindShown = 0;
    m_view.setCaption(FailureCaption + reason);
}

void ResultsKeeper::writesWorkAgain()
{
    if (m_failed)
        m_view.setCaption(m_testCaption);
    m_failed = false;
    m_lastError.clear();
}
