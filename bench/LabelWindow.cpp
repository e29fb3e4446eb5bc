// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/LabelWindow.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

LabelWindow::LabelWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_label(new QLabel(this))
{
    setObjectName(u"LabelWindow"_s);
    setWindowTitle(u"kvir-bench label"_s);
    m_label->setObjectName(u"keyLabel"_s);
    m_label->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_label);
}

QString LabelWindow::shownText() const
{
    return m_label->text();
}

void LabelWindow::keyPressEvent(QKeyEvent *event)
{
    m_label->setText(QKeySequence(event->key()).toString());
}
