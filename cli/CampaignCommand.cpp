// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CampaignCommand.h"

#include "campaigns/Campaign.h"
#include "campaigns/CampaignFile.h"
#include "campaigns/CampaignMatch.h"
#include "campaigns/CampaignStatus.h"
#include "campaigns/Roster.h"
#include "cli/CliSupport.h"
#include "platform/system/UserName.h"
#include "reports/Comparison.h"
#include "reports/ErrorText.h"
#include "reports/ExportTable.h"
#include "reports/ReportText.h"
#include "results/DurableFile.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"

#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace {

// Carries out "kvir-results campaign": creating a campaign from a roster, showing who has
// answered, and recording, listing and undoing corrections. campaignCommand() describes the
// command to the shared command line, and runCampaign() hands the call to the function for its
// first word. Words that need an existing campaign choose it through loadCampaigns(), and those
// that need records read them through loadRecords(). Edits go through CampaignFile::change() as a
// function applied to the campaign it supplies, after arguments, names and ids have been checked.
// Wrong arguments and failed work end in different exit codes.
const QString Usage = u"вызов: kvir-results campaign new NAME --roster FILE [--start ДАТА] "
                      u"[--end ДАТА] | template FILE | roster FILE | status [--csv FILE] | "
                      u"assign ID... --to MANAGER [--group РОЛЬ] | exclude ID... --reason ТЕКСТ | "
                      u"rename MANAGER --to NAME | log | undo N [--campaign NAME]"_s;

// A new word or option has to be entered by hand here, in Usage and in campaignCommand(), and a
// word also in the table of runCampaign().
const QString Help = uR"(Вызов: kvir-results [--dir DIR] campaign КОМАНДА [--campaign NAME] ...

Кампания — один тур оценки: какие руководители оцениваются и кто должен
оценить каждого (руководитель, подчиненные, коллеги; самооценка — всегда).
Она хранится в папке специалиста, рядом с журналом выданных страниц, а не в
папке результатов. Исправления (чья это оценка, в какой она группе, как
пишется имя руководителя, какую оценку не учитывать) записываются в кампанию
с тем, кто и когда их сделал; файлы оценок не меняются, поэтому повторный
импорт той же флешки находит их прежними. Отчеты, сравнения, экспорт и окно
специалиста учитывают исправления.

Команды:
  template FILE        записывает образец списка (CSV) для электронной таблицы:
                       столбцы «Руководитель», «Должность», «Роль»,
                       «Оценивающий», по строке на каждого оценивающего; роль —
                       руководитель, подчиненный или коллега; имя оценивающего
                       можно не указывать
  new NAME --roster FILE [--start ДАТА] [--end ДАТА]
                       новая кампания по списку (CSV или .xlsx); ДАТА — ГГГГ-ММ-ДД,
                       оценки, начатые вне этих дней, к кампании не относятся
  roster FILE          читает список заново; руководители, которые в нем остались,
                       сохраняют свои исправления
  status [--csv FILE]  по каждому руководителю: самооценка ✓ или –, сколько
                       ответили из ожидаемых по группам, можно ли уже строить
                       сравнение (не менее 3 подчиненных и коллег), кто из
                       названных в списке еще не ответил; оценки, не отнесенные
                       ни к кому, с похожими именами; оценки, где оценивающий
                       указан в списке в другой группе
  assign ID... --to MANAGER [--group РОЛЬ]
                       считает оценки ID оценками руководителя MANAGER, в группе
                       РОЛЬ (самооценка, подчиненный, руководитель, коллега;
                       без --group — по форме оценки)
  exclude ID... --reason ТЕКСТ
                       не учитывает оценки ID (тестовая, повтор, ошибка)
  rename MANAGER --to NAME
                       как писать имя руководителя в отчетах; оценки, где имя
                       набрано прежним способом, остаются его оценками
  log                  все исправления: номер, кто, когда, что; отмененные
                       отмечены
  undo N               отменяет исправление N (оно остается в журнале)

ID — id оценки целиком или его первые шесть и более знаков (kvir-results list).
MANAGER — имя руководителя кампании; пробелы, регистр и «ё» не важны.
--campaign NAME выбирает кампанию; без него — последнюю созданную.
)"_s;

