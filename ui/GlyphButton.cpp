// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GlyphButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

// Paints a push button in two passes: the style draws an empty button, then the icon and the
// caption are laid over it as one centred pair. The gap is read at each paint, so a new value
// shows with the repaint its setter asks for.
GlyphButton::GlyphButton(QWidget *parent)
    : QPushButton(parent)
{ }

void GlyphButton::setGlyphSpacing(int pixels)
{
    m_glyphSpacing = pixels;
    update();
}

// The style draws the bevel and the focus frame; the glyph and the caption are
// placed here, since no style lets the gap between them be chosen.
void GlyphButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    // Blanked only after the copies above are taken; left in, the style would draw its own icon
    // and caption beneath the ones placed below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A style may shift the contents of a pressed or checked button; the pair has to follow by the
    // same metrics.
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        contents.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
            style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    const QSize glyphSize = glyph.isNull() ? QSize() : iconSize();
    const int gap = glyph.isNull() ? 0 : m_glyphSpacing;
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    // Contents 100 wide with a glyph of 16, a gap of 4 and a caption of 40 leave 40 over: the
    // glyph starts 20 in, the caption 40 in.
    const int left
        = contents.left() + (contents.width() - glyphSize.width() - gap - captionWidth) / 2;

    if (!glyph.isNull()) {
        const QPixmap picture = glyph.pixmap(
            glyphSize, devicePixelRatio(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(
            left, contents.top() + (contents.height() - glyphSize.height()) / 2, picture);
    }
    const QRect captionRect(
        left + glyphSize.width() + gap, contents.top(), captionWidth + 1, contents.height());
    painter.drawItemText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
        palette(), isEnabled(), caption, QPalette::ButtonText);
}
