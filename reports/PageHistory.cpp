// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PageHistory.h"

#include "platform/system/FileSystem.h"
#include "reports/ErrorText.h"
#include "results/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Another program of the practitioner's deciding a page holds the lock for
// moments; one that holds it longer is stuck, and saying so is better than
// waiting on.
constexpr int LockWaitMs = 15000;

// Adds to `ids` as it goes, so after a false return the list may hold the strings before the bad
// one; callers drop it then. An empty array passes, an empty string in it does not.
bool idsFrom(const QJsonValue &value, QStringList &ids)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &id : value.toArray()) {
        if (!id.isString() || id.toString().isEmpty())
            return false;
        ids << id.toString();
    }
    return true;
}

// The lines are written as QJsonDocument writes them compact (an object's
// keys in order, nothing between the tokens), without building a document
// for each: a command may log thousands of pages at once. A string of
// printable ASCII alone, as ids and times are, goes as it is; any other is
// written by QJsonDocument itself.
void appendString(QByteArray &line, const QString &text)
{
    // Quotes and backslashes need escaping in JSON and anything outside this range may too, so
    // such text takes the slower path below. For the rest toLatin1() loses nothing.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    });
    if (plain) {
        line += '"';
        line += text.toLatin1();
        line += '"';
        return;
    }
    // A QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an
    // array of one and the two brackets are cut off again: ["a\"b"] becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    line += QByteArrayView(array).sliced(1, array.size() - 2);
}

void appendIds(QByteArray &line, const QStringList &ids)
{
    line += '[';
    for (qsizetype index = 0; index < ids.size(); ++index) {
        if (index > 0)
            line += ',';
        appendString(line, ids.at(index));
    }
    line += ']';
}

} // namespace

PageHistory::PageHistory() = default;

// Defined here, where QLockFile is a complete type; the header only declares it, and the
// unique_ptr needs the whole type to delete it.
PageHistory::~PageHistory()
{
    unlock();
}

// Everything of the former log goes first. A leftover m_readSize equal to the new file's size
// would make refresh() skip the reading and keep the wrong state.
bool PageHistory::open(const QString &folder, QString &error)
{
    unlock();
    m_path.clear();
    // No file has this size, so the next refresh() reads whatever file is there, even an empty
    // one.
    m_readSize = -1;
    m_seen.clear();
    m_released.clear();
    if (FileError failed; !FileSystem::prepareFolder(folder, failed)) {
        error = ErrorText::written(failed);
        return false;
    }
    m_path = QDir(folder).filePath(QString::fromLatin1(FileName));
    return refresh(error);
}

// Not counted: a second call while the lock is held returns at once without reading again, and one
// unlock() ends it. In memory only there is nothing to lock, which counts as success.
bool PageHistory::lock(QString &error)
{
    if (m_path.isEmpty() || m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(m_path + u".lock"_s);
    if (!lock->tryLock(LockWaitMs)) {
        error = lock->error() == QLockFile::LockFailedError
            ? u"%1 занят другой программой"_s.arg(QDir::toNativeSeparators(m_path))
            : u"%1 нельзя заблокировать"_s.arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    m_lock = std::move(lock);
    // Another program may have added lines between the last read and the moment the lock was
    // gained, so a decision needs the state read after that. If the reading fails, the lock is
    // given back.
    if (!refresh(error)) {
        unlock();
        return false;
    }
    return true;
}

void PageHistory::unlock()
{
    // Destroying the QLockFile releases the lock; without one this does nothing.
    m_lock.reset();
}

bool PageHistory::reread(QString &error)
{
    return m_path.isEmpty() || refresh(error);
}

// Rebuilds the state from the whole file when its size differs from what was read, and otherwise
// leaves it alone. A file that does not exist yet is no error: the first append() makes it.
bool PageHistory::refresh(QString &error)
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (FileError refused; !FileSystem::isReplaceable(m_path, refused)) {
        error = shown + u": "_s + ErrorText::written(refused);
        return false;
    }
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = shown + u": "_s + file.errorString();
        return false;
    }
    // m_readSize ends at the last newline, so a torn tail keeps the sizes apart. With 120 bytes of
    // whole lines and 15 torn ones, 135 is compared with 120 and the file is read again on each
    // call until append() cuts the tail.
    if (file.size() == m_readSize)
        return true;
    const QByteArray content = file.readAll();
    // A line torn by a crash is passed over; the next one written starts
    // on a line of its own.
    m_seen.clear();
    m_released.clear();
    QString reason;
    if (!readAll(content, reason)) {
        // Lines before the damaged one were already applied. Half a history would understate what
        // was released, so all of it is dropped, and the size of -1 makes the next call try again.
        error = shown + u": "_s + reason;
        m_seen.clear();
        m_released.clear();
        m_readSize = -1;
        return false;
    }
    // Without any newline lastIndexOf() gives -1 and this becomes 0: the whole content is then a
    // torn line.
    m_readSize = content.lastIndexOf('\n') + 1;
    return true;
}

