// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class QTemporaryDir;

// Hand-made records with known means, shared by the tests of the report pages
// and of the commands that make them.
namespace ReportFixtures {

inline constexpr int ScaleA = 0;
inline constexpr int ScaleB = 1;
inline constexpr int ScaleC = 2;
inline constexpr int ScaleD = 3;

extern const QString Subject;

// A finished record whose every item is answered `score`, but for the scales
// given their own list of answers, item by item in the key's order.
Record rater(int form, const QString &subject, int score,
    const std::map<int, QList<int>> &scaleAnswers = {});

QList<int> repeated(int score, int count);

// The 360-degree fixture. Everybody answers one score throughout, so every
// scale's mean is known: subordinates 3, 4, 5 (mean 4), the boss 6,
// colleagues 2, 3, 5 (mean 3,33), all seven others 28 / 7 = 4. The boss rates
// last, so no group is held together for the newest rating. The subject
// rates themself 5 (gap +1,00), but 3 on A (-1,00), 4 on B (0,00), and on C
// 5, 5, 5, 5, 5, 4 and a choice taken back: 29 / 6 = 4,83 (+0,83). The names
// are spelled as people type them.
QList<Record> threeSixtyFixture();

// The statistics fixture: three managers, each rated by themself, their boss,
// six subordinates and four colleagues (36 records, in that order per
// manager), with answers drawn by a fixed generator from a level per manager
// and scale, a leniency per rater and noise per answer. The first manager's
// raters agree closely; the second's subordinates split into a high and a low
// half on scales A to E. Item 12 is answered 4 by everyone, a few answers are
// 0 or -1, and one record leaves every item of scale P unscored. tst_statistics
// holds figures R computed from it (tests/tools/reference-statistics.R).
inline constexpr int StatisticsManagers = 3;
inline constexpr int StatisticsRatersEach = 12;
extern const QStringList StatisticsSubjects;
QList<Record> statisticsFixture();

// A results folder in `dir` holding the records as the program writes them;
// empty when it cannot be made.
QString writeFolder(const QTemporaryDir &dir, const QList<Record> &records);

// The text of the PDF's `page` (from 1; 0 for all), line by line as laid out,
// or an empty list with the reason in `skip` when poppler's pdftotext is not
// installed.
QStringList pdfLines(const QString &pdf, QString &skip, int page = 0);

// The line of the page or table that begins with the scale's name.
QString lineOfScale(const QStringList &lines, int scale);

} // namespace ReportFixtures
