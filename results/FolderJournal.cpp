// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/FolderJournal.h"

#include "platform/system/FileSystem.h"
#include "results/DurableFile.h"
#include "results/FolderStore.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

ResultsError journalFailure(
    const QString &path, ResultsError::Kind kind, const QString &detail, int code = 0)
{
    ResultsError error;
    error.kind = kind;
    error.code = code;
    error.path = path;
    error.detail = detail;
    return error;
}

// A journal that should be sealed is never written plain instead.
ResultsError notSealed(const QString &path)
{
    return journalFailure(
        path, ResultsError::Kind::Other, u"не удалось запечатать ответы (libsodium)"_s);
}

} // namespace

FolderJournal::FolderJournal(const QString &folder, const Record &record)
    : m_folder(folder)
    , m_stem(RecordFormat::fileStem(record.started, record.id))
    , m_home(QThread::currentThread())
{ }

// The journal's lock goes with it.
FolderJournal::~FolderJournal()
{
    closeFile();
}

QString FolderJournal::path() const
{
    return m_folder + u'/' + m_stem + u".journal"_s;
}

QByteArray FolderJournal::wholeText(std::unique_ptr<Sealing::Sealer> &sealer) const
{
    sealer.reset();
    if (!m_sealFor)
        return m_plain;
    sealer = std::make_unique<Sealing::Sealer>(*m_sealFor, Sealing::Kind::Journal);
    const QByteArray header = sealer->header();
    if (header.isEmpty())
        return {};
    return header + sealer->lines(m_plain);
}

// The journal, header and all, is on the disk before the test may start, so
// that answers are never collected into nothing.
std::unique_ptr<FolderJournal> FolderJournal::start(const QString &folder, const Record &record,
    const std::optional<Sealing::PublicKey> &sealFor, ResultsError &error)
{
    if (!FileSystem::prepareFolder(folder, into(error)))
        return nullptr;
    std::unique_ptr<FolderJournal> made(new FolderJournal(folder, record));
    made->m_sealFor = sealFor;
    made->m_plain = RecordFormat::journalHeaderLine(record);
    std::unique_ptr<Sealing::Sealer> sealer;
    const QByteArray text = made->wholeText(sealer);
    if (text.isEmpty()) {
        error = notSealed(made->path());
        return nullptr;
    }
    auto journal = std::make_unique<QFile>(made->path());
    const QFileDevice::Permissions permissions = FileSystem::newFilePermissions(folder);
    // Unbuffered, so that every line reaches the kernel before it is synced.
    // The umask does not decide who may read results: the mode is set outright.
    if (!journal->open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions)
        || !journal->setPermissions(permissions)) {
        error = FileSystem::fileError(*journal);
        if (journal->isOpen())
            journal->remove();
        return nullptr;
    }
    FileError unlocked;
    FileSystem::lockFile(*journal, unlocked);
    if (!FileSystem::writeAll(*journal, text, into(error))
        || !FileSystem::syncFile(*journal, into(error))
        || !FileSystem::syncFolder(folder, into(error))) {
        journal->remove();
        return nullptr;
    }
    made->m_onDisk = journal->fileName();
    made->m_file = std::move(journal);
    made->m_text = text;
    made->m_sealer = std::move(sealer);
    made->m_size = made->m_text.size();
    made->m_torn = false;
    made->m_current = true;
    return made;
}

