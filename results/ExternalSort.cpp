// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExternalSort.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each field and each item put aside is preceded by its length.
constexpr qsizetype LengthSize = sizeof(quint32);

quint32 lengthAt(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

void appendLength(QByteArray &to, qsizetype length)
{
    char bytes[LengthSize];
    qToLittleEndian<quint32>(quint32(length), bytes);
    to.append(bytes, LengthSize);
}

// What a span of the held items costs besides its bytes, counted against the
// budget so that many small items cannot outgrow it.
constexpr qsizetype SpanCost = 2 * sizeof(qsizetype);

// Items are written and read back in pieces of about this size.
constexpr qsizetype Piece = 64 * 1024;

// As many files as are merged at once: when so many of one level are put
// aside, they are merged into one of the next, so that however many items
// come, only a few such files are read at once, each through a piece.
constexpr std::size_t MergedAtOnce = 32;

} // namespace

// One file of sorted items put aside, read back a piece at a time.
struct ExternalSort::Run
{
    int level = 0; // how many merges made it
    qsizetype count = 0; // items written
    qsizetype taken = 0; // items read back since the file's start
    QTemporaryFile file;
    QByteArray piece;
    qsizetype at = 0; // where the next item begins in `piece`
    QByteArray item; // the least item of the run not yet taken

    // The next item into `item`; false at the end of the file or on an error.
    bool advance(QString &error)
    {
        for (;;) {
            if (piece.size() - at >= LengthSize) {
                const qsizetype length = lengthAt(piece.constData() + at);
                if (piece.size() - at - LengthSize >= length) {
                    item = piece.sliced(at + LengthSize, length);
                    at += LengthSize + length;
                    ++taken;
                    return true;
                }
            }
            piece.remove(0, at);
            at = 0;
            const qsizetype kept = piece.size();
            piece.resize(kept + Piece);
            const qint64 read = file.read(piece.data() + kept, Piece);
            piece.resize(kept + std::max<qint64>(read, 0));
            if (read < 0) {
                error = file.errorString();
                return false;
            }
            if (read == 0) {
                if (kept != 0 || taken != count)
                    error = u"%1: файл обрезан"_s.arg(QDir::toNativeSeparators(file.fileName()));
                return false;
            }
        }
    }
};

// No folder is no place to put items aside: an empty path would put them in
// the current folder (QDir::tempPath() is empty when TMPDIR names no folder).
ExternalSort::ExternalSort(int keyFields, const QString &spillFolder, qsizetype budget)
    : m_keyFields(keyFields)
    , m_spillFolder(spillFolder)
    , m_budget(spillFolder.isEmpty() ? Unbounded : budget)
{ }

ExternalSort::~ExternalSort() = default;

QStringList ExternalSort::files() const
{
    QStringList paths;
    for (const auto &run : m_runs)
        paths << run->file.fileName();
    return paths;
}

void ExternalSort::appendField(QByteArray &item, QByteArrayView field)
{
    appendLength(item, field.size());
    item.append(field);
}

QByteArrayView ExternalSort::field(QByteArrayView item, int index)
{
    qsizetype at = 0;
    for (;;) {
        const qsizetype length = lengthAt(item.data() + at);
        if (index-- == 0)
            return item.sliced(at + LengthSize, length);
        at += LengthSize + length;
    }
}

QByteArray ExternalSort::orderedNumber(qint64 number)
{
    // Big-endian, with the sign bit turned over so that negative numbers
    // come first.
    QByteArray bytes(sizeof(quint64), Qt::Uninitialized);
    qToBigEndian<quint64>(quint64(number) ^ (quint64(1) << 63), bytes.data());
    return bytes;
}

qint64 ExternalSort::fromOrderedNumber(QByteArrayView bytes)
{
    return qint64(qFromBigEndian<quint64>(bytes.data()) ^ (quint64(1) << 63));
}

QByteArray ExternalSort::orderedText(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char *to = bytes.data();
    for (const QChar c : text) {
        qToBigEndian<quint16>(c.unicode(), to);
        to += 2;
    }
    return bytes;
}

QString ExternalSort::fromOrderedText(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar *to = text.data();
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
        *to++ = QChar(qFromBigEndian<quint16>(bytes.data() + at));
    return text;
}

bool ExternalSort::less(QByteArrayView a, QByteArrayView b) const
{
    const char *left = a.data();
    const char *right = b.data();
    for (int index = 0; index < m_keyFields; ++index) {
        const quint32 leftLength = lengthAt(left);
        const quint32 rightLength = lengthAt(right);
        left += LengthSize;
        right += LengthSize;
        const int order = std::memcmp(left, right, std::min(leftLength, rightLength));
        if (order != 0)
            return order < 0;
        if (leftLength != rightLength)
            return leftLength < rightLength;
        left += leftLength;
        right += rightLength;
    }
    return false;
}

bool ExternalSort::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

bool ExternalSort::add(QByteArrayView item)
{
    if (!m_error.isEmpty())
        return false;
    if (m_budget != Unbounded && !m_spans.empty()
        && m_held.size() + item.size() + SpanCost * qsizetype(m_spans.size() + 1) > m_budget
        && !spill())
        return false;
    m_spans.push_back({ m_held.size(), item.size() });
    m_held.append(item);
    ++m_count;
    return true;
}

