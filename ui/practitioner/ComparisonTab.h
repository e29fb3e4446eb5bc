// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "ui/practitioner/PageSettings.h"
#include "ui/practitioner/PageTab.h"

class PageHistory;
class QLabel;

// One manager seen from four sides: how many raters of each group were
// counted, what the anonymity rule held back, and the comparison page.
class ComparisonTab : public PageTab
{
    Q_OBJECT

public:
    // `manager` as Comparison::normalizedName gives it.
    ComparisonTab(
        const QString &manager, const QList<QAction *> &pageActions, QWidget *parent = nullptr);

    static QString keyFor(const QString &manager);

    // Compares again, with the records as the folders now hold them; a rating
    // that arrives while the tab is open is counted.
    // The page is decided against `history` (what was handed out before).
    void setRecords(
        const QList<Record> &records, int damagedFiles, const PageHistory *history = nullptr);
    bool release(PageHistory &history, QString &error) override;
    // Norms and flagged ratings as the window's switches have them; the page
    // follows at the next setRecords().
    void setSettings(const PageSettings &settings) { m_settings = settings; }
    const Comparison::Result &result() const { return m_result; }
    QString title() const;

private:
    QString m_manager;
    Comparison::Result m_result;
    QLabel *m_summary = nullptr;
    QList<Record> m_records; // the ones the page was made of
    int m_damagedFiles = 0;
    PageSettings m_settings;
};
