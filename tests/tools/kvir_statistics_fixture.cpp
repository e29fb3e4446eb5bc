// SPDX-License-Identifier: GPL-3.0-or-later
// Exports the statistics fixture as the program exports records (the wide
// CSV table), for tests/tools/reference-statistics.R to compute the figures
// that tst_statistics expects.
//
// usage: kvir_statistics_fixture FILE.csv
#include "reports/ExportTable.h"
#include "tests/ReportFixtures.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: kvir_statistics_fixture FILE.csv\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray csv = ExportTable::ofRecords(ReportFixtures::statisticsFixture()).toCsv();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size())
        return 1;
    return 0;
}