// Returns the exit code so that a caller can report a problem and leave in one statement.
int failed(QTextStream &err, const QString &problem)
{
    err << u"kvir-results: campaign: "_s << printable(problem) << u'\n';
    return ExitFailure;
}

QString practitioner()
{
    return ResultsLocation::practitionerFolder();
}

QString who()
{
    return systemUserName();
}

// Columns two spaces apart, the text made safe for the terminal.
void printTable(QTextStream &out, const QList<QStringList> &rows)
{
    // Widths are measured on printable() text because that is what gets printed; measuring the raw
    // text could put the columns out of line. Rows may differ in length, so the list grows as
    // longer ones turn up.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (widths.size() <= column)
                widths << 0;
            widths[column] = std::max(widths[column], printable(row.at(column)).size());
        }
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0)
                line += u"  "_s;
            line += printable(row.at(column)).leftJustified(widths[column]);
        }
        // The last column is padded like the others, and this takes the padding off again.
        while (line.endsWith(u' '))
            line.chop(1);
        out << line << u'\n';
    }
}

// On success chosen is the entry that find() picked, so callers keep the list next to it and leave
// the list unchanged while they use the pointer. On failure the message has already been printed,
// and callers just return.
bool loadCampaigns(QList<CampaignFile::Entry> &entries, const ArgumentParser &arguments,
    const CampaignFile::Entry *&chosen, QTextStream &err)
{
    QString error;
    // find() runs only if readAll() succeeded, so error holds the message of whichever failed.
    // Without --campaign it is given the option's empty value.
    if (!CampaignFile::readAll(practitioner(), entries, error)
        || !CampaignFile::find(entries, arguments.value(u"campaign"_s), chosen, error)) {
        failed(err, error);
        return false;
    }
    return true;
}

// Damaged files are reported but do not make this false: the records that could be read are still
// used. A caller whose exit code should reflect the damage looks at loaded.errors, as runStatus()
// does.
bool loadRecords(const ResultsStore &store, ResultsStore::Reading &loaded, QTextStream &err)
{
    if (folderMissing(store, err))
        return false;
    loaded = store.read();
    reportDamaged(err, loaded);
    return true;
}

// The manager named `name` in any of their spellings.
const Campaign::Manager *managerNamed(const Campaign &campaign, const QString &name)
{
    // Both sides are normalised, so case and "ё" do not matter, and a manager who was renamed is
    // still found by the earlier name. The pointer leads into the campaign passed in and lasts no
    // longer than it does.
    const QString wanted = Comparison::normalizedName(name);
    for (const Campaign::Manager &manager : campaign.managers) {
        for (const QString &spelled : campaign.spellings(manager.id)) {
            if (Comparison::normalizedName(spelled) == wanted)
                return &manager;
        }
    }
    return nullptr;
}

// Lists the managers by their present spelling, so that a mistyped name can be corrected from the
// message.
QString noManager(const Campaign &campaign, const QString &name)
{
    QStringList known;
    for (const Campaign::Manager &manager : campaign.managers)
        known << campaign.spelling(manager.id);
    return u"в кампании «%1» нет руководителя «%2» (есть: %3)"_s.arg(
        campaign.name, name, known.join(u", "_s));
}

// The records named by ids or prefixes, each once.
bool recordsNamed(const QList<Record> &records, const QStringList &ids,
    QList<const Record *> &found, QTextStream &err)
{
    // Stops at the first id that finds no record. Callers do this before they change the campaign,
    // so one wrong id among several means that no correction is written.
    for (const QString &id : ids) {
        ResultsError error;
        const Record *record = ResultsStore::find(records, id, error);
        if (!record) {
            failed(err, ErrorText::line(error));
            return false;
        }
        // Pointers are compared, not the typed ids, so a full id and its prefix given together
        // still count as one record. The pointers lead into the caller's list, which must stay as
        // it is.
        if (!found.contains(record))
            found << record;
    }
    return true;
}

