// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TAboutBox.h"

#include "ui/AboutTexts.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize ClientSize(298, 225);

QFont dialogFont()
{
    QFont font(u"MS Sans Serif"_s);
    font.setPixelSize(11);
    return font;
}

// A panel with a lowered outer and a raised inner bevel, one pixel each. The
// style's own frames differ between styles; this one must look the same on
// every desktop.
class BevelPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor highlight = palette().color(QPalette::Light);
        QRect edge = rect();
        drawEdge(painter, edge, shadow, highlight);
        edge.adjust(1, 1, -1, -1);
        drawEdge(painter, edge, highlight, shadow);
    }

private:
    // Top and left edges in one colour, bottom and right in the other; the
    // bottom-right colour owns both far corners.
    static void drawEdge(
        QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
    {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        painter.setPen(bottomRight);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
};

// An etched separator: a shadow line with a highlight line under it, along
// the top edge of the widget.
class EtchedLine : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width() - 1, 1);
    }
};

// The title label: its caption is drawn twice, first in the highlight colour
// one pixel to the right and down, then in the text colour in place, which
// gives the embossed look of the title.
class ShadowLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QRect area = contentsRect();
        const int flags = int(alignment()) | Qt::TextWordWrap;
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(area.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text());
    }
};

enum class Sizing {
    Fixed, // keeps its designed size whatever the text
    // takes the size of its text, keeping its top edge and its left edge, or
    // for a centred label its centre line
    ToText,
};

QLabel *addLabel(QLabel *label, const QString &name, const QString &text, const QRect &geometry,
    Sizing sizing, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool wordWrap = false)
{
    label->setObjectName(name);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setWordWrap(wordWrap);
    label->setGeometry(geometry);
    // The designed sizes were measured with a narrower face than the one that
    // stands in for it here; a label that sizes itself to its text must not
    // cut its own words off.
    if (sizing == Sizing::ToText) {
        const QSize size = label->sizeHint();
        const int left = alignment & Qt::AlignHCenter
            ? geometry.left() + (geometry.width() - size.width()) / 2
            : geometry.left();
        label->setGeometry(left, geometry.top(), size.width(), size.height());
    }
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget *formChoice, QWidget *parent)
    : QDialog(parent)
    , m_formChoice(formChoice)
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(u"About"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(ClientSize);
    setFont(dialogFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *panel = new BevelPanel(this);
    panel->setObjectName(u"Panel2"_s);
    panel->setGeometry(8, 8, 281, 185);

    QFont titleFont = dialogFont();
    titleFont.setBold(true);
    QLabel *webLabel = addLabel(new ShadowLabel(panel), u"WebLabel"_s, u"KVIR- QEL"_s,
        QRect(64, 10, 185, 15), Sizing::Fixed, Qt::AlignHCenter | Qt::AlignTop, true);
    webLabel->setFont(titleFont);
    webLabel->setToolTip(u"RX Library Web Site"_s);

    m_appIcon = new QLabel(panel);
    m_appIcon->setObjectName(u"AppIcon"_s);
    m_appIcon->setGeometry(12, 8, 32, 32);
    m_appIcon->setToolTip(u"Click twice here!"_s);
    showProgramIcon();

    const QStringList title {
        u"Диагностика навыков и умений,"_s,
        u"необходимых менеджерам."_s,
        u"Опросник «Тиворан»"_s,
        AboutTexts::author(),
        u"("_s + AboutTexts::edition() + u")"_s,
    };
    addLabel(new QLabel(panel), u"Label3"_s, title.join(u'\n'), QRect(77, 22, 171, 65),
        Sizing::ToText, Qt::AlignHCenter | Qt::AlignTop);
    addLabel(
        new QLabel(panel), u"Label1"_s, u" Version 2.01"_s, QRect(13, 76, 62, 13), Sizing::ToText);
    addLabel(new QLabel(panel), u"Label2"_s, AboutTexts::rights(), QRect(13, 95, 179, 13),
        Sizing::ToText);

    auto *bevel = new EtchedLine(panel);
    bevel->setObjectName(u"Bevel1"_s);
    bevel->setGeometry(5, 120, 271, 2);

    addLabel(new QLabel(panel), u"Label4"_s, u"Contact points are: "_s, QRect(16, 128, 250, 13),
        Sizing::Fixed, Qt::AlignHCenter | Qt::AlignTop);
    addLabel(new QLabel(panel), u"Label5"_s, u"WWW: "_s + AboutTexts::web(),
        QRect(16, 147, 250, 13), Sizing::Fixed, Qt::AlignHCenter | Qt::AlignTop);
    addLabel(new QLabel(panel), u"Label6"_s, u"E-Mail: "_s + AboutTexts::email(),
        QRect(8, 164, 250, 13), Sizing::Fixed, Qt::AlignHCenter | Qt::AlignTop, true);

    m_okButton = new QPushButton(u"OK"_s, this);
    m_okButton->setObjectName(u"OKButton"_s);
    m_okButton->setGeometry(111, 196, 75, 25);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    centreOnScreen();
}

// Hides the dialog first, then reveals the choice of assessment form and
// hands it the keyboard, so that the participant goes on with the arrow keys
// and no Tab is needed first. Closing the dialog any other way (close box,
// Esc) only hides it.
void TAboutBox::OKButtonClick()
{
    setResult(QDialog::Accepted);
    hide();
    if (!m_formChoice)
        return;
    m_formChoice->setVisible(true);
    m_formChoice->window()->activateWindow();
    m_formChoice->setFocus(Qt::OtherFocusReason);
}

bool TAboutBox::event(QEvent *event)
{
    // Placed again as it is shown: only then is its frame known.
    if (event->type() == QEvent::Show && !event->spontaneous())
        centreOnScreen();
    const bool handled = QDialog::event(event);
    // The program's icon may be set on the application after the dialog
    // exists; the picture in the dialog follows it.
    if (event->type() == QEvent::WindowIconChange
        || event->type() == QEvent::ApplicationWindowIconChange)
        showProgramIcon();
    return handled;
}

// move() places the window's frame, caption included, so the frame is what is
// centred. Before the window exists its frame is not known and is taken as
// none.
void TAboutBox::centreOnScreen()
{
    const QScreen *screen
        = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

void TAboutBox::showProgramIcon()
{
    if (m_appIcon)
        m_appIcon->setPixmap(windowIcon().pixmap(32, 32));
}
