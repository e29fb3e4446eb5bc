// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/PaintedPushButton.h"
#include <QColor>

// One of the scale's seven answer buttons: a toggle button with its digit that
// never takes the keyboard focus, as the digit keys answer wherever it is. The
// chosen one is drawn with a dark face of its own, whatever the style, so that
// it stands out from the six others by more than the colour of its digit; the
// digit keeps the palette's button-text colour (red when chosen, as the window
// sets it). To assistive technology the seven are the radio buttons of one
// group, each named with its answer.
class AnswerButton : public PaintedPushButton
{
    Q_OBJECT

public:
    // The face of the chosen button: black, 5.25:1 against a red digit and
    // far darker than any light button face.
    static constexpr QColor ChosenFace { 0x00, 0x00, 0x00 };

    // Answer `answer`, 1 to 7.
    explicit AnswerButton(int answer, QWidget *parent = nullptr);

    // What assistive technology calls answer `answer`: its digit and, at
    // either end of the scale, what that end means.
    static QString accessibleNameOf(int answer);

protected:
    void paintButton(QPainter &painter, const QStyleOptionButton &option) override;
};
