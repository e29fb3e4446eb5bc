// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFixtures.h"

#include "AssessmentForm.h"
#include "ReportText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace ReportFixtures {

// Builds finished records whose scale means can be worked out by hand, writes records into a
// results folder, and reads a PDF back as text lines to compare. One function makes each record:
// it fills every item with one score, overrides the scales given their own answers, and then
// computes the totals. A counter that lives as long as the process gives each record a later start
// than the one before, so the order of the calls decides who rated last.
const QString Subject = u"Петров Пётр Петрович"_s;

Record rater(
    int form, const QString &subject, int score, const std::map<int, QList<int>> &scaleAnswers)
{
    static int made = 0;
    ++made;
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.id = RecordFormat::newId();
    record.form = form;
    record.formText = assessmentFormText(form);
    record.subjectName = subject;
    record.subjectJob = u"Начальник отдела"_s;
    if (form != 0) {
        record.assessorName = u"Оценщик %1"_s.arg(made);
        record.assessorJob = u"Инженер"_s;
    }
    // The first record made in the process has `made` at 1 and starts at 10:00, the second at
    // 11:00, each taking half an hour. A fixture built later goes on from there, so tests should
    // not expect fixed times.
    record.started
        = QDateTime(QDate(2026, 11, 1), QTime(9, 0), QTimeZone(3 * 3600)).addSecs(made * 3600);
    record.finished = record.started.addSecs(1800);
    record.answers.fill(score);
    record.itemMs.fill(3000);
    for (const auto &[scale, answers] : scaleAnswers) {
        // ScaleItems counts items from 1, hence the - 1. A list shorter than its scale leaves the
        // remaining items at `score`.
        for (int index = 0; index < int(answers.size()); ++index)
            record.answers[std::size_t(
                Scoring::ScaleItems[std::size_t(scale)][std::size_t(index)] - 1)]
                = answers.at(index);
    }
    // Has to come after the overrides, or the totals would not match the answers.
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

QList<int> repeated(int score, int count)
{
    return QList<int>(count, score);
}

QList<Record> threeSixtyFixture()
{
    // Braced initialisers are evaluated left to right, so these records start an hour apart in the
    // order listed; moving one changes who rated last.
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

QString writeFolder(const QTemporaryDir &dir, const QList<Record> &records)
{
    const QString folder = dir.filePath(u"results"_s);
    QDir().mkpath(folder);
    for (const Record &record : records) {
        const QString stem = RecordFormat::fileStem(record.started, record.id);
        // An unfinished record becomes a .journal holding only its header line, with none of its
        // answers.
        QFile file(folder + u'/' + stem + (record.complete ? u".json"_s : u".journal"_s));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(record.complete ? record.toJson() : RecordFormat::journalHeaderLine(record));
    }
    return folder;
}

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
    // A failed start, a timeout after 30 seconds or an error exit gives an empty list with `skip`
    // untouched, which tells it from a missing tool.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList lines;
    // simplified() trims the line and shrinks the layout's runs of spaces to one. lineOfScale()
    // relies on this, as it looks for the name at the very start.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    return lines;
}

QString lineOfScale(const QStringList &lines, int scale)
{
    const QString name = ReportText::scaleName(scale);
    for (const QString &line : lines) {
        if (line.startsWith(name))
            return line;
    }
    return {};
}

} // namespace ReportFixtures
