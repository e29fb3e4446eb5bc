// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/NormScores.h"
#include "reports/ScaleStatistics.h"
#include "reports/TeamOverview.h"
#include "results/Record.h"

#include <QList>
#include <QPageLayout>

class QPainter;

// The report pages, painted with Qt's own painting so that a PDF and a PNG are
// the same drawing. The painter is active on a whole A4 page (portrait for the
// profile, landscape for the comparison and the team overview) of `dpi`
// device units per inch. The first page of a profile or a comparison stands
// on its own; the second explains the scales.
namespace ReportPainter {

struct ProfileOptions
{
    // A rating of someone else names its assessor only on the practitioner's
    // own copy: the page is handed back to the person assessed.
    bool showAssessor = false;
    // Percentiles and stanines among the organisation's managers, and where
    // the norm comes from.
    const NormScores::Reference *norm = nullptr;
};

struct ComparisonOptions
{
    const NormScores::Reference *norm = nullptr;
};

inline constexpr int PagesPerReport = 2;
// A comparison has a third page, its statements: those the others rate
// highest and lowest, and those where self and others differ most.
inline constexpr int PagesPerComparison = 3;

// A profile of one subordinate's or colleague's rating is for the
// practitioner alone, never for the person rated, and is marked so.
bool isPractitionersOnly(const Record &record);
inline const QString PractitionersOnlyMark = QStringLiteral("только для практика");

void paintProfile(
    QPainter &painter, double dpi, const Record &record, const ProfileOptions &options = {});
void paintComparison(QPainter &painter, double dpi, const Comparison::Result &comparison,
    const ComparisonOptions &options = {});
// Page 3 of a comparison decided with Comparison::Options::items: the
// statements of its lists, each with the groups' means the rule lets it show.
void paintComparisonItems(QPainter &painter, double dpi, const Comparison::Result &comparison);
// Page 2 of either: what a high and a low mean on each scale says. `heading`
// names the report it belongs to, so that the page is known when separated.
void paintScaleMeanings(
    QPainter &painter, double dpi, QPageLayout::Orientation orientation, const QString &heading);

// The team overview: managers `first` to `first + teamRowsPerPage() - 1` of
// `managers` on page `page` (from 1) of `pages`.
int teamRowsPerPage();
// With a norm, each cell also carries the stanine of its "all others" mean.
void paintTeam(QPainter &painter, double dpi, const QList<TeamOverview::Manager> &managers,
    int first, int page, int pages, const NormScores::Reference *norm = nullptr);

// The scales' reliability over the records read, one page per grouping
// (ScaleStatistics::AllForms or a form), `page` (from 1) of `pages`.
struct StatisticsOptions
{
    int smallest = ScaleStatistics::SmallestSample;
    QString folders; // where the records were read from, as the page names it
};
void paintStatistics(QPainter &painter, double dpi, const ScaleStatistics::Overview &overview,
    int grouping, const StatisticsOptions &options, int page, int pages);

} // namespace ReportPainter