// Shared by the words that add a correction. The edit works on the campaign that
// CampaignFile::change() hands it, not on entry.campaign, so edits look their manager up again by
// id. An edit that returns false puts the reason in its second argument.
int change(const CampaignFile::Entry &entry, QTextStream &out, QTextStream &err,
    const std::function<bool(Campaign &, QString &)> &edit)
{
    Campaign changed;
    QString error;
    if (!CampaignFile::change(entry.path, edit, changed, error))
        return failed(err, error);
    // Corrections are found by number, and the length of the list serves as the number of the
    // newest: with three in the list, correction 3 is announced.
    const Campaign::Correction *made = changed.correction(int(changed.corrections.size()));
    if (made)
        out << u"Исправление %1 записано в кампанию «%2».\n"_s.arg(made->number)
                   .arg(printable(changed.name));
    return ExitOk;
}

// --- the words ---

int runTemplate(const Call &call)
{
    const QStringList words = call.arguments.words();
    // The subcommand is itself the first word, so "template list.csv" makes two. A path with
    // spaces that was not quoted is refused here.
    if (words.size() != 2)
        return usageError(call.err, u"campaign template: укажите один файл"_s, Usage);
    ResultsError error;
    // The file is written for its owner alone, as is the status table, which holds people's names.
    if (!DurableFile::write(words.at(1), Roster::csvTemplate(), DurableFile::OwnerOnly, error))
        return failed(call.err, u"не удалось записать "_s + errorLine(error));
    call.out << u"Образец списка записан в "_s << shownPath(words.at(1)) << u'\n';
    return ExitOk;
}

bool dateOption(const ArgumentParser &arguments, const QString &name, QDate &date, QTextStream &err)
{
    // An option not given is no error: the date stays invalid, which the rest of the code reads as
    // an open end.
    if (!arguments.isSet(name))
        return true;
    date = QDate::fromString(arguments.value(name), Qt::ISODate);
    if (date.isValid())
        return true;
    // The message is printed here, so the caller returns ExitUsage without adding another.
    usageError(err,
        u"campaign: --%1 ждет дату ГГГГ-ММ-ДД, а не «%2»"_s.arg(
            name, printable(arguments.value(name))),
        Usage);
    return false;
}

int runNew(const Call &call)
{
    const ArgumentParser &arguments = call.arguments;
    // The words after "new" are joined, so a name of several words works without quotes: new
    // Весенний тур gives "Весенний тур".
    const QString name = arguments.words().mid(1).join(u' ').simplified();
    if (name.isEmpty() || !arguments.isSet(u"roster"_s))
        return usageError(call.err, u"campaign new: укажите название и --roster FILE"_s, Usage);
    Campaign campaign;
    campaign.name = name;
    // If --start is wrong, --end is not looked at, and one message is printed instead of two.
    if (!dateOption(arguments, u"start"_s, campaign.from, call.err)
        || !dateOption(arguments, u"end"_s, campaign.to, call.err))
        return ExitUsage;
    // The order can be compared only when both ends are given. Equal dates pass, making a campaign
    // of one day.
    if (campaign.from.isValid() && campaign.to.isValid() && campaign.from > campaign.to)
        return usageError(call.err, u"campaign new: --start позже --end"_s, Usage);
    QList<Campaign::Manager> managers;
    QString error;
    // The roster is read before anything is created, so a faulty one leaves no campaign file
    // behind.
    if (!Roster::read(arguments.value(u"roster"_s), managers, error))
        return failed(call.err, error);
    campaign.createdBy = who();
    campaign.created = QDateTime::currentDateTimeUtc();
    campaign.setManagers(managers);
    QString path;
    if (!CampaignFile::create(practitioner(), campaign, path, error))
        return failed(call.err, error);
    // The roster keeps no rater for a self-assessment, so this total covers ratings by others, as
    // the message says.
    int raters = 0;
    for (const Campaign::Manager &manager : std::as_const(campaign.managers))
        raters += int(manager.raters.size());
    call.out << u"Кампания «%1»: руководителей %2, ожидается оценок других %3; файл %4\n"_s
                    .arg(printable(name))
                    .arg(campaign.managers.size())
                    .arg(raters)
                    .arg(shownPath(path));
    return ExitOk;
}

