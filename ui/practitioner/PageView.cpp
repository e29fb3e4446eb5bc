// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/PageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows the pages of a report one below another, zoomed and scrolled, each drawn into an image
// that is kept until the pages or the resolution change. All geometry starts from dpi():
// pageSize(), pageRect() and the scroll ranges follow from it, so whatever changes the zoom, the
// pages or the viewport must call updateScrollBars(). The zoom steps must stay in ascending order,
// as zoomIn() and zoomOut() search them by halves.
constexpr std::array ZoomSteps { 24, 36, 48, 60, 72, 84, 96, 120, 150, 200, 250, 300 };

QSizeF a4Inches(QPageLayout::Orientation orientation)
{
    const QSizeF portrait = QPageSize(QPageSize::A4).size(QPageSize::Inch);
    return orientation == QPageLayout::Portrait ? portrait : portrait.transposed();
}

} // namespace

PageView::PageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(u"pageView"_s);
    setAccessibleName(u"Страница отчета"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so that fitting the page to the width cannot make it
    // appear and vanish in turn.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PageView::setPage(const Page &page)
{
    m_page = page;
    // One null image per page; null means not drawn yet, and paintEvent() fills it in.
    m_images = QList<QImage>(page.pages.size());
    setAccessibleDescription(page.title);
    updateScrollBars();
    viewport()->update();
}

int PageView::dpi() const
{
    if (!m_fitWidth)
        return m_dpi;
    // Rounded down so that the page never comes out wider than the room, unless the lower limit
    // applies. With 800 pixels of room a portrait sheet of 8.27 inches gives 96.7, so 96. A very
    // narrow viewport can make the room negative, which the clamp lifts to SmallestDpi.
    const double room = viewport()->width() - 2 * Margin;
    const int fitted = int(std::floor(room / a4Inches(m_page.orientation).width()));
    return std::clamp(fitted, SmallestDpi, LargestDpi);
}

// A fixed resolution ends fitting to the width. Both zoom methods come through here, so zooming
// from a fitted page starts at the fitted value and then stays put on resize.
void PageView::setDpi(int dpi)
{
    m_fitWidth = false;
    m_dpi = std::clamp(dpi, SmallestDpi, LargestDpi);
    updateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged();
}

void PageView::zoomIn()
{
    const int now = dpi();
    // The first step above the present value: 96 and 100 both go to 120.
    const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), now);
    setDpi(next == ZoomSteps.end() ? LargestDpi : *next);
}

void PageView::zoomOut()
{
    const int now = dpi();
    // The first step not below the present value, from which one goes back: 96 finds itself and
    // gives 84, while 100 finds 120 and gives 96.
    auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), now);
    setDpi(next == ZoomSteps.begin() ? SmallestDpi : *std::prev(next));
}

void PageView::fitToWidth()
{
    m_fitWidth = true;
    updateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged();
}

QSize PageView::pageSize() const
{
    const QSizeF inches = a4Inches(m_page.orientation);
    // Rounded in this one place, so drawing and scrolling agree on the size. Portrait at 96 dpi is
    // 794 by 1122 pixels.
    return { int(std::lround(inches.width() * dpi())), int(std::lround(inches.height() * dpi())) };
}

QRect PageView::pageRect(int index) const
{
    const QSize size = pageSize();
    // Centred while the page is narrower than the viewport; otherwise it starts at the margin and
    // the horizontal bar reaches the rest.
    const int left = std::max(Margin, (viewport()->width() - size.width()) / 2);
    const int top = Margin + index * (size.height() + Margin);
    return { QPoint(left - horizontalScrollBar()->value(), top - verticalScrollBar()->value()),
        size };
}

void PageView::updateScrollBars()
{
    const int pages = std::max(1, int(m_page.pages.size()));
    const QSize page = pageSize();
    // Counts a margin above each page and one after the last, as pageRect() places them. If the
    // two differed, the end of the last page could not be scrolled to exactly.
    const QSize size(page.width() + 2 * Margin, pages * (page.height() + Margin) + Margin);
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, size.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(20);
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    // Drawn in the screen's own pixels, so that a 200 % screen gets a sharp page.
    const double ratio = viewport()->devicePixelRatioF();
    const int deviceDpi = int(std::lround(dpi() * ratio));
    // The images fit one device resolution. A new zoom or a screen with another pixel ratio drops
    // them all: 96 dpi at a ratio of 2 needs images of 192.
    if (m_imageDpi != deviceDpi) {
        m_images = QList<QImage>(m_page.pages.size());
        m_imageDpi = deviceDpi;
    }
    painter.setPen(palette().color(QPalette::Shadow));
    for (int index = 0; index < int(m_page.pages.size()); ++index) {
        const QRect page = pageRect(index);
        // A page out of sight is drawn once it is scrolled to.
        if (!page.adjusted(-1, -1, 0, 0).intersects(event->rect()))
            continue;
        // A reference, so the drawn image stays in the list for the next paint.
        QImage &image = m_images[index];
        if (image.isNull()) {
            image = PageWriter::image(m_page.orientation, deviceDpi, m_page.pages.at(index));
            // Tells Qt that the image is denser than the layout: drawn at 192 dpi with a ratio of
            // 2, it covers the rectangle of a 96 dpi page.
            image.setDevicePixelRatio(ratio);
        }
        painter.drawRect(page.adjusted(-1, -1, 0, 0));
        painter.drawImage(page.topLeft(), image);
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    // The new width changes dpi() while the page is fitted, so the page size and both ranges have
    // to be worked out again.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    // The distances are not needed: pageRect() reads the bars' positions at the next paint.
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    // With Ctrl each wheel event moves one zoom step, whatever its angle. It is accepted even when
    // the vertical angle is zero, so it never scrolls as well.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
