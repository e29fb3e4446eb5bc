// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the 360° fixture of the report tests, and one other manager's
// self-assessment, into a results folder, as the participant's program writes
// them: the end-to-end run of the results window reads it.
//
// usage: kvir_results_fixture FOLDER [--statistics]
//
// With --statistics it writes the statistics fixture instead (three managers
// with twelve raters each), for looking at the comparison and statistics
// pages of a realistic folder.
#include "tests/ReportFixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    const bool statistics = argc == 3 && QByteArray(argv[2]) == "--statistics";
    if (argc != 2 && !statistics) {
        std::fputs("usage: kvir_results_fixture FOLDER [--statistics]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    QList<Record> records;
    if (statistics) {
        records = ReportFixtures::statisticsFixture();
    } else {
        records = ReportFixtures::threeSixtyFixture();
        records << ReportFixtures::rater(0, u"Сидорова Анна Борисовна"_s, 4);
    }
    for (const Record &record : std::as_const(records)) {
        QFile file(
            QDir(folder).filePath(RecordFormat::fileStem(record.started, record.id) + u".json"_s));
        if (!file.open(QIODevice::NewOnly) || file.write(record.toJson()) < 0)
            return 1;
    }
    return 0;
}
