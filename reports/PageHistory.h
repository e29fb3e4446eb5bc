// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/Disclosure.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QLockFile;

// The practitioner's record of the pages handed out for managers, so that no
// set of them, however they are put side by side, gives away what one or two
// subordinates or colleagues answered. It keeps, for each manager, the sums
// over anonymous raters that the pages released, and when the practitioner's
// side first saw each rating.
//
// Kept in the practitioner's own folder, never in a results folder that
// participants reach: one file of JSON lines, appended to and synced as each
// page is released, readable by its owner only. A page's line lists each set
// of raters once, with the figures it was released on ("scales": History's
// keys, the scales, the marks, and the items of the items page from
// History::FirstItem on). Several programs of the
// practitioner's may use it at once: it is locked while one of them decides
// and releases a page, and read again under the lock. The log only grows, so
// a size that changed means lines to read.
class PageHistory : public Comparison::History
{
public:
    // A history in memory only, that starts empty.
    PageHistory();
    ~PageHistory() override;

    PageHistory(const PageHistory &) = delete;
    PageHistory &operator=(const PageHistory &) = delete;

    // "pages.log" in `folder`, made with the folder if missing, read as it is
    // now. False, with the reason, when it cannot be read or is damaged: then
    // no page may be drawn for a manager.
    bool open(const QString &folder, QString &error);
    // While a page is decided and released, no other program may release one:
    // the log is locked and read again if another changed it. Unlocked by
    // unlock(), or with this object.
    bool lock(QString &error);
    void unlock();
    // Reads again what other programs have added since, without the lock:
    // what a window shows before anything is released.
    bool reread(QString &error);
    bool isOpen() const { return !m_path.isEmpty(); }

    // The ratings first seen now, if not seen before.
    bool see(const QStringList &ids, const QDateTime &at, QString &error);
    // What the log keeps of a page for the manager of a comparison: its
    // ratings, and each set of raters it tells a sum over with the figures
    // (History's keys) it tells it on. Much less than the comparison, for a
    // command that decides many pages before it releases them.
    struct Release
    {
        QString manager; // Comparison::Result::subject
        QStringList raters;
        QMap<QStringList, QList<int>> scalesOf;
    };
    static Release releaseOf(const Comparison::Result &result);

    // A page drawn for the manager of `result` is handed out: what it tells is
    // added, and its ratings count as seen.
    bool release(
        const Comparison::Result &result, const QString &page, const QDateTime &at, QString &error);
    bool release(const Release &release, const QString &page, const QDateTime &at, QString &error);
    // Pages for several managers handed out at once: the lines releasing
    // each in turn would write, written with one sync.
    bool release(
        const QList<Release> &releases, const QString &page, const QDateTime &at, QString &error);
    // The same made a page at a time, for a command that decides thousands
    // of pages before it releases them: each page's lines are added to
    // `lines` as it is decided, and only they are held, not its Release.
    struct Lines
    {
        QByteArray bytes;
        QSet<QString> seen; // by the lines so far, not yet applied
    };
    void addRelease(
        Lines &lines, const Release &release, const QString &page, const QDateTime &at) const;
    // Spends `lines`: what they saw is then in the history itself.
    bool release(Lines lines, QString &error);
    // For a command that ends with these pages: `lines` logged as release()
    // logs them, and the history then closed, unlocked and emptied, as a
    // new history in memory only, instead of reading back into memory what
    // was just written (for thousands of pages, as much again as the log).
    // It must be opened again before any page is decided with it.
    bool releaseAndClose(Lines lines, QString &error);

    Disclosure released(const QString &manager, int key) const override;
    QDateTime firstSeen(const QString &id) const override;

    static constexpr auto FileName = "pages.log";

private:
    bool refresh(QString &error);
    bool readAll(const QByteArray &content, QString &error);
    bool apply(const QByteArray &line, QString &error);
    bool append(const QByteArray &line, QString &error);
    static QByteArray seenLine(const QStringList &ids, const QDateTime &at);
    static QByteArray releaseLine(const Release &release, const QString &page, const QDateTime &at);

    QString m_path; // empty: in memory only
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_readSize = -1; // how much of the file the state below was read from
    QHash<QString, QDateTime> m_seen;
    // What was released about a manager, as the log tells it: each set of
    // raters once, and each figure (History's keys: scales, Marks, items) a
    // set was released on, in the order released. A figure's Disclosure is
    // made from these when asked for: a log of pages for thousands of
    // managers is held in little more than its own size.
    struct ManagerReleases
    {
        QList<QStringList> sets;
        QList<std::pair<int, int>> keyedSets; // (key, index in sets), each once
    };
    QHash<QString, ManagerReleases> m_released;
};
