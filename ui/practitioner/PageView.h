// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageWriter.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPageLayout>

// A report's pages on screen, one under the other, drawn by the same paintings
// that write them to PDF and PNG: each goes into an image at the screen's
// resolution for the zoom chosen (PageWriter::image), so what is seen is what
// is saved. It fits the pages to the width of the view until zoomed by hand.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Page
    {
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QString title; // the PDF's title
        QString fileStem; // a file name to suggest, without its suffix
        QList<PageWriter::Painting> pages; // all of one orientation
    };

    static constexpr int Margin = 12;
    static constexpr int SmallestDpi = 24;
    static constexpr int LargestDpi = 300;

    explicit PageView(QWidget *parent = nullptr);

    void setPage(const Page &page);
    const Page &page() const { return m_page; }

    // The zoom, as the page's pixels per inch of paper (before the screen's
    // own scale).
    int dpi() const;
    void setDpi(int dpi);
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    bool fitsWidth() const { return m_fitWidth; }

    // Where page `index` (from 0) is drawn, in the viewport's coordinates.
    QRect pageRect(int index = 0) const;

Q_SIGNALS:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QSize pageSize() const;
    void updateScrollBars();

    Page m_page;
    bool m_fitWidth = true;
    int m_dpi = 96;
    QList<QImage> m_images; // the pages as last drawn, null until seen
    int m_imageDpi = 0; // in device pixels per inch
};
