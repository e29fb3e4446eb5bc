// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageWriter.h"

#include "DurableFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PageWriter {

namespace {

    QSizeF a4Millimetres(QPageLayout::Orientation orientation)
    {
        const QSizeF portrait = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        return orientation == QPageLayout::Portrait ? portrait : portrait.transposed();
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
        QImage image(pngSize(orientation), QImage::Format_RGB32);
        // Points then mean the same on the image as on paper.
        const int dotsPerMetre = int(std::lround(PngDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paint(painter, PngDpi);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return {};
        return bytes;
    }

} // namespace

QSize pngSize(QPageLayout::Orientation orientation)
{
    const QSizeF size = a4Millimetres(orientation) / 25.4 * PngDpi;
    return { int(std::lround(size.width())), int(std::lround(size.height())) };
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
    DurableFile file(path, DurableFile::OwnerOnly);
    QString reason;
    if (!file.open(reason)) {
        error = u"cannot write "_s + reason;
        return false;
    }
    const QByteArray bytes
        = format == Format::Pdf ? pdf(orientation, title, paint) : png(orientation, paint);
    if (bytes.isEmpty()) {
        error = u"could not draw the page for %1"_s.arg(path);
        return false;
    }
    if (!file.commit(bytes, reason)) {
        error = u"cannot write "_s + reason;
        return false;
    }
    return true;
}

} // namespace PageWriter
