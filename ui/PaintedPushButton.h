// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/PaintedPictures.h"

#include <QPushButton>

class QStyleOptionButton;

// Continue, enabled and disabled at every step, and the answer buttons.
class PaintedPushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the button for `option` as the style does.
    virtual void paintButton(QPainter &painter, const QStyleOptionButton &option);

private:
    PaintedPictures m_pictures { 4 };
};
