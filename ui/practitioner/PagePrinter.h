// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/practitioner/PageView.h"

class QWidget;

// Printing a report page through the platform's print dialog, where the Qt
// build has printing at all; one source file per case, chosen by CMake.
namespace PagePrinter {

bool available();

// Shows the print dialog and prints the pages as the PDF has them. False with the
// reason in `error` when printing failed; true also when the person cancelled.
bool print(QWidget *parent, const PageView::Page &page, QString &error);

} // namespace PagePrinter
