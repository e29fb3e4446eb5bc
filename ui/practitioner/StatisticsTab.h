// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "ui/practitioner/PageSettings.h"
#include "ui/practitioner/PageTab.h"

class QLabel;

// The scales' reliability over every record the folders hold, as
// kvir-results stats draws it: a page for all forms and one per form.
class StatisticsTab : public PageTab
{
    Q_OBJECT

public:
    explicit StatisticsTab(const QList<QAction *> &pageActions, QWidget *parent = nullptr);

    static QString keyFor();
    static QString title();
    void setRecords(
        const QList<Record> &records, const PageSettings &settings, const QString &folders);

private:
    QLabel *m_summary = nullptr;
};
