// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

// A push button that shows its glyph left of the caption with a chosen gap,
// the pair centred on the button, the way the program's Enter and Esc buttons
// are designed. The glyph is the button's icon (with a Disabled mode picture).
class GlyphButton : public QPushButton
{
    Q_OBJECT

public:
    explicit GlyphButton(QWidget *parent = nullptr);

    int glyphSpacing() const { return m_glyphSpacing; }
    void setGlyphSpacing(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_glyphSpacing = 4;
};
