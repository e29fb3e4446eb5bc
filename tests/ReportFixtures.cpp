// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ReportFixtures.h"

#include "assessment/AssessmentForm.h"
#include "reports/ReportText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ReportFixtures {

// Builds assessment records for report tests, writes them to a folder as result files and reads
// the text of a PDF back. Both fixtures make their records with rater(); the statistics one then
// replaces the answers and works out the totals again. rater() numbers its calls across the whole
// process, so assessor names and start times depend on how many records were made before, and
// tests should not rely on their exact values.
const QString Subject = u"Петров Пётр Петрович"_s;

Record rater(
    int form, const QString &subject, int score, const std::map<int, QList<int>> &scaleAnswers)
{
    static int made = 0;
    ++made;
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.form = form;
    record.formText = assessmentFormText(form);
    record.subjectName = subject;
    record.subjectJob = u"Начальник отдела"_s;
    if (form != 0) {
        record.assessorName = u"Оценщик %1"_s.arg(made);
        record.assessorJob = u"Инженер"_s;
    }
    // Each record starts an hour after the one before, at a fixed offset of three hours from UTC
    // whatever the PC's own zone: the third call gives 12:00.
    record.started
        = QDateTime(QDate(2026, 11, 1), QTime(9, 0), QTimeZone(3 * 3600)).addSecs(made * 3600);
    record.id = RecordFormat::newId(record.started);
    record.finished = record.started.addSecs(1800);
    record.answers.fill(score);
    record.itemMs.fill(3000);
    // ScaleItems numbers items from 1, hence the - 1. A list may be shorter than its scale, and
    // the remaining items keep `score`, but it must not reach past the scale's real items.
    for (const auto &[scale, answers] : scaleAnswers) {
        for (int index = 0; index < int(answers.size()); ++index)
            record.answers[std::size_t(
                Scoring::ScaleItems[std::size_t(scale)][std::size_t(index)] - 1)]
                = answers.at(index);
    }
    // Has to follow the last change to the answers, from which the totals are computed.
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

QList<int> repeated(int score, int count)
{
    return QList<int>(count, score);
}

// One subject spelled with different case, spacing, ё or е, and ё as one character or two. The
// last record differs by a letter in the surname: form 1 gives 3, 4 and 5, an average of 4, which
// its 1 would pull down to 3.25.
QList<Record> threeSixtyFixture()
{
    return {
        rater(0, Subject, 5,
            { { ScaleA, repeated(3, 7) }, { ScaleB, repeated(4, 8) },
                { ScaleC, { 5, 5, 5, 5, 5, 4, -1 } } }),
        rater(1, u"  петров  пётр петрович "_s, 3),
        rater(1, u"ПЕТРОВ ПЕТР ПЕТРОВИЧ"_s, 4),
        rater(1, u"Петров Петр\tПетрович"_s, 5),
        rater(3, u"петров петр петрович"_s, 2),
        rater(3, Subject, 3),
        rater(3, Subject, 5),
        rater(2, u"Петров Пе\u0308тр Петрович"_s, 6),
        // Somebody else, who must not be counted.
        rater(1, u"Петрова Пётр Петрович"_s, 1),
    };
}

const QStringList StatisticsSubjects = { u"Андреев Андрей Андреевич"_s,
    u"Борисова Вера Борисовна"_s, u"Васильев Глеб Васильевич"_s };

QList<Record> statisticsFixture()
{
    // A 64-bit linear congruential generator (Knuth's constants): the same
    // answers on every platform and compiler, unlike the standard library's
    // distributions.
    quint64 state = 20261101;
    // Unsigned overflow wraps, which is the generator's modulus of 2^64. The top 53 bits fit a
    // double exactly and give a value from 0 to just below 1. All noise draws on this one state,
    // so adding or moving a draw changes every later answer.
    const auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    // A sum of three uniforms: bell-shaped, SD 0,5 · spread.
    const auto noise
        = [&](double spread) { return (uniform() + uniform() + uniform() - 1.5) * spread; };
    // Indexes 2 to 7 are the six raters of form 1, whom the split by even and odd index below
    // divides three against three.
    const std::array<int, StatisticsRatersEach> forms { 0, 2, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3 };

    QList<Record> records;
    for (int manager = 0; manager < StatisticsManagers; ++manager) {
        std::array<double, Scoring::ScaleCount> level {};
        for (double &scaleLevel : level)
            scaleLevel = noise(1.6);
        for (int index = 0; index < StatisticsRatersEach; ++index) {
            const int form = forms[std::size_t(index)];
            Record record = rater(form, StatisticsSubjects.at(manager), 4);
            const double leniency = noise(1.2);
            for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
                // The manager's level on the scale, the rater's leniency on all scales and a
                // deviation of their own; noise(s) stays within 1.5 · s, so these reach 2.4, 1.8
                // and 1.2 either way.
                double standing = level[std::size_t(scale)] + leniency + noise(0.8);
                // The second manager's form 1 raters fall into two camps on the first five scales,
                // centred on 6.5 and 1.5. The noise above is drawn all the same, so later draws do
                // not shift.
                if (manager == 1 && form == 1 && scale < 5)
                    standing = index % 2 == 0 ? 2.5 : -2.5;
                // Sets how far the items of one scale scatter for one rater: up to 1.5 for the
                // first manager, else 3.6, or 5.4 from scale index 15 on.
                const double spread = manager == 0 ? 1.0 : scale >= 15 ? 3.6 : 2.4;
                for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
                    // A 0 names no item, and less one it would index outside the answers.
                    if (item == 0)
                        continue;
                    const long answer = std::lround(4.0 + standing + noise(spread));
                    record.answers[std::size_t(item - 1)] = qint32(std::clamp(answer, 1L, 7L));
                }
            }
            record.answers[12 - 1] = 4;
            // The index of this record, from 0. Records 2, 7, 12 and so on get one -1, records 3,
            // 10, 17 and so on one 0; record 17 meets both conditions and also gets -1 throughout
            // the scale at index 15.
            const int counted = int(records.size());
            if (counted % 5 == 2)
                record.answers[std::size_t((counted * 7) % Scoring::ItemCount)] = -1;
            if (counted % 7 == 3)
                record.answers[std::size_t((counted * 11 + 3) % Scoring::ItemCount)] = 0;
            if (counted == 17) {
                for (int item : Scoring::ScaleItems[15]) {
                    if (item != 0)
                        record.answers[std::size_t(item - 1)] = -1;
                }
            }
            // rater() computed its totals from answers that were all 4, so they are replaced here.
            Scoring::ComputeScaleTotals(record.answers, record.totals);
            records.append(record);
        }
    }
    return records;
}

