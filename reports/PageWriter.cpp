// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PageWriter.h"

#include "reports/ErrorText.h"
#include "results/DurableFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace PageWriter {

namespace {

    // Landscape swaps the sides: 210 by 297 becomes 297 by 210.
    QSizeF a4Millimetres(QPageLayout::Orientation orientation)
    {
        const QSizeF portrait = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        return orientation == QPageLayout::Portrait ? portrait : portrait.transposed();
    }

    // At 150 dpi a portrait page is 210 / 25.4 * 150 = 1240 by 1754 pixels, each side rounded to
    // the nearest pixel.
    QSize pixelSize(QPageLayout::Orientation orientation, int dpi)
    {
        const QSizeF size = a4Millimetres(orientation) / 25.4 * dpi;
        return { int(std::lround(size.width())), int(std::lround(size.height())) };
    }

    // Empty bytes mean that the encoding failed; write() tests for that.
    QByteArray png(QPageLayout::Orientation orientation, const Painting &paint)
    {
        const QImage page = image(orientation, PngDpi, paint);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!page.save(&buffer, "PNG"))
            return {};
        return bytes;
    }

} // namespace

QByteArray pdf(
    QPageLayout::Orientation orientation, const QString &title, const QList<Painting> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before `bytes` is returned. The
        // PDF's closing part is written when painting ends, so returning from inside would give an
        // incomplete document.
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfDpi);
        // Without margins the origin is the corner of the paper, which is where the pages'
        // millimetres are counted from.
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(title);
        writer.setCreator(u"KVIR.QEL"_s);
        QPainter painter(&writer);
        if (!painter.isActive())
            return {};
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // The first page exists once painting begins; asking for one before it would leave a
            // blank sheet in front.
            if (page > 0 && !writer.newPage())
                return {};
            // Pens, fonts and transforms set by one page are undone before the next is drawn.
            painter.save();
            pages.at(page)(painter, PdfDpi);
            painter.restore();
        }
    }
    return bytes;
}

QSize pngSize(QPageLayout::Orientation orientation)
{
    return pixelSize(orientation, PngDpi);
}

QImage image(QPageLayout::Orientation orientation, int dpi, const Painting &paint)
{
    QImage page(pixelSize(orientation, dpi), QImage::Format_RGB32);
    // Points then mean the same on the image as on paper.
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds undefined pixels, so the background must be filled even when there is
    // nothing to paint. An empty `paint` gives a blank white page.
    page.fill(Qt::white);
    if (paint) {
        QPainter painter(&page);
        paint(painter, dpi);
    }
    return page;
}

// The first page keeps the path as given. For page 2, "a.png" becomes "a-2.png" and "a" without a
// suffix becomes "a-2"; the extra 1 in the cut is the dot.
QString pngPagePath(const QString &path, int page)
{
    if (page <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
    return stem + u'-' + QString::number(page) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

// Works in two rounds: every output is opened, then each is drawn and committed in turn. An error
// in the second round returns at once, and the files committed before it stay.
bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const QList<Painting> &pages, QString &error, const QByteArray &drawnPdf)
{
    // Drawing text needs Qt's font system, which a plain QCoreApplication does not start.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        error = u"для рисования страницы нужно QGuiApplication"_s;
        return false;
    }
    if (pages.isEmpty()) {
        error = u"нет страницы для %1"_s.arg(path);
        return false;
    }
    // Open first: a folder that cannot take the file should fail before the
    // page is drawn, and fail with the system's reason.
    const qsizetype files = format == Format::Pdf ? 1 : pages.size();
    std::vector<std::unique_ptr<DurableFile>> outputs;
    for (qsizetype index = 0; index < files; ++index) {
        outputs.push_back(std::make_unique<DurableFile>(
            format == Format::Pdf ? path : pngPagePath(path, int(index + 1)),
            DurableFile::OwnerOnly));
        ResultsError reason;
        if (!outputs.back()->open(reason)) {
            error = u"не удалось записать "_s + ErrorText::line(reason);
            return false;
        }
    }
    for (qsizetype index = 0; index < files; ++index) {
        const QString name = format == Format::Pdf ? path : pngPagePath(path, int(index + 1));
        // A PDF drawn beforehand replaces the drawing, but `pages` must still not be empty to get
        // this far. PNG output ignores it and draws one page for each file.
        const QByteArray bytes = format != Format::Pdf ? png(orientation, pages.at(index))
            : drawnPdf.isEmpty()                       ? pdf(orientation, title, pages)
                                                       : drawnPdf;
        // Both png() and pdf() report failure by returning nothing, so this one test covers them.
        if (bytes.isEmpty()) {
            error = u"не удалось нарисовать страницу для %1"_s.arg(name);
            return false;
        }
        ResultsError reason;
        if (!outputs[std::size_t(index)]->commit(bytes, reason)) {
            error = u"не удалось записать "_s + ErrorText::line(reason);
            return false;
        }
    }
    return true;
}

bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const Painting &paint, QString &error)
{
    return write(path, format, orientation, title, QList<Painting> { paint }, error);
}

// Draws nothing, so unlike write() it does not ask for a QGuiApplication.
bool writeBytes(const QString &path, const QByteArray &bytes, QString &error)
{
    ResultsError reason;
    if (!DurableFile::write(path, bytes, DurableFile::OwnerOnly, reason)) {
        error = u"не удалось записать "_s + ErrorText::line(reason);
        return false;
    }
    return true;
}

} // namespace PageWriter