int runRoster(const Call &call)
{
    const QStringList words = call.arguments.words();
    if (words.size() != 2)
        return usageError(call.err, u"campaign roster: укажите один файл"_s, Usage);
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, call.arguments, entry, call.err))
        return ExitFailure;
    QList<Campaign::Manager> managers;
    QString error;
    // Reading the new roster first means that a fault in it ends the command with the campaign's
    // present list untouched.
    if (!Roster::read(words.at(1), managers, error))
        return failed(call.err, error);
    Campaign changed;
    // The local change() is not used because it announces a correction, and a new roster is
    // reported by its number of managers instead.
    if (!CampaignFile::change(
            entry->path,
            [&](Campaign &campaign, QString &) {
                campaign.setManagers(managers);
                return true;
            },
            changed, error))
        return failed(call.err, error);
    call.out << u"Список кампании «%1» прочитан заново: руководителей %2\n"_s
                    .arg(printable(changed.name))
                    .arg(changed.managers.size());
    return ExitOk;
}

// Gives "2 из 5" when two of five expected raters have answered. The group indexes both arrays
// directly, so it must be one of the campaign's groups and never -1.
QString counted(const CampaignStatus::ManagerStatus &line, int group)
{
    return u"%1 из %2"_s.arg(line.answered[std::size_t(group)])
        .arg(line.expected[std::size_t(group)]);
}

QString suggestionText(const Campaign &campaign, const CampaignMatch::Suggestion &suggestion)
{
    using Reason = CampaignMatch::Suggestion::Reason;
    const QString name = campaign.spelling(suggestion.manager);
    // Each reason adds what the practitioner needs to judge the likeness: the number of differing
    // characters, the initials, or the group the roster gives the rater.
    switch (suggestion.reason) {
    case Reason::Typo:
        return u"%1 (отличается на %2 зн.)"_s.arg(name).arg(suggestion.distance);
    case Reason::Initials:
        return u"%1 (инициалы)"_s.arg(name);
    case Reason::NamedRater:
        return u"%1, группа «%2» (так в списке)"_s.arg(
            name, ReportText::groupTitle(suggestion.group).toLower());
    }
    return name;
}

QString recordText(const CampaignStatus::RecordLine &line)
{
    // The values go into one arg() call on purpose. Names are typed by people, and with chained
    // calls a "%2" inside a name would be replaced by the next value. The rater's part is left out
    // when the name is blank.
    return u"%1  %2  «%3», %4%5"_s.arg(line.id, line.started.toString(u"yyyy-MM-dd HH:mm"_s),
        line.subjectName.simplified(), ReportText::groupTitle(line.form).toLower(),
        line.assessorName.simplified().isEmpty()
            ? QString()
            : u", оценивал(а) «%1»"_s.arg(line.assessorName.simplified()));
}

int statusCsv(const Campaign &campaign, const CampaignStatus::Status &status, const QString &path,
    QTextStream &out, QTextStream &err)
{
    // Each manager's line below must supply its cells in this order: three that describe the
    // manager, two for each of three groups, then three closing ones, twelve in all.
    QByteArray csv = ExportTable::csvStart()
        + ExportTable::csvLine(QStringList { u"Оцениваемый"_s, u"Должность"_s, u"Самооценка"_s,
            u"Руководитель: ответили"_s, u"Руководитель: ожидается"_s, u"Подчиненные: ответили"_s,
            u"Подчиненные: ожидается"_s, u"Коллеги: ответили"_s, u"Коллеги: ожидается"_s,
            u"Сравнение можно строить"_s, u"Еще не ответили"_s, u"Не завершено"_s });
    for (const CampaignStatus::ManagerStatus &line : status.managers) {
        QStringList due;
        // The self-assessment is not listed as due here because it has a yes or no column of its
        // own.
        for (int group = Campaign::Subordinates; group < Campaign::GroupCount; ++group) {
            for (const QString &name : line.due[std::size_t(group)])
                due << u"%1 (%2)"_s.arg(name, ReportText::groupTitle(group).toLower());
        }
        QList<ExportTable::Cell> cells { line.name, line.position,
            line.selfDone() ? u"да"_s : u"нет"_s };
        // The groups are named one by one to follow the header, where the boss comes first; the
        // loop above starts with the subordinates. The counts are passed as numbers, not text.
        for (const int group :
            { int(Campaign::Boss), int(Campaign::Subordinates), int(Campaign::Colleagues) })
            cells << double(line.answered[std::size_t(group)])
                  << double(line.expected[std::size_t(group)]);
        cells << (line.comparable ? u"да"_s : u"нет"_s) << due.join(u"; "_s)
              << double(line.incomplete);
        csv += ExportTable::csvLine(cells);
    }
    ResultsError error;
    if (!DurableFile::write(path, csv, DurableFile::OwnerOnly, error))
        return failed(err, u"не удалось записать "_s + errorLine(error));
    out << u"Состояние кампании «%1» записано в %2\n"_s.arg(
        printable(campaign.name), shownPath(path));
    return ExitOk;
}