// A complete record is written whole, an incomplete one as a journal with just its header line. An
// empty result means that a file could not be opened; those written before it remain.
QString writeFolder(const QTemporaryDir &dir, const QList<Record> &records)
{
    const QString folder = dir.filePath(u"results"_s);
    QDir().mkpath(folder);
    for (const Record &record : records) {
        const QString stem = RecordFormat::fileStem(record.started, record.id);
        QFile file(folder + u'/' + stem + (record.complete ? u".json"_s : u".journal"_s));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(record.complete ? record.toJson() : RecordFormat::journalHeaderLine(record));
    }
    return folder;
}

// A missing tool fills `skip`; a failed run or one over 30 seconds returns no lines and leaves
// `skip` alone, so the caller can tell a test to skip from one to fail.
QStringList pdfLines(const QString &pdf, QString &skip, int page)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty()) {
        skip = u"pdftotext (poppler-utils) is not installed; cannot read the PDF back"_s;
        return {};
    }
    QProcess process;
    QStringList arguments { u"-layout"_s, u"-enc"_s, u"UTF-8"_s };
    if (page > 0)
        arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    process.start(tool, arguments << pdf << u"-"_s);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList lines;
    // -layout pads columns with spaces; simplified() reduces each run to one and trims the ends,
    // which lineOfScale() needs to match at the start of a line.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    return lines;
}

QString lineOfScale(const QStringList &lines, int scale)
{
    const QString name = ReportText::scaleName(scale);
    // The first line that begins with the name wins, so a heading or a longer name with the same
    // beginning would be taken if it came earlier.
    for (const QString &line : lines) {
        if (line.startsWith(name))
            return line;
    }
    return {};
}

} // namespace ReportFixtures