// Applies the lines that end in a newline, in file order, and stops at the first that fails. Text
// after the last newline is left out without an error, while a damaged or empty line before it
// fails the whole reading. Lines are numbered from 1 for the message.
bool PageHistory::readAll(const QByteArray &content, QString &error)
{
    qsizetype start = 0;
    int number = 0;
    for (;;) {
        const qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            return true;
        ++number;
        QString reason;
        if (!apply(content.mid(start, end - start), reason)) {
            error = u"строка %1 повреждена: %2"_s.arg(number).arg(reason);
            return false;
        }
        start = end + 1;
    }
}

// Adds one line, given without its newline, to the state. Both reading and writing go through
// here, so the memory after a release matches what reading the file again would build. A false
// return can leave part of the line applied.
bool PageHistory::apply(const QByteArray &line, QString &error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    if (!document.isObject()) {
        error = parsed.errorString();
        return false;
    }
    const QJsonObject object = document.object();
    const QDateTime at = QDateTime::fromString(object.value(u"at"_s).toString(), Qt::ISODateWithMs);
    if (!at.isValid()) {
        error = u"нет времени"_s;
        return false;
    }
    // The key "seen" tells the two kinds of line apart; a line without it must be a released page.
    if (object.contains(u"seen"_s)) {
        QStringList ids;
        if (!idsFrom(object.value(u"seen"_s), ids)) {
            error = u"не список оценок"_s;
            return false;
        }
        for (const QString &id : std::as_const(ids)) {
            // The first line that names a rating sets its time; later ones do not move it.
            if (!m_seen.contains(id))
                m_seen.insert(id, at);
        }
        return true;
    }
    const QString manager = object.value(u"manager"_s).toString();
    const QJsonValue sets = object.value(u"sets"_s);
    if (manager.isEmpty() || !sets.isArray()) {
        error = u"не выданная страница"_s;
        return false;
    }
    auto &released = m_released[manager];
    for (const QJsonValue &value : sets.toArray()) {
        const QJsonObject set = value.toObject();
        QStringList raters;
        if (!idsFrom(set.value(u"raters"_s), raters) || !set.value(u"scales"_s).isArray()) {
            error = u"не набор оценщиков"_s;
            return false;
        }
        // A rater is seen before any page tells of them, and is held once:
        // a log of thousands of pages names each many times.
        for (QString &id : raters) {
            // The key's QString shares its data with the copy assigned here, and the string just
            // parsed is freed.
            if (const auto seen = m_seen.constFind(id); seen != m_seen.constEnd())
                id = seen.key();
        }
        // Lists are compared in order, so the same raters in another order would count as another
        // set. releaseOf() sorts each set before it is written for this reason.
        qsizetype place = released.sets.indexOf(raters);
        if (place < 0) {
            place = released.sets.size();
            released.sets << raters;
        }
        for (const QJsonValue &scale : set.value(u"scales"_s).toArray()) {
            // toInt() gives the default for anything that is not a whole number, so text or 2.5
            // becomes -1 and fails the range check with the keys that are out of bounds.
            const int index = scale.toInt(-1);
            if (index < 0 || index >= Comparison::History::Keys) {
                error = u"нет такой шкалы"_s;
                return false;
            }
            // A set at place 1 released on scales 3 and 5 is held as (3, 1) and (5, 1); a later
            // page that repeats either adds nothing.
            const std::pair<int, int> keyed { index, int(place) };
            if (!released.keyedSets.contains(keyed))
                released.keyedSets << keyed;
        }
    }
    return true;
}