int runStatus(const Call &call)
{
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, call.arguments, entry, call.err))
        return ExitFailure;
    ResultsStore::Reading loaded;
    if (!loadRecords(call.store, loaded, call.err))
        return ExitFailure;
    const Campaign &campaign = entry->campaign;
    const CampaignStatus::Status status = CampaignStatus::of(campaign, loaded.records);
    // Damaged records do not prevent a status, but the exit code still tells a script that the
    // figures may be incomplete.
    const int code = loaded.errors.isEmpty() ? ExitOk : ExitFailure;
    if (call.arguments.isSet(u"csv"_s)) {
        const int written
            = statusCsv(campaign, status, call.arguments.value(u"csv"_s), call.out, call.err);
        // A table that could not be written decides the exit code; otherwise the damaged records
        // do.
        return written == ExitOk ? code : written;
    }
    QTextStream &out = call.out;
    out << u"Кампания «"_s << printable(campaign.name) << u"»"_s;
    // One given date is enough for this part of the heading, and the open end is shown as "…".
    if (campaign.from.isValid() || campaign.to.isValid())
        out << u", оценки с "_s
            << (campaign.from.isValid() ? campaign.from.toString(u"dd.MM.yyyy"_s) : u"…"_s)
            << u" по "_s
            << (campaign.to.isValid() ? campaign.to.toString(u"dd.MM.yyyy"_s) : u"…"_s);
    out << u", руководителей: "_s << status.managers.size() << u"\n\n"_s;

    // The column titles are simply the first row, so printTable() counts them in the widths.
    QList<QStringList> rows { { u"Оцениваемый"_s, u"Самооценка"_s, u"Руководитель"_s,
        u"Подчиненные"_s, u"Коллеги"_s, u"Сравнение"_s } };
    for (const CampaignStatus::ManagerStatus &line : status.managers) {
        rows << QStringList { line.name, line.selfDone() ? u"✓"_s : u"–"_s,
            counted(line, Campaign::Boss), counted(line, Campaign::Subordinates),
            counted(line, Campaign::Colleagues),
            line.comparable ? u"можно"_s : u"нельзя: менее\u00A03 подчиненных и коллег"_s };
    }
    printTable(out, rows);

    // The lines are collected before anything is printed, so the heading appears only if someone
    // is still due.
    QStringList due;
    for (const CampaignStatus::ManagerStatus &line : status.managers) {
        QStringList groups;
        // The loop over groups starts after the self-assessment, so a missing one has to be added
        // separately.
        if (!line.selfDone())
            groups << u"самооценка"_s;
        for (int group = Campaign::Subordinates; group < Campaign::GroupCount; ++group) {
            if (!line.due[std::size_t(group)].isEmpty())
                groups << ReportText::groupTitle(group).toLower() + u": "_s
                        + line.due[std::size_t(group)].join(u", "_s);
        }
        if (!groups.isEmpty())
            due << u"  "_s + line.name + u" — "_s + groups.join(u"; "_s);
    }
    // The lines are joined with line breaks, hence printableLines() here and not printable().
    if (!due.isEmpty())
        out << u"\nЕще не ответили:\n"_s << printableLines(due.join(u'\n')) << u'\n';
    if (!status.unassigned.isEmpty()) {
        out << u"\nНе отнесены ни к одному руководителю (kvir-results campaign assign ID --to "
               u"РУКОВОДИТЕЛЬ):\n"_s;
        for (const CampaignStatus::RecordLine &line : status.unassigned) {
            // One record may resemble several managers; their names are joined with "или", and the
            // choice is left to the practitioner, since nothing is assigned here.
            QStringList likely;
            for (const CampaignMatch::Suggestion &suggestion : line.placement.suggestions)
                likely << suggestionText(campaign, suggestion);
            out << u"  "_s << printable(recordText(line))
                << (likely.isEmpty() ? u": похожих имен нет"_s
                                     : u": похоже на "_s + printable(likely.join(u" или "_s)))
                << u'\n';
        }
    }
    // These records are printed with the group suggested for them and the command that would move
    // them; status itself changes nothing.
    if (!status.toCheck.isEmpty()) {
        out << u"\nПроверить группу (kvir-results campaign assign ID --to РУКОВОДИТЕЛЬ --group "
               u"РОЛЬ):\n"_s;
        for (const CampaignStatus::RecordLine &line : status.toCheck) {
            QStringList likely;
            for (const CampaignMatch::Suggestion &suggestion : line.placement.suggestions)
                likely << suggestionText(campaign, suggestion);
            out << u"  "_s << printable(recordText(line)) << u": "_s
                << printable(likely.join(u" или "_s)) << u'\n';
        }
    }
    if (!status.leftOut.isEmpty()) {
        out << u"\nНе учитываются:\n"_s;
        // The number printed with each record is the one "campaign undo" takes to count it again.
        for (const CampaignStatus::RecordLine &line : status.leftOut)
            out << u"  "_s << printable(recordText(line)) << u": "_s
                << printable(line.placement.reason) << u" (исправление "_s
                << line.placement.correction << u")\n"_s;
    }
    return code;
}

