// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "ui/practitioner/PageTab.h"

// One assessment: its details, the 23 scale totals and means, and its profile
// page when it was finished.
class RecordTab : public PageTab
{
    Q_OBJECT

public:
    RecordTab(const Record &record, const QList<QAction *> &pageActions, QWidget *parent = nullptr);

    static QString keyFor(const Record &record);
    static QString titleFor(const Record &record);

private:
    QWidget *makeDetails();

    Record m_record;
};