// Only under the lock, so that two programs never write at once; a torn
// last line is ended first.
bool PageHistory::append(const QByteArray &line, QString &error)
{
    // In memory only nothing is written, but the callers still apply their lines, so the history
    // works the same without a file.
    if (m_path.isEmpty())
        return true;
    if (!m_lock) {
        error = QDir::toNativeSeparators(m_path) + u": журнал не заблокирован"_s;
        return false;
    }
    QFile file(m_path);
    // The permissions apply when this call creates the file. Unbuffered, the bytes go straight to
    // the system and are not left in QFile's own buffer when the file is synced.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
            DurableFile::OwnerOnly)) {
        error = QDir::toNativeSeparators(m_path) + u": "_s + file.errorString();
        return false;
    }
    // m_readSize is still -1 when no file was there to read, hence the floor of 0. The lock has
    // been held since the last refresh(), so bytes past this point are a torn line and not another
    // program's; they are cut off.
    const qint64 whole = std::max<qint64>(m_readSize, 0);
    if (file.size() > whole && !file.resize(whole)) {
        error = QDir::toNativeSeparators(m_path) + u": "_s + file.errorString();
        return false;
    }
    if (FileError failed;
        !FileSystem::writeAll(file, line, failed) || !FileSystem::syncFile(file, failed)) {
        error = QDir::toNativeSeparators(m_path) + u": "_s + ErrorText::written(failed);
        return false;
    }
    // Counts the new lines as read, so the next refresh() does not load them again; the caller
    // applies them to memory. After a failed write the size stays as it was, and the next append()
    // cuts off what was written in part.
    m_readSize = file.size();
    return true;
}

// Gives a line such as {"at":"…","seen":["a","b"]}, with the newline that marks it as whole.
QByteArray PageHistory::seenLine(const QStringList &ids, const QDateTime &at)
{
    QByteArray line = "{\"at\":";
    appendString(line, at.toString(Qt::ISODateWithMs));
    line += ",\"seen\":";
    appendIds(line, ids);
    line += "}\n";
    return line;
}

// The release's `raters` are not written here: addRelease() logs those not yet seen on a line of
// their own. The sets come in the map's order, so equal releases give equal bytes.
QByteArray PageHistory::releaseLine(
    const Release &release, const QString &page, const QDateTime &at)
{
    QByteArray line = "{\"at\":";
    appendString(line, at.toString(Qt::ISODateWithMs));
    line += ",\"manager\":";
    appendString(line, release.manager);
    line += ",\"page\":";
    appendString(line, page);
    line += ",\"sets\":[";
    for (auto it = release.scalesOf.cbegin(); it != release.scalesOf.cend(); ++it) {
        if (it != release.scalesOf.cbegin())
            line += ',';
        line += "{\"raters\":";
        appendIds(line, it.key());
        line += ",\"scales\":[";
        for (qsizetype index = 0; index < it.value().size(); ++index) {
            if (index > 0)
                line += ',';
            line += QByteArray::number(it.value().at(index));
        }
        line += "]}";
    }
    line += "]}\n";
    return line;
}

// Written first and applied after, so a failed write leaves the memory as it was. Ratings already
// known, or repeated in `ids`, are left out, and with none left no lock is needed.
bool PageHistory::see(const QStringList &ids, const QDateTime &at, QString &error)
{
    QStringList unseen;
    for (const QString &id : ids) {
        if (!m_seen.contains(id) && !unseen.contains(id))
            unseen << id;
    }
    if (unseen.isEmpty())
        return true;
    const QByteArray line = seenLine(unseen, at);
    if (!append(line, error))
        return false;
    return apply(line.chopped(1), error);
}

