// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/PageTab.h"

#include "ui/practitioner/PageView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Lays out what the report tabs have in common: a row of buttons for the window's actions, then a
// splitter with the page. Derived tabs add a header or a side widget and switch between showPage()
// and showNoPage(). Whether the page view is hidden records which of the two came last, and
// hasPage() reads it.
PageTab::PageTab(const QString &key, const QList<QAction *> &pageActions, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
{
    m_layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    for (QAction *action : pageActions) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setObjectName(action->objectName() + u"Button"_s);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    m_layout->addLayout(buttons);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_pageView = new PageView(m_splitter);
    m_splitter->addWidget(m_pageView);
    m_layout->addWidget(m_splitter, 1);
}

// By default there is nothing to decide or log, and the page may leave. ComparisonTab overrides
// this.
bool PageTab::release(PageHistory &, QString &)
{
    return true;
}

// Asked relative to the tab, so a page in a tab that is not in front still counts. The pages alone
// would not do: after showNoPage() the hidden view still holds the earlier ones.
bool PageTab::hasPage() const
{
    return m_pageView->isVisibleTo(this) && !m_pageView->page().pages.isEmpty();
}

void PageTab::addHeader(QWidget *header)
{
    // Inserted just before the splitter, so headers stand under the buttons in the order they were
    // added.
    m_layout->insertWidget(m_layout->indexOf(m_splitter), header);
}

void PageTab::setSide(QWidget *side)
{
    // The side widget takes index 0 and moves the page to 1. The stretch factors go by index:
    // extra width goes to the page.
    m_splitter->insertWidget(0, side);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
}

void PageTab::showPage(const PageView::Page &page)
{
    m_pageView->setPage(page);
    m_pageView->show();
    if (m_noPage)
        m_noPage->hide();
}

void PageTab::showNoPage(const QString &why)
{
    // The label is made on first need and reused, so later calls only change its text.
    if (!m_noPage) {
        auto *label = new QLabel(m_splitter);
        label->setObjectName(u"noPage"_s);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(24);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::StrongFocus);
        m_noPage = label;
        m_splitter->addWidget(m_noPage);
    }
    static_cast<QLabel *>(m_noPage)->setText(why);
    m_noPage->setAccessibleName(why);
    m_noPage->show();
    m_pageView->hide();
}