void ExternalSort::sortHeld()
{
    const char *held = m_held.constData();
    std::sort(m_spans.begin(), m_spans.end(), [&](const Span &a, const Span &b) {
        return less(QByteArrayView(held + a.at, a.size), QByteArrayView(held + b.at, b.size));
    });
}

std::unique_ptr<ExternalSort::Run> ExternalSort::newRun()
{
    auto run = std::make_unique<Run>();
    run->file.setFileTemplate(QDir(m_spillFolder).filePath(u".kvir-sort.XXXXXX"_s));
    if (!run->file.open())
        return nullptr;
    return run;
}

// Appends `item` to the piece of `run` being made, and writes the piece once
// it is whole; false when the disk refused it.
bool ExternalSort::put(Run &run, QByteArray &piece, QByteArrayView item)
{
    appendLength(piece, item.size());
    piece.append(item);
    ++run.count;
    return piece.size() < Piece || writeOut(run, piece);
}

// Writes what is left of the piece, and the file is then complete.
bool ExternalSort::close(Run &run, QByteArray &piece)
{
    return writeOut(run, piece) && run.file.flush();
}

bool ExternalSort::writeOut(Run &run, QByteArray &piece)
{
    const bool written = run.file.write(piece) == piece.size();
    piece.clear();
    return written;
}

// The held items into a file of their own. When no file can be made or
// written there (a full disk, a temporary folder that is not one), the items
// are held instead, from here on all of them: a large folder then costs
// memory, as it did before anything was put aside, rather than the command.
bool ExternalSort::spill()
{
    sortHeld();
    std::unique_ptr<Run> run = newRun();
    QByteArray piece;
    bool written = run != nullptr;
    for (auto span = m_spans.cbegin(); written && span != m_spans.cend(); ++span)
        written = put(*run, piece, QByteArrayView(m_held.constData() + span->at, span->size));
    if (!written || !close(*run, piece)) {
        m_budget = Unbounded;
        return true;
    }
    m_runs.push_back(std::move(run));
    // The room is kept for the next items.
    m_held.resize(0);
    m_spans.clear();
    // The last runs are the newest and of the lowest levels.
    while (m_runs.size() >= MergedAtOnce) {
        const int level = m_runs.back()->level;
        const auto first = m_runs.end() - MergedAtOnce;
        if (!std::all_of(
                first, m_runs.end(), [&](const auto &each) { return each->level == level; }))
            break;
        std::unique_ptr<Run> merged = newRun();
        if (!merged)
            return holdFromNowOn();
        if (!startMerge(first, m_runs.end()))
            return false;
        QByteArray item;
        written = true;
        while (written && takeLeast(item))
            written = put(*merged, piece, item);
        if (!m_error.isEmpty())
            return false;
        // The runs merged from are as they were, to be merged at the end.
        if (!written || !close(*merged, piece))
            return holdFromNowOn();
        merged->level = level + 1;
        m_runs.erase(first, m_runs.end());
        m_runs.push_back(std::move(merged));
    }
    return true;
}

bool ExternalSort::holdFromNowOn()
{
    m_budget = Unbounded;
    return true;
}

bool ExternalSort::lessRun(const Run *a, const Run *b) const
{
    return less(a->item, b->item);
}

bool ExternalSort::startMerge(Runs::iterator from, Runs::iterator to)
{
    m_heap.clear();
    for (auto run = from; run != to; ++run) {
        if (!(*run)->file.seek(0))
            return fail((*run)->file.errorString());
        (*run)->piece.clear();
        (*run)->at = 0;
        (*run)->taken = 0;
        if ((*run)->advance(m_error))
            m_heap.push_back(run->get());
        else if (!m_error.isEmpty())
            return false;
    }
    std::make_heap(m_heap.begin(), m_heap.end(), laterRun());
    return true;
}

bool ExternalSort::takeLeast(QByteArray &item)
{
    if (m_heap.empty() || !m_error.isEmpty())
        return false;
    std::pop_heap(m_heap.begin(), m_heap.end(), laterRun());
    Run *run = m_heap.back();
    item = std::move(run->item);
    if (run->advance(m_error))
        std::push_heap(m_heap.begin(), m_heap.end(), laterRun());
    else if (!m_error.isEmpty())
        return false;
    else
        m_heap.pop_back();
    return true;
}

bool ExternalSort::finish()
{
    if (!m_error.isEmpty())
        return false;
    m_finished = true;
    if (!m_runs.empty() && !m_spans.empty() && !spill())
        return false;
    if (!m_spans.empty()) {
        // What could not be put aside is held, and what was is read back
        // and held with it.
        if (!startMerge(m_runs.begin(), m_runs.end()))
            return false;
        QByteArray item;
        while (takeLeast(item)) {
            m_spans.push_back({ m_held.size(), item.size() });
            m_held.append(item);
        }
        if (!m_error.isEmpty())
            return false;
        m_runs.clear();
    }
    if (m_runs.empty()) {
        sortHeld();
        return true;
    }
    m_held = QByteArray();
    m_spans = {};
    return startMerge(m_runs.begin(), m_runs.end());
}

bool ExternalSort::next(QByteArray &item)
{
    if (!m_finished || !m_error.isEmpty())
        return false;
    if (!m_runs.empty())
        return takeLeast(item);
    if (m_nextHeld == m_spans.size())
        return false;
    const Span &span = m_spans[m_nextHeld++];
    item = m_held.sliced(span.at, span.size);
    return true;
}
