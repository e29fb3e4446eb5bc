// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/PaintedPictures.h"

#include <QLabel>

// The status line. It changes its text at every key, so a label whose size
// followed its text would have the status bar measured and laid out again each
// time; this one asks for the same room whatever it says (the status bar gives
// it all of its width). Its pictures hold its background too, so that nothing
// behind it is painted again either. Plain text, one line, in the alignment it
// is given. None of these widgets has a Q_OBJECT of its own: to Qt's
// accessibility, to styles and to anyone looking them up they are the QLabel,
// QPushButton and QGroupBox they are.
class StatusLabel : public QLabel
{
public:
    explicit StatusLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // It shows two texts in turn during the test, and a few others now and then.
    PaintedPictures m_pictures { 4 };
};
