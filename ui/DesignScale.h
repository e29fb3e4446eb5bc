// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

// The main window is designed in pixels at 96 dpi. Qt multiplies every length
// by the screen's scale (200 % makes a designed pixel two physical ones),
// which can make the designed window larger than the screen. Then the window
// lays its designed geometry and pixel fonts out smaller, by one factor:
// designed px × factor = logical px. At 100 % the factor is always 1.
class DesignScale
{
public:
    using Layout = std::function<void(const DesignScale &)>;

    // The factor for a window whose client area is designed `designedClient`
    // px, to which the menu bar and the window frame add `chrome` logical px,
    // on a screen whose available area is `available` logical px and which
    // has `devicePixelRatio` physical px per logical px.
    static qreal fittingFactor(
        QSize designedClient, QSize chrome, QSize available, qreal devicePixelRatio);

    qreal factor() const { return m_factor; }
    // Lays out again every part bound so far, if the factor changes.
    void setFactor(qreal factor);

    // Runs `layout` now, and again whenever the factor changes, for as long as
    // `owner` lives. The layout sets the designed numbers through the
    // functions below.
    void bind(QObject *owner, Layout layout);

    int length(int designed) const;
    QSize size(QSize designed) const;
    // By its edges, so that parts that meet in the design still meet; a part
    // of 1 px stays at least 1 px.
    QRect rect(const QRect &designed) const;
    // The font with its pixel size scaled.
    QFont font(const QFont &designed) const;

private:
    struct Binding
    {
        QPointer<QObject> owner;
        Layout layout;
    };

    qreal m_factor = 1;
    std::vector<Binding> m_bindings;
};
