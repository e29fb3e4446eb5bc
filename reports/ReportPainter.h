// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Comparison.h"
#include "Record.h"

class QPainter;

// The two report pages, painted with Qt's own painting so that a PDF and a PNG
// are the same drawing. The painter is active on a whole A4 page (portrait for
// the profile, landscape for the comparison) of `dpi` device units per inch.
namespace ReportPainter {

void paintProfile(QPainter &painter, double dpi, const Record &record);
void paintComparison(QPainter &painter, double dpi, const Comparison::Result &comparison);

} // namespace ReportPainter
