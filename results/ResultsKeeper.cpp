// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultsKeeper.h"

#include "AssessmentController.h"
#include "AssessmentState.h"
#include "MainView.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder holds people's names and ratings: only its owner may read it.
constexpr mode_t FolderMode = 0700;
constexpr QFile::Permissions FileMode = QFile::ReadOwner | QFile::WriteOwner;

const QString FailureCaption = u"Не удалось сохранить результаты: "_s;

QDateTime now()
{
    const QDateTime time = QDateTime::currentDateTime();
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

QString systemError(const QString &path, int error)
{
    return path + u": "_s + qt_error_string(error);
}

QString fileError(const QFileDevice &file)
{
    return file.fileName() + u": "_s + file.errorString();
}

// A file created, renamed or removed is only there for good once its folder
// has reached the disk as well.
void syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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
        syncDirectory(m_directory);
    if (m_failed)
        m_view.setCaption(testCaption(state));
    m_failed = false;
    m_lastError.clear();
}

// Creates the folder owner-only, and narrows one that already exists looser.
// The folders above it are made with the usual modes.
bool ResultsKeeper::prepareDirectory(QString &error) const
{
    const QByteArray path = QFile::encodeName(m_directory);
    QDir().mkpath(QFileInfo(m_directory).absolutePath());
    // The umask can only narrow the mode further.
    if (::mkdir(path.constData(), FolderMode) == 0)
        return true;
    if (errno != EEXIST) {
        error = systemError(m_directory, errno);
        return false;
    }
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        error = systemError(m_directory, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = systemError(m_directory, ENOTDIR);
        return false;
    }
    if ((info.st_mode & 07777) != FolderMode && ::chmod(path.constData(), FolderMode) != 0) {
        error = systemError(m_directory, errno);
        return false;
    }
    return true;
}

bool ResultsKeeper::openJournal(QString &error)
{
    if (!prepareDirectory(error))
        return false;
    m_journal.setFileName(journalPath());
    m_journalSize = 0;
    // Unbuffered, so that every line reaches the kernel before it is synced.
    if (!m_journal.open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, FileMode)) {
        error = fileError(m_journal);
        return false;
    }
    syncDirectory(m_directory);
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
    if (error.isEmpty() && ::fsync(m_journal.handle()) != 0)
        error = systemError(m_journal.fileName(), errno);
    if (error.isEmpty()) {
        m_journalSize += line.size();
        return;
    }

    if (m_journalSize == 0) {
        m_journal.remove();
    } else {
        m_journal.resize(m_journalSize);
        ::fsync(m_journal.handle());
        m_journal.close();
    }
    reportFailure(error);
}

bool ResultsKeeper::writeRecord(QString &error)
{
    if (!prepareDirectory(error))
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
    syncDirectory(m_directory);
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
