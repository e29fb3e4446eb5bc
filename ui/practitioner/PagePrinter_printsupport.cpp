// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/PagePrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace PagePrinter {

// Sends the painters of a report page to a printer chosen in the platform's dialog, in the variant
// where printing exists. The same painters serve whatever the resolution, since each is told the
// printer's own.
bool available()
{
    return true;
}

bool print(QWidget *parent, const PageView::Page &page, QString &error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(page.title);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), page.orientation, QMarginsF(0, 0, 0, 0)));
    // The page is laid out on the whole sheet, as on the PDF; the printer's
    // unprintable edge lies outside what the page draws on.
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Печать"_s);
    // No page range is offered because the loop below prints every page and reads no range.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = u"принтер не принял задание"_s;
        return false;
    }
    // begin() has already opened the first sheet, so newPage() comes before every page but that
    // one: three pages take two calls.
    for (qsizetype index = 0; index < page.pages.size(); ++index) {
        if (index > 0 && !printer.newPage()) {
            painter.end();
            error = u"принтер не принял следующую страницу"_s;
            return false;
        }
        // Pen, font or transform changes made by one page's painter must not carry over to the
        // next.
        painter.save();
        page.pages.at(index)(painter, printer.resolution());
        painter.restore();
    }
    // A job can still fail as it is closed, so success is reported only after end() and the
    // printer's state have both been checked.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        error = u"задание печати прервано с ошибкой"_s;
        return false;
    }
    return true;
}

} // namespace PagePrinter