// Gathers raters from every group and row, since a page counts as having shown them all, and turns
// the sets listed by key into keys listed by set.
PageHistory::Release PageHistory::releaseOf(const Comparison::Result &result)
{
    Release release;
    release.manager = result.subject;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        for (const Comparison::Row &row : result.rows)
            release.raters += row.raters[std::size_t(group)];
    }
    release.raters.removeDuplicates();
    // Most pages release the same few sets on every scale: each set once,
    // with the scales it stands for.
    const auto sets = result.released();
    for (int key = 0; key < Comparison::History::Keys; ++key) {
        for (QStringList set : sets[std::size_t(key)]) {
            // Sorting gives the same raters one map key whatever their order. If keys 0 and 3 both
            // release b and a, the result is one entry, {a, b} with [0, 3].
            set.sort();
            release.scalesOf[set] << key;
        }
    }
    return release;
}

bool PageHistory::release(
    const Comparison::Result &result, const QString &page, const QDateTime &at, QString &error)
{
    return release(releaseOf(result), page, at, error);
}

bool PageHistory::release(
    const Release &release, const QString &page, const QDateTime &at, QString &error)
{
    return this->release(QList<Release> { release }, page, at, error);
}

bool PageHistory::release(
    const QList<Release> &releases, const QString &page, const QDateTime &at, QString &error)
{
    Lines lines;
    for (const Release &release : releases)
        addRelease(lines, release, page, at);
    return this->release(std::move(lines), error);
}

// Changes `lines` alone, not the history. A rating shared by two releases is logged as seen with
// the first, because `lines.seen` remembers it. The seen line goes ahead of the page's line so
// that apply() already knows the raters when it reads the sets.
void PageHistory::addRelease(
    Lines &lines, const Release &release, const QString &page, const QDateTime &at) const
{
    QStringList unseen;
    for (const QString &id : release.raters) {
        if (!m_seen.contains(id) && !lines.seen.contains(id)) {
            unseen << id;
            lines.seen.insert(id);
        }
    }
    if (!unseen.isEmpty())
        lines.bytes += seenLine(unseen, at);
    if (!release.scalesOf.isEmpty())
        lines.bytes += releaseLine(release, page, at);
}

bool PageHistory::release(Lines released, QString &error)
{
    // Freed before the lines are applied, as m_seen is about to take in the same ids.
    released.seen = {};
    const QByteArray &lines = released.bytes;
    if (lines.isEmpty())
        return true;
    if (!append(lines, error))
        return false;
    // Lines made by addRelease() each end in a newline, so every start has an end to find. They
    // are applied in the order written, as a later reading would.
    for (qsizetype start = 0; start < lines.size();) {
        const qsizetype end = lines.indexOf('\n', start);
        if (!apply(lines.mid(start, end - start), error))
            return false;
        start = end + 1;
    }
    return true;
}

bool PageHistory::releaseAndClose(Lines released, QString &error)
{
    released.seen = {};
    // Must come before unlock() and the clearing of m_path: append() refuses to write without the
    // lock, and with an empty path it would report success and write nothing.
    const bool logged = released.bytes.isEmpty() || append(released.bytes, error);
    // Done whether or not the append worked; the result is returned after the history is emptied.
    unlock();
    m_path.clear();
    m_readSize = -1;
    m_seen.clear();
    m_released.clear();
    return logged;
}

// An unknown manager or a key out of range gives an empty Disclosure, as if nothing had been
// released.
Disclosure PageHistory::released(const QString &manager, int key) const
{
    const auto found = m_released.constFind(manager);
    if (found == m_released.constEnd() || key < 0 || key >= Comparison::History::Keys)
        return {};
    // The sets released on the figure, in the order they were: the Disclosure
    // that releasing each as its line was read would have made.
    Disclosure disclosure;
    for (const auto &[figure, set] : found->keyedSets) {
        if (figure == key)
            disclosure.release(found->sets.at(set));
    }
    return disclosure;
}

QDateTime PageHistory::firstSeen(const QString &id) const
{
    return m_seen.value(id);
}
