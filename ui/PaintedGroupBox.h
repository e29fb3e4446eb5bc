// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/PaintedPictures.h"

#include <QGroupBox>

// The scale's group. It lies on a page of the window's plain background, so
// its pictures hold that background too: nothing behind it is painted again,
// and its caption is drawn on an opaque picture as on the window itself (a
// style may smooth text on the screen's subpixels only there).
class PaintedGroupBox : public QGroupBox
{
public:
    explicit PaintedGroupBox(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaintedPictures m_pictures { 2 };
};
