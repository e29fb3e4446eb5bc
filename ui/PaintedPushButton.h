// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/PaintedPictures.h"

#include <QPushButton>

class QStyleOptionButton;

// Continue, enabled and disabled at every step, and the answer buttons. They
// lie on the plain face of the test page, so their pictures are filled with
// the window's colour first and are opaque: nothing beneath a button (the
// scale's group, the page, the window) is painted again when it changes.
// Styles that animate buttons (Fusion, the Windows ones) mark them as not
// opaque as they polish them; these say so again after every polish.
class PaintedPushButton : public QPushButton
{
public:
    explicit PaintedPushButton(const QString &text, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Paints the button for `option` as the style does.
    virtual void paintButton(QPainter &painter, const QStyleOptionButton &option);

private:
    PaintedPictures m_pictures { 4 };
};
