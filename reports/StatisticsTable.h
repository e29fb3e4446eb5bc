// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ExportTable.h"
#include "reports/ScaleStatistics.h"

#include <QString>

// The scales' statistics as `kvir-results stats` and the window give them: a
// table for a spreadsheet with a row per scale and per item, and the words a
// page or a terminal uses for each grouping and for a figure not given.
namespace StatisticsTable {

// "Все формы", "Самооценка", "Подчиненные", "Руководитель", "Коллеги":
// the raters whose records a grouping holds (ScaleStatistics::AllForms first).
QString groupingTitle(int grouping);
// The groupings in the order they are shown: all forms, then each form.
QList<int> groupingOrder();

// Why α is not given, in a few words; empty when it is. `brief` leaves out
// the smallest number needed, which the page says once.
QString statusText(
    const ScaleStatistics::Reliability &reliability, int smallest, bool brief = false);

// The item whose item–rest correlation is lowest among those α is computed
// over, and so the first to look at; none without a computed α.
const ScaleStatistics::ItemStatistics *weakestItem(const ScaleStatistics::Reliability &reliability);

// Per grouping and scale, a row of the scale's figures (no item number), then
// a row per item. Figures not given are empty cells.
ExportTable table(const ScaleStatistics::Overview &overview, int smallest);

} // namespace StatisticsTable
