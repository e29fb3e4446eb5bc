// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultsKeeper.h"

#include "AssessmentController.h"
#include "AssessmentState.h"
#include "FileSystem.h"
#include "MainView.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QFile::Permissions FileMode = QFile::ReadOwner | QFile::WriteOwner;

const QString FailureCaption = u"Не удалось сохранить результаты: "_s;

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
{ }

ResultsKeeper::~ResultsKeeper() = default;

QString ResultsKeeper::journalPath() const
{
    if (!m_started)
        return {};
    return m_directory + u'/' + RecordFormat::fileStem(m_record.started, m_record.id)
        + u".journal"_s;
}

QString ResultsKeeper::recordPath() const
{
    if (!m_started)
        return {};
    return m_directory + u'/' + RecordFormat::fileStem(m_record.started, m_record.id) + u".json"_s;
}

void ResultsKeeper::testStarted(const AssessmentState &state)
{
    // Item 1 is already on screen.
    m_itemShown.start();

    // A restart leaves the earlier journal behind as an unfinished assessment.
    closeJournal();
    m_record = Record();
    m_record.programVersion = QStringLiteral(KVIR_VERSION);
    m_record.id = RecordFormat::newId();
    m_record.form = state.form;
    m_record.formText = state.formText;
    m_record.subjectName = state.subjectName;
    m_record.subjectJob = state.subjectJob;
    m_record.assessorName = state.assessorName;
    m_record.assessorJob = state.assessorJob;
    m_record.started = now();
    m_started = true;
    m_failed = false;
    m_lastError.clear();

    QString error;
    if (!openJournal(error)) {
        reportFailure(error);
        return;
    }
    appendToJournal(RecordFormat::journalHeaderLine(m_record));
}

void ResultsKeeper::answerRecorded(const AssessmentState &, int item, int answer)
{
    if (!m_started || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    m_record.answers[std::size_t(item - 1)] = answer;
    appendToJournal(RecordFormat::journalAnswerLine(item, answer, ms));
}

void ResultsKeeper::itemContinued(const AssessmentState &, int item)
{
    if (!m_started || item < 1 || item > Scoring::ItemCount)
        return;
    const qint64 ms = m_itemShown.elapsed();
    // The next item is on screen already; the time spent writing is its time.
    m_itemShown.start();
    m_record.itemMs[std::size_t(item - 1)] = ms;
    appendToJournal(RecordFormat::journalContinueLine(item, ms));
}

// The record is written from the state as a whole, so that it holds every
// answer even when the journal could not be written along the way.
void ResultsKeeper::finished(const AssessmentState &state)
{
    if (!m_started)
        return;
    m_record.answers = state.Answers;
    m_record.totals = state.ScaleTotals;
    m_record.finished = now();
    m_record.complete = true;
    closeJournal();

    QString error;
    if (!writeRecord(error)) {
        // The journal, if there is one, stays as the unfinished record.
        reportFailure(error);
        return;
    }
    // Only now that the record is on disk may its journal go.
    if (QFile::remove(journalPath()))
        FileSystem::syncFolder(m_directory);
    if (m_failed)
        m_view.setCaption(testCaption(state));
    m_failed = false;
    m_lastError.clear();
}

bool ResultsKeeper::openJournal(QString &error)
{
    if (!FileSystem::prepareFolder(m_directory, error))
        return false;
    m_journal.setFileName(journalPath());
    m_journalSize = 0;
    // Unbuffered, so that every line reaches the kernel before it is synced.
    if (!m_journal.open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, FileMode)) {
        error = fileError(m_journal);
        return false;
    }
    FileSystem::syncFolder(m_directory);
    return true;
}

// Each line is on the disk before the handler returns. On a failure the file
// is cut back to its whole lines (or removed if it has none) and no longer
// written: it stays a readable unfinished record, and the finish writes the
// full record from memory.
void ResultsKeeper::appendToJournal(const QByteArray &line)
{
    if (!m_journal.isOpen())
        return;
    QString error;
    qint64 done = 0;
    while (error.isEmpty() && done < line.size()) {
        const qint64 written = m_journal.write(line.constData() + done, line.size() - done);
        if (written <= 0)
            error = fileError(m_journal);
        else
            done += written;
    }
    if (error.isEmpty())
        FileSystem::syncFile(m_journal, error);
    if (error.isEmpty()) {
        m_journalSize += line.size();
        return;
    }

    if (m_journalSize == 0) {
        m_journal.remove();
    } else {
        m_journal.resize(m_journalSize);
        QString ignored;
        FileSystem::syncFile(m_journal, ignored);
        m_journal.close();
    }
    reportFailure(error);
}

bool ResultsKeeper::writeRecord(QString &error)
{
    if (!FileSystem::prepareFolder(m_directory, error))
        return false;
    QSaveFile file(recordPath());
    // QSaveFile creates its file with the umask's mode: narrow it before any
    // content is in it. Leaving without commit() removes the file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(FileMode)) {
        error = fileError(file);
        return false;
    }
    const QByteArray json = m_record.toJson();
    if (file.write(json) != json.size() || !file.commit()) {
        error = fileError(file);
        return false;
    }
    FileSystem::syncFolder(m_directory);
    return true;
}

void ResultsKeeper::closeJournal()
{
    if (m_journal.isOpen())
        m_journal.close();
}

void ResultsKeeper::reportFailure(const QString &reason)
{
    m_lastError = reason;
    m_failed = true;
    m_view.setCaption(FailureCaption + reason);
}
