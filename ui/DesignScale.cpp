// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DesignScale.h"

#include <QtMath>

#include <algorithm>

// The largest factor up to 1 at which the designed client area and the chrome
// fit the available area; but a designed pixel never gets smaller than a
// physical one, which would make the fonts too small to read. So at 100 % the
// window stays as designed even where it does not fit, as it always has.
qreal DesignScale::fittingFactor(
    QSize designedClient, QSize chrome, QSize available, qreal devicePixelRatio)
{
    if (designedClient.isEmpty() || devicePixelRatio <= 0)
        return 1;
    const qreal smallest = std::min<qreal>(1, 1 / devicePixelRatio);
    const qreal fit = std::min(qreal(available.width() - chrome.width()) / designedClient.width(),
        qreal(available.height() - chrome.height()) / designedClient.height());
    return std::clamp<qreal>(fit, smallest, 1);
}

void DesignScale::setFactor(qreal factor)
{
    if (qFuzzyCompare(factor, m_factor))
        return;
    m_factor = factor;
    std::erase_if(m_bindings, [](const Binding &binding) { return !binding.owner; });
    // A copy, as a layout that deletes or creates parts changes the list.
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding &binding : bindings) {
        if (binding.owner)
            binding.layout(*this);
    }
}

void DesignScale::bind(QObject *owner, Layout layout)
{
    layout(*this);
    std::erase_if(m_bindings, [](const Binding &binding) { return !binding.owner; });
    m_bindings.push_back({ owner, std::move(layout) });
}

int DesignScale::length(int designed) const
{
    const int scaled = qRound(designed * m_factor);
    return designed > 0 ? std::max(1, scaled) : scaled;
}

QSize DesignScale::size(QSize designed) const
{
    return { length(designed.width()), length(designed.height()) };
}

QRect DesignScale::rect(const QRect &designed) const
{
    const int left = qRound(designed.x() * m_factor);
    const int top = qRound(designed.y() * m_factor);
    const int right = qRound((designed.x() + designed.width()) * m_factor);
    const int bottom = qRound((designed.y() + designed.height()) * m_factor);
    return { left, top, std::max(designed.width() > 0 ? 1 : 0, right - left),
        std::max(designed.height() > 0 ? 1 : 0, bottom - top) };
}

QFont DesignScale::font(const QFont &designed) const
{
    QFont font = designed;
    if (designed.pixelSize() > 0)
        font.setPixelSize(length(designed.pixelSize()));
    return font;
}
