// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageWriter.h"

#include "PrivateFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PageWriter {

namespace {

    QSizeF a4Millimetres(QPageLayout::Orientation orientation)
    {
        const QSizeF portrait = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        return orientation == QPageLayout::Portrait ? portrait : portrait.transposed();
    }

    QSize pixelSize(QPageLayout::Orientation orientation, int dpi)
    {
        const QSizeF size = a4Millimetres(orientation) / 25.4 * dpi;
        return { int(std::lround(size.width())), int(std::lround(size.height())) };
    }

    QByteArray pdf(
        QPageLayout::Orientation orientation, const QString &title, const Painting &paint)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(PdfDpi);
            writer.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
            writer.setTitle(title);
            writer.setCreator(u"KVIR.QEL"_s);
            QPainter painter(&writer);
            if (!painter.isActive())
                return {};
            paint(painter, PdfDpi);
        }
        return bytes;
    }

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
    page.fill(Qt::white);
    if (paint) {
        QPainter painter(&page);
        paint(painter, dpi);
    }
    return page;
}

bool write(const QString &path, Format format, QPageLayout::Orientation orientation,
    const QString &title, const Painting &paint, QString &error)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        error = u"drawing a page needs a QGuiApplication"_s;
        return false;
    }
    // Open first: a folder that cannot take the file should fail before the
    // page is drawn, and fail with the system's reason.
    QSaveFile file(path);
    if (!openOwnerOnly(file)) {
        error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes
        = format == Format::Pdf ? pdf(orientation, title, paint) : png(orientation, paint);
    if (bytes.isEmpty()) {
        error = u"could not draw the page for %1"_s.arg(path);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace PageWriter