int runAssign(const Call &call)
{
    const ArgumentParser &arguments = call.arguments;
    const QStringList ids = arguments.words().mid(1);
    const QString to = arguments.value(u"to"_s).simplified();
    // Usage is checked before any file is read, so a mistyped command costs nothing on a large
    // folder.
    if (ids.isEmpty() || to.isEmpty())
        return usageError(call.err, u"campaign assign: укажите ID и --to РУКОВОДИТЕЛЬ"_s, Usage);
    // Here -1 means that --group was not given, and each record then keeps the group of its own
    // form.
    int group = -1;
    if (arguments.isSet(u"group"_s)) {
        group = Roster::groupOf(arguments.value(u"group"_s));
        if (group < 0)
            return usageError(call.err,
                u"campaign assign: --group — самооценка, подчиненный, руководитель или коллега"_s,
                Usage);
    }
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, arguments, entry, call.err))
        return ExitFailure;
    const Campaign::Manager *manager = managerNamed(entry->campaign, to);
    if (!manager)
        return failed(call.err, noManager(entry->campaign, to));
    ResultsStore::Reading loaded;
    if (!loadRecords(call.store, loaded, call.err))
        return ExitFailure;
    QList<const Record *> records;
    if (!recordsNamed(loaded.records, ids, records, call.err))
        return ExitFailure;
    QList<Campaign::Move> moves;
    // Moves store full ids, not the typed prefixes, because CampaignView looks corrections up by
    // the record's full id. With --group коллега two records of different forms both go to the
    // colleagues; without it each stays in its own group.
    for (const Record *record : std::as_const(records))
        moves << Campaign::Move { record->id, manager->id, group >= 0 ? group : record->form };
    // The id is copied because the edit runs on another Campaign object, where the pointer into
    // entry->campaign means nothing.
    const QString managerId = manager->id;
    return change(*entry, call.out, call.err, [&](Campaign &campaign, QString &error) {
        // The manager was found in the campaign as first loaded; the edit checks again in the one
        // it is given, so no move can name a manager that one lacks.
        if (!campaign.manager(managerId)) {
            error = noManager(campaign, to);
            return false;
        }
        campaign.assign(moves, who(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

int runExclude(const Call &call)
{
    const ArgumentParser &arguments = call.arguments;
    const QStringList ids = arguments.words().mid(1);
    // Simplifying first means that a reason of nothing but spaces is refused like a missing one.
    // The text is stored with the correction and shown by status and log.
    const QString reason = arguments.value(u"reason"_s).simplified();
    if (ids.isEmpty() || reason.isEmpty())
        return usageError(call.err, u"campaign exclude: укажите ID и --reason ТЕКСТ"_s, Usage);
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, arguments, entry, call.err))
        return ExitFailure;
    ResultsStore::Reading loaded;
    if (!loadRecords(call.store, loaded, call.err))
        return ExitFailure;
    QList<const Record *> records;
    if (!recordsNamed(loaded.records, ids, records, call.err))
        return ExitFailure;
    QStringList recordIds;
    // As for assignments, the full ids are stored, so the correction does not depend on how short
    // a prefix was typed.
    for (const Record *record : std::as_const(records))
        recordIds << record->id;
    return change(*entry, call.out, call.err, [&](Campaign &campaign, QString &) {
        campaign.exclude(recordIds, reason, who(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

int runRename(const Call &call)
{
    const ArgumentParser &arguments = call.arguments;
    // The present name may be several words without quotes, but --to takes a single value, so a
    // new name with spaces needs them.
    const QString name = arguments.words().mid(1).join(u' ').simplified();
    const QString to = arguments.value(u"to"_s).simplified();
    if (name.isEmpty() || to.isEmpty())
        return usageError(call.err, u"campaign rename: укажите руководителя и --to ИМЯ"_s, Usage);
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, arguments, entry, call.err))
        return ExitFailure;
    const Campaign::Manager *manager = managerNamed(entry->campaign, name);
    if (!manager)
        return failed(call.err, noManager(entry->campaign, name));
    // Two managers of one name would take each other's records.
    const Campaign::Manager *other = managerNamed(entry->campaign, to);
    // Finding the same manager again is allowed: any of their spellings matches, so a manager can
    // be renamed back to an earlier one.
    if (other && other->id != manager->id)
        return failed(call.err, u"«%1» — уже другой руководитель кампании"_s.arg(to));
    const QString managerId = manager->id;
    return change(*entry, call.out, call.err, [&](Campaign &campaign, QString &error) {
        // Checked again by id for the same reason as in runAssign().
        if (!campaign.manager(managerId)) {
            error = noManager(campaign, name);
            return false;
        }
        campaign.rename(managerId, to, who(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

QString correctionText(const Campaign &campaign, const Campaign::Correction &correction)
{
    // A correction stays in the log even if its manager is no longer in the campaign, so an
    // unknown id gets a placeholder instead of a name.
    const auto managerName = [&](const QString &id) {
        return campaign.manager(id) ? campaign.spelling(id) : u"(нет в списке)"_s;
    };
    switch (correction.kind) {
    case Campaign::Kind::Assign: {
        QStringList moves;
        // One arg() call again, so a percent sign in a manager's name is printed as it stands.
        for (const Campaign::Move &move : correction.moves)
            moves << u"%1 → %2, %3"_s.arg(move.record, managerName(move.manager),
                ReportText::groupTitle(move.group).toLower());
        return u"отнесено: "_s + moves.join(u"; "_s);
    }
    case Campaign::Kind::Exclude:
        return u"не учитывать %1: %2"_s.arg(correction.records.join(u", "_s), correction.reason);
    case Campaign::Kind::Rename: {
        // The manager's own name is shown, not spelling(), which may already give the new name and
        // would make the line say that a name is written as itself.
        const Campaign::Manager *manager = campaign.manager(correction.manager);
        return u"имя «%1» пишется «%2»"_s.arg(
            manager ? manager->name : u"(нет в списке)"_s, correction.name);
    }
    }
    // Reached only for a kind that none of the cases handles; the switch has no default.
    return QString();
}

int runLog(const Call &call)
{
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, call.arguments, entry, call.err))
        return ExitFailure;
    const Campaign &campaign = entry->campaign;
    call.out << u"Исправления кампании «"_s << printable(campaign.name) << u"»"_s;
    // An empty log is a normal answer, so it ends with ExitOk.
    if (campaign.corrections.isEmpty()) {
        call.out << u": нет\n"_s;
        return ExitOk;
    }
    call.out << u":\n"_s;
    // Undone corrections are listed as well, followed by when and by whom they were undone, so the
    // numbers printed have no gaps where one was withdrawn.
    for (const Campaign::Correction &correction : campaign.corrections) {
        call.out << u"%1. %2, %3: "_s.arg(correction.number)
                        .arg(ReportText::dateTime(correction.at), printable(correction.by))
                 << printable(correctionText(campaign, correction));
        if (correction.undone())
            call.out << u" — отменено "_s << ReportText::dateTime(correction.undoneAt) << u", "_s
                     << printable(correction.undoneBy);
        call.out << u'\n';
    }
    return ExitOk;
}

int runUndo(const Call &call)
{
    const QStringList words = call.arguments.words();
    bool number = false;
    // value(1) gives an empty string when no number was typed, toInt() then reports failure, and
    // the usage message below covers that case too.
    const int wanted = words.value(1).toInt(&number);
    if (words.size() != 2 || !number)
        return usageError(
            call.err, u"campaign undo: укажите номер исправления (campaign log)"_s, Usage);
    QList<CampaignFile::Entry> entries;
    const CampaignFile::Entry *entry = nullptr;
    if (!loadCampaigns(entries, call.arguments, entry, call.err))
        return ExitFailure;
    Campaign changed;
    QString error;
    // Called directly because the local change() would announce the last correction as newly
    // recorded, while this command withdraws one.
    if (!CampaignFile::change(
            entry->path,
            [&](Campaign &campaign, QString &why) {
                // undo() returns false both for an unknown number and for a correction already
                // undone. Looking the number up afterwards tells the two apart for the message.
                if (campaign.undo(wanted, who(), QDateTime::currentDateTimeUtc()))
                    return true;
                why = campaign.correction(wanted) ? u"исправление %1 уже отменено"_s.arg(wanted)
                                                  : u"нет исправления %1"_s.arg(wanted);
                return false;
            },
            changed, error))
        return failed(call.err, error);
    call.out << u"Исправление %1 отменено.\n"_s.arg(wanted);
    return ExitOk;
}

int runCampaign(const Call &call)
{
    // first() needs at least one word, which fewestWords = 1 in campaignCommand() asks for.
    const QString word = call.arguments.words().first();
    // The runners share one signature, so adding a word takes one line here. The table is static
    // and built once, at the first call.
    static const QList<std::pair<QString, int (*)(const Call &)>> Words {
        { u"template"_s, runTemplate },
        { u"new"_s, runNew },
        { u"roster"_s, runRoster },
        { u"status"_s, runStatus },
        { u"assign"_s, runAssign },
        { u"exclude"_s, runExclude },
        { u"rename"_s, runRename },
        { u"log"_s, runLog },
        { u"undo"_s, runUndo },
    };
    for (const auto &[name, run] : Words) {
        if (name == word)
            return run(call);
    }
    return usageError(call.err, u"у campaign нет команды %1"_s.arg(printable(word)), Usage);
}

} // namespace

Cli::Command campaignCommand()
{
    // One list of options serves all the words, and each runner reads those it needs. The names
    // under .once repeat the whole list, so a new option that may be given a single time belongs
    // in both.
    return { .name = u"campaign"_s,
        .usage = Usage,
        .help = Help,
        .options = { QCommandLineOption(u"campaign"_s, QString(), u"NAME"_s),
            QCommandLineOption(u"roster"_s, QString(), u"FILE"_s),
            QCommandLineOption(u"start"_s, QString(), u"DATE"_s),
            QCommandLineOption(u"end"_s, QString(), u"DATE"_s),
            QCommandLineOption(u"to"_s, QString(), u"NAME"_s),
            QCommandLineOption(u"group"_s, QString(), u"ROLE"_s),
            QCommandLineOption(u"reason"_s, QString(), u"TEXT"_s),
            QCommandLineOption(u"csv"_s, QString(), u"FILE"_s) },
        .once = { u"campaign"_s, u"roster"_s, u"start"_s, u"end"_s, u"to"_s, u"group"_s,
            u"reason"_s, u"csv"_s },
        .unknownOption = u"у campaign нет параметра %1"_s,
        .missingValue = u"после %1 укажите значение"_s,
        .fewestWords = 1,
        .wrongWords
        = u"campaign: укажите команду (new, status, assign, exclude, rename, log, undo)"_s,
        .run = runCampaign };
}
