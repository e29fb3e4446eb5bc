// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPageLayout>
#include <QSize>
#include <QString>

#include <functional>

class QImage;
class QPainter;

// Puts one A4 page, painted by `paint`, into a PDF or a PNG file. The file is
// replaced only once the whole page has been drawn and written.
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

// Painting text needs a QGuiApplication (for the fonts); without one this
// fails with an error rather than aborting.
bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const Painting &paint, QString &error);

} // namespace PageWriter
