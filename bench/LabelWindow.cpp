// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/LabelWindow.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

LabelWindow::LabelWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_label(new QLabel)
{
    setObjectName(u"LabelWindow"_s);
    setWindowTitle(u"kvir-bench label"_s);
    auto *page = new QWidget;
    m_label->setParent(page);
    m_label->setObjectName(u"keyLabel"_s);
    m_label->setAlignment(Qt::AlignCenter);
    // A small label of a fixed size and its own background: a new text
    // repaints it alone, with no layout of the window and nothing beneath it.
    m_label->setGeometry(8, 8, 120, 24);
    m_label->setFixedSize(m_label->size());
    m_label->setAutoFillBackground(true);
    setCentralWidget(page);
}

QString LabelWindow::shownText() const
{
    return m_label->text();
}

void LabelWindow::keyPressEvent(QKeyEvent *event)
{
    // Modifiers held down are left out, as key() carries none: Ctrl+A shows "A".
    m_label->setText(QKeySequence(event->key()).toString());
}
