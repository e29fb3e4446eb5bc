// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "ui/practitioner/PageSettings.h"
#include "ui/practitioner/PageTab.h"

// One assessment: its details, the 23 scale totals and means, and its profile
// page when it was finished.
class RecordTab : public PageTab
{
    Q_OBJECT

public:
    RecordTab(const Record &record, const QList<QAction *> &pageActions,
        const PageSettings &settings = {}, QWidget *parent = nullptr);
    // The assessor named or not, norms or none, as the window's switches
    // have them: the page is drawn again.
    void setSettings(const PageSettings &settings);

    static QString keyFor(const Record &record);
    static QString titleFor(const Record &record);

private:
    QWidget *makeDetails();
    void showProfile();

    Record m_record;
    PageSettings m_settings;
};
