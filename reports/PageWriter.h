// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QSize>
#include <QString>

#include <functional>

class QImage;
class QPainter;

// Puts A4 pages, each painted by one function, into a PDF or PNG files. A file
// is replaced only once its whole page has been drawn and written.
namespace PageWriter {

enum class Format { Pdf, Png };

inline constexpr int PdfDpi = 300;
inline constexpr int PngDpi = 150; // sharp enough to print, small enough to mail

using Painting = std::function<void(QPainter &painter, double dpi)>;

QSize pngSize(QPageLayout::Orientation orientation);

// The page drawn on white into an image of `dpi` pixels per inch: what a PNG
// file holds, and what a window shows at its own scale. Fonts follow the
// image's resolution, so `dpi` is whole.
QImage image(QPageLayout::Orientation orientation, int dpi, const Painting &paint);

// A PDF holds every page. A PNG holds one, so page 1 goes to `path` and page n
// to the same name with "-n" before its extension: page.png, page-2.png, ...
QString pngPagePath(const QString &path, int page);

// Painting text needs a QGuiApplication (for the fonts); without one this
// fails with an error rather than aborting. `drawnPdf`, when not empty, is the
// PDF already drawn of these same pages, written instead of drawing them again
// when the format is PDF.
bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const QList<Painting> &pages, QString &error,
    const QByteArray &drawnPdf = {});

// The PDF of the pages, drawn in memory; empty when it could not be drawn.
QByteArray pdf(
    QPageLayout::Orientation orientation, const QString &title, const QList<Painting> &pages);
// A document of one page.
bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const Painting &paint, QString &error);

// A file of ours that is not a page (a table of numbers): written whole or not
// at all, readable by its owner only when it is new.
bool writeBytes(const QString &path, const QByteArray &bytes, QString &error);

} // namespace PageWriter