// The journal is opened where it is, locked, and only then read: what is read
// is what no other window can change any more. It is written to in place
// (a teammate's journal in a shared folder keeps its owner and its mode), so
// nothing changes in it unless it can be taken.
std::unique_ptr<FolderJournal> FolderJournal::resume(const QString &folder,
    const ResultsStore::Resumable &found, const QDateTime &at, const ResultsStore::Keys &keys,
    Record &record, ResultsStore::ResumeRefusal &refusal)
{
    using Reason = ResultsStore::ResumeRefusal::Reason;
    auto journal = std::make_unique<QFile>(found.journalPath);
    if (!journal->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly
            | QIODevice::Unbuffered)) {
        refusal.errors = { FileSystem::fileError(*journal) };
        return nullptr;
    }
    FileError unlocked;
    if (FileSystem::lockFile(*journal, unlocked) == FileSystem::Lock::HeldElsewhere) {
        ResultsError running;
        running.kind = ResultsError::Kind::RunningTest;
        running.id = found.record.id;
        running.path = QDir::toNativeSeparators(found.journalPath);
        refusal.reason = Reason::InUse;
        refusal.id = found.record.id;
        refusal.errors = { running };
        return nullptr;
    }
    QByteArray text;
    ResultsError refused;
    if (!FileSystem::isStillAt(*journal, found.journalPath)
        || FileSystem::readRegularFile(
               found.journalPath, FolderStore::LargestFile, text, into(refused))
            != FileSystem::ReadOutcome::Read) {
        if (!refused.failed())
            refused = journalFailure(
                found.journalPath, ResultsError::Kind::Vanished, u"файла больше нет"_s);
        refusal.errors = { refused };
        return nullptr;
    }
    QString reason;
    // A sealed journal is opened with the practitioner's key, and goes on
    // sealed for it.
    QByteArray plain = text;
    const bool sealed = Sealing::isSealed(text);
    if (sealed) {
        ResultsError unopened = journalFailure(QDir::toNativeSeparators(found.journalPath),
            ResultsError::Kind::SealedWithoutKey, Sealing::sealedFor(text));
        unopened.step = ResultsError::Step::Read;
        unopened.id = found.record.id;
        const Sealing::OpenOutcome opened = keys.openWith
            ? Sealing::open(text, *keys.openWith, Sealing::Kind::Journal, plain, reason)
            : Sealing::OpenOutcome::WrongKey;
        if (opened != Sealing::OpenOutcome::Opened) {
            if (opened == Sealing::OpenOutcome::Damaged) {
                unopened.kind = ResultsError::Kind::Damaged;
                unopened.detail = reason;
                refusal.reason = Reason::Damaged;
            } else {
                if (keys.openWith)
                    unopened.kind = ResultsError::Kind::SealedForAnotherKey;
                refusal.reason = Reason::Sealed;
            }
            refusal.id = found.record.id;
            refusal.errors = { unopened };
            return nullptr;
        }
    }
    if (!RecordFormat::fromJournal(plain, record, reason) || record.id != found.record.id
        || record.complete) {
        refusal.errors = { reason.isEmpty()
                ? journalFailure(found.journalPath, ResultsError::Kind::Other, u"файл изменился"_s)
                : journalFailure(found.journalPath, ResultsError::Kind::Damaged, reason) };
        return nullptr;
    }
    // A line torn by the interruption goes: the journal goes on after its last
    // whole line.
    const qint64 whole = text.lastIndexOf('\n') + 1;
    if (whole < text.size() && !journal->resize(whole)) {
        refusal.errors = { FileSystem::fileError(*journal) };
        return nullptr;
    }

    std::unique_ptr<FolderJournal> resumed(new FolderJournal(folder, record));
    resumed->m_file = std::move(journal);
    resumed->m_onDisk = found.journalPath;
    const QByteArray resumeLine = RecordFormat::journalResumeLine(at, record.nextItem());
    resumed->m_plain = plain.left(plain.lastIndexOf('\n') + 1) + resumeLine;
    resumed->m_text = text.left(whole);
    if (sealed) {
        resumed->m_sealFor = keys.openWith->publicKey();
        resumed->m_sealer
            = std::make_unique<Sealing::Sealer>(*resumed->m_sealFor, Sealing::Kind::Journal);
        const QByteArray header = resumed->m_sealer->header();
        if (header.isEmpty()) {
            refusal.errors = { notSealed(found.journalPath) };
            return nullptr;
        }
        resumed->m_text += header + resumed->m_sealer->lines(resumeLine);
    } else {
        resumed->m_sealFor = keys.sealFor;
        resumed->m_text += resumeLine;
    }
    resumed->m_size = whole;
    resumed->m_torn = false;
    ResultsError error;
    if (!resumed->appendToFile(error)) {
        resumed->cutBack();
        resumed->closeFile();
        refusal.errors = { error };
        return nullptr;
    }
    resumed->m_current = true;
    return resumed;
}

bool FolderJournal::append(const QByteArray &lines, ResultsError &error)
{
    m_plain += lines;
    m_text += m_sealer ? m_sealer->lines(lines) : lines;
    return write(error);
}

void FolderJournal::keepIn(const QString &folder)
{
    m_folder = folder;
    m_current = false;
}

void FolderJournal::close()
{
    closeFile();
}

// Only once the record is on disk may its journal go.
void FolderJournal::remove()
{
    closeFile();
    removeFile();
}

