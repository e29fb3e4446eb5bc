// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "ui/practitioner/PageSettings.h"
#include "ui/practitioner/PageTab.h"

#include <QStringList>

class PageHistory;
class QLabel;

// Several managers side by side (the team overview): how all others rate each
// of them on every scale, under the comparison's anonymity rule, on as many
// landscape pages as the team needs.
class TeamTab : public PageTab
{
    Q_OBJECT

public:
    // `managers` as Comparison::normalizedName gives them, in the order shown.
    TeamTab(const QStringList &managers, const QList<QAction *> &pageActions,
        QWidget *parent = nullptr);

    // The same managers in another order are the same overview.
    static QString keyFor(const QStringList &managers);

    // Builds the overview again from the records as the folders now hold them.
    // The page is decided against `history` (what was handed out before).
    void setRecords(
        const QList<Record> &records, int damagedFiles, const PageHistory *history = nullptr);
    bool release(PageHistory &history, QString &error) override;
    // Flagged ratings as the window's switch has them; the page follows at
    // the next setRecords().
    void setSettings(const PageSettings &settings) { m_settings = settings; }
    const QList<Comparison::Result> &managers() const { return m_results; }
    QString title() const;

private:
    QStringList m_managers;
    QList<Comparison::Result> m_results;
    QLabel *m_summary = nullptr;
    QList<Record> m_records; // the ones the page was made of
    int m_damagedFiles = 0;
    PageSettings m_settings;
};
