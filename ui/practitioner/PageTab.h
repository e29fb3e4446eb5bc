// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/practitioner/PageView.h"

#include <QList>
#include <QString>
#include <QWidget>

class PageHistory;
class QAction;
class QBoxLayout;
class QSplitter;

// A tab of the results window that shows one report page: the page itself,
// the buttons that save and print it (the window's own actions), and room for
// what the tab tells besides (a record's details, a comparison's notes).
class PageTab : public QWidget
{
    Q_OBJECT

public:
    // `key` names what the tab shows, so that the window opens it once.
    PageTab(const QString &key, const QList<QAction *> &pageActions, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    PageView *pageView() const { return m_pageView; }
    // False where the tab has no page to save (an unfinished record).
    virtual bool hasPage() const;
    // The page is about to leave the window (saved or printed). A page meant
    // for a manager is decided once more against `history`, locked and read
    // again, shown as decided, and logged as released; false, with the
    // reason, when it cannot be logged: then it must not leave.
    virtual bool release(PageHistory &history, QString &error);

protected:
    // Above the page, across the tab.
    void addHeader(QWidget *header);
    // Beside the page, on the left, in a splitter.
    void setSide(QWidget *side);
    void showPage(const PageView::Page &page);
    // Instead of the page, when there is none to show.
    void showNoPage(const QString &why);

private:
    QString m_key;
    QBoxLayout *m_layout = nullptr;
    QSplitter *m_splitter = nullptr;
    PageView *m_pageView = nullptr;
    QWidget *m_noPage = nullptr;
};
