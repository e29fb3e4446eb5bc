// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ScaleProfile.h"
#include "results/Record.h"

#include <QCollatorSortKey>
#include <QDateTime>
#include <QString>

#include <optional>

// What the list shows of one assessment, and what its search, grouping and
// sorting need, made ready on whichever thread read it: the window's thread
// only puts rows in place, however many come.
struct RecordRow
{
    QString id;
    QString file; // the file it was read from, as the store names it
    int folder = 0; // of the folders read, the one it was read from
    QDateTime started;
    QDateTime finished;
    int form = 0;
    QString formText; // the texts as shown: spaces simplified
    QString subjectName;
    QString subjectJob;
    QString assessorName;
    QString assessorJob;
    QString manager; // the subject as compared (Comparison::normalizedName)
    QString assessor; // the assessor as compared
    QString status; // ReportText::status
    int statusOrder = 0;
    bool complete = false;
    bool running = false;
    ScaleProfile::QualityFlags flags;
    // Russian alphabetical order of the subject and of the assessor as shown.
    std::optional<QCollatorSortKey> subjectOrder;
    std::optional<QCollatorSortKey> assessorOrder;

    // May be called on any thread.
    static RecordRow from(const Record &record);
    // Each record's, made on every core; returns when all are made.
    static QList<RecordRow> of(const QList<Record> &records, const QStringList &folders = {});
    // Which of the folders read (their paths, as given to the store) it was
    // read from, as its file tells.
    void placeIn(const QStringList &folders);
    // The order of the store among assessments that started together: by
    // folder, then by file.
    bool readBefore(const RecordRow &other) const
    {
        return folder != other.folder ? folder < other.folder : file < other.file;
    }
    // Whether the list would show the two alike.
    bool sameAs(const RecordRow &other) const;
    // The data-quality flags raised, one short word each.
    QStringList raised() const;
    int raisedCount() const
    {
        return int(flags.fastFlagged()) + int(flags.runFlagged()) + int(flags.extremeFlagged());
    }
    // Every observation, for the tooltip.
    QString qualityDetails() const;
};

// Every member is moved by moving its bytes (Qt's shared types, and a
// collator key that is one pointer): a list of 100,000 rows grows by a
// realloc, not by moving each row.
Q_DECLARE_TYPEINFO(RecordRow, Q_RELOCATABLE_TYPE);

// Russian alphabetical order as the list sorts names: letter case does not
// matter, numbers go by their value. For the window's thread only.
const QCollator &listCollator();