// Brings the journal on the disk up to m_text. A failed write cuts the file
// back to its whole lines, so that it stays a readable unfinished record, and
// the next one goes on from there, in the same file; a journal whose file is
// gone, or that is to be in another folder from now on, is written anew.
bool FolderJournal::write(ResultsError &error)
{
    if (m_file && m_file->isOpen() && m_onDisk == path()
        && FileSystem::isStillAt(*m_file, m_onDisk)) {
        if (appendToFile(error)) {
            m_current = true;
            return true;
        }
        cutBack();
        m_current = false;
        // Still there: the disk refused (full, failing). Tried again in place.
        if (FileSystem::isStillAt(*m_file, m_onDisk))
            return false;
    }
    m_current = false;
    return makeAnew(error);
}

// Appends what the file lacks of m_text, and syncs it.
bool FolderJournal::appendToFile(ResultsError &error)
{
    if (m_torn) {
        if (!m_file->resize(m_size)) {
            error = FileSystem::fileError(*m_file);
            return false;
        }
        m_torn = false;
    }
    const QByteArray missing
        = QByteArray::fromRawData(m_text.constData() + m_size, m_text.size() - m_size);
    if (!FileSystem::writeAll(*m_file, missing, into(error))) {
        m_torn = true;
        return false;
    }
    if (!FileSystem::syncFile(*m_file, into(error)))
        return false;
    // Lines written to a journal whose folder was removed or replaced reach no one.
    if (!FileSystem::isStillAt(*m_file, m_onDisk)) {
        error = journalFailure(m_onDisk, ResultsError::Kind::Vanished, u"файла больше нет"_s);
        return false;
    }
    m_size = m_text.size();
    return true;
}

// The whole journal in a new file, where it belongs now; locked, synced, and
// its folder synced. A file already there (a copy brought back where the
// folder had gone) is replaced whole.
bool FolderJournal::makeAnew(ResultsError &error)
{
    if (!FileSystem::prepareFolder(m_folder, into(error)))
        return false;
    const QString target = path();
    // Sealed anew: a part of its own, under a key of its own. What was on
    // disk (m_text, m_sealer) stays as it was until the new file is there.
    std::unique_ptr<Sealing::Sealer> sealer;
    const QByteArray text = wholeText(sealer);
    if (text.isEmpty()) {
        error = notSealed(target);
        return false;
    }
    const QFileDevice::Permissions permissions = FileSystem::newFilePermissions(m_folder);
    auto journal = std::make_unique<QFile>(target);
    // Made on the writer's thread, it is the keeper's all the same.
    journal->moveToThread(m_home);
    FileError unlocked;
    if (journal->open(
            QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions)) {
        FileSystem::lockFile(*journal, unlocked);
        if (!journal->setPermissions(permissions)) {
            error = FileSystem::fileError(*journal);
            journal->remove();
            return false;
        }
        if (!FileSystem::writeAll(*journal, text, into(error))
            || !FileSystem::syncFile(*journal, into(error))
            || !FileSystem::syncFolder(m_folder, into(error))) {
            journal->remove();
            return false;
        }
    } else if (QFileInfo::exists(target)) {
        if (!DurableFile::write(target, text, permissions, error))
            return false;
        if (!journal->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error = FileSystem::fileError(*journal);
            return false;
        }
        FileSystem::lockFile(*journal, unlocked);
    } else {
        error = FileSystem::fileError(*journal);
        return false;
    }
    closeFile();
    // A journal left in the folder given up keeps only part of the answers.
    if (m_onDisk != target)
        removeFile();
    m_file = std::move(journal);
    m_onDisk = target;
    m_text = text;
    m_sealer = std::move(sealer);
    m_size = m_text.size();
    m_torn = false;
    m_current = true;
    return true;
}

void FolderJournal::cutBack()
{
    if (!m_file || !m_file->isOpen())
        return;
    FileError ignored;
    m_torn = !m_file->resize(m_size);
    if (!m_torn)
        FileSystem::syncFile(*m_file, ignored);
}

void FolderJournal::closeFile()
{
    if (m_file && m_file->isOpen())
        m_file->close();
}

void FolderJournal::removeFile()
{
    if (!m_onDisk.isEmpty() && QFile::remove(m_onDisk))
        FileSystem::syncFolder(QFileInfo(m_onDisk).path());
    m_onDisk.clear();
}
