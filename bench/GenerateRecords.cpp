// SPDX-License-Identifier: GPL-3.0-or-later
// kvir_bench_records COUNT FOLDER INFO
// kvir_bench_records --key
//
// Fills FOLDER with COUNT assessments written the way the program writes them
// (Record::toJson, journal lines, RecordFormat::fileStem, ids of the form
// RecordFormat::newId gives), so that kvir-results
// can be timed on folders of any size. The same COUNT always gives the same
// folder. Managers come in groups of ten records: a self-assessment, four
// subordinates, their boss and four colleagues, so that a comparison has every
// column. One record in 250 is a journal left unfinished.
//
// INFO, written last (so that a folder cut short is never taken as whole),
// names one finished record and its manager for `show`, `report` and
// `compare`:
//   count=N
//   id=<32 hex digits>
//   file=<file name>
//   subject=<full name>
//
// --key prints what a folder made now depends on: the record format and the
// edition of this generator, so that a cached folder is made again when either
// changes.

#include "assessment/AssessmentForm.h"
#include "content/ScoringKey.h"
#include "results/Record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int GroupSize = 10;
constexpr int JournalEvery = 250;
// Raised whenever what the generator writes changes.
constexpr int GeneratorEdition = 2;

const QStringList Surnames = { u"Иванов"_s, u"Петров"_s, u"Сидоров"_s, u"Смирнов"_s, u"Кузнецов"_s,
    u"Попов"_s, u"Васильев"_s, u"Соколов"_s, u"Михайлов"_s, u"Новиков"_s, u"Фёдоров"_s,
    u"Морозов"_s, u"Волков"_s, u"Алексеев"_s, u"Лебедев"_s, u"Семёнов"_s, u"Егоров"_s, u"Павлов"_s,
    u"Козлов"_s, u"Степанов"_s, u"Николаев"_s, u"Орлов"_s, u"Андреев"_s, u"Макаров"_s, u"Никитин"_s,
    u"Захаров"_s, u"Зайцев"_s, u"Соловьёв"_s, u"Борисов"_s, u"Яковлев"_s, u"Григорьев"_s,
    u"Романов"_s, u"Воробьёв"_s, u"Сергеев"_s, u"Кузьмин"_s, u"Фролов"_s, u"Александров"_s,
    u"Дмитриев"_s, u"Королёв"_s, u"Гусев"_s };
const QStringList FirstNames = { u"Александр"_s, u"Алексей"_s, u"Андрей"_s, u"Борис"_s,
    u"Валерий"_s, u"Виктор"_s, u"Владимир"_s, u"Геннадий"_s, u"Дмитрий"_s, u"Евгений"_s, u"Иван"_s,
    u"Игорь"_s, u"Константин"_s, u"Михаил"_s, u"Николай"_s, u"Олег"_s, u"Павел"_s, u"Пётр"_s,
    u"Сергей"_s, u"Юрий"_s };
const QStringList Patronymics = { u"Александрович"_s, u"Алексеевич"_s, u"Андреевич"_s,
    u"Борисович"_s, u"Васильевич"_s, u"Викторович"_s, u"Владимирович"_s, u"Григорьевич"_s,
    u"Дмитриевич"_s, u"Иванович"_s, u"Михайлович"_s, u"Николаевич"_s, u"Олегович"_s, u"Павлович"_s,
    u"Петрович"_s, u"Сергеевич"_s };
const QString Initials = u"АБВГДЕЖЗИКЛМНОПРСТУФЭЮЯ"_s;
const QStringList ManagerJobs = { u"Начальник отдела"_s, u"Руководитель группы"_s,
    u"Заместитель директора"_s, u"Главный инженер"_s, u"Директор филиала"_s, u"Начальник цеха"_s,
    u"Руководитель проекта"_s, u"Начальник смены"_s };
const QStringList StaffJobs = { u"Инженер"_s, u"Ведущий специалист"_s, u"Экономист"_s,
    u"Менеджер"_s, u"Бухгалтер"_s, u"Технолог"_s, u"Программист"_s, u"Мастер участка"_s,
    u"Аналитик"_s, u"Старший инженер"_s };

// The manager of group `group`: distinct names for the first 12,800 groups.
QString managerName(qint64 group)
{
    const qint64 s = group % Surnames.size();
    const qint64 f = (group / Surnames.size()) % FirstNames.size();
    const qint64 p = (group / Surnames.size() / FirstNames.size()) % Patronymics.size();
    return Surnames[s] + u' ' + FirstNames[f] + u' ' + Patronymics[p];
}

QString shortName(std::mt19937_64 &random)
{
    const auto pick = [&random](qsizetype size) { return qsizetype(random() % quint64(size)); };
    QString surname = Surnames[pick(Surnames.size())];
    if (random() % 2)
        surname += u'а';
    return surname + u' ' + Initials[pick(Initials.size())] + u'.' + Initials[pick(Initials.size())]
        + u'.';
}

// Role of the n-th record of a group, as the form it was filled in with.
int formOfRole(int role)
{
    if (role == 0)
        return SelfAssessment;
    if (role <= 4)
        return ManagerAssessment; // a subordinate rates the boss
    if (role == 5)
        return SubordinateAssessment; // the boss rates the manager
    return ColleagueAssessment;
}

struct Generated
{
    Record record;
    int answered = Scoring::ItemCount; // less for an unfinished journal
};

Generated generate(qint64 index)
{
    std::mt19937_64 random(quint64(index) * 0x9E3779B97F4A7C15ULL + 12345);
    std::mt19937_64 managerRandom(quint64(index / GroupSize) * 0xC2B2AE3D27D4EB4FULL + 1);
    const qint64 group = index / GroupSize;
    const int role = int(index % GroupSize);

    Generated out;
    Record &record = out.record;
    record.programVersion = QStringLiteral(KVIR_VERSION);
    // The id's random bits, drawn where they always were; the id is made once
    // the start is known, as the program makes it.
    const quint64 idHigh = random();
    const quint64 idLow = random();
    record.form = formOfRole(role);
    record.formText = assessmentFormText(record.form);
    record.subjectName = managerName(group);
    record.subjectJob = ManagerJobs[qsizetype(managerRandom() % quint64(ManagerJobs.size()))];
    if (record.form != SelfAssessment) {
        record.assessorName = shortName(random);
        record.assessorJob = record.form == SubordinateAssessment
            ? u"Директор"_s
            : StaffJobs[qsizetype(random() % quint64(StaffJobs.size()))];
    }
    // One assessment every ten minutes or so, from the start of 2024 on.
    const QDateTime epoch(QDate(2024, 1, 9), QTime(9, 0), QTimeZone(3 * 3600));
    record.started = epoch.addSecs(index * 600 + qint64(random() % 3000));
    record.id = RecordFormat::idOf(record.started, idHigh, idLow);

    // Each manager has a level per scale; each rater sees it a little
    // differently; each answer adds some noise.
    std::array<double, Scoring::ScaleCount> level {};
    for (double &value : level)
        value = 2.5 + double(managerRandom() % 3500) / 1000.0;
    std::normal_distribution<double> bias(0.0, 0.6);
    std::normal_distribution<double> noise(0.0, 0.9);
    std::lognormal_distribution<double> seconds(1.6, 0.6);
    const double raterBias = bias(random);
    qint64 spentMs = 0;
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const int scale = Scoring::ScaleOfItem[std::size_t(item - 1)];
        const double value = level[std::size_t(scale)] + raterBias + noise(random);
        record.answers[std::size_t(item - 1)] = std::clamp(int(std::lround(value)), 1, 7);
        const qint64 ms = std::min<qint64>(qint64(seconds(random) * 1000.0), 120'000);
        record.itemMs[std::size_t(item - 1)] = ms;
        spentMs += ms;
    }
    if (index % JournalEvery == 7) {
        out.answered = int(index / JournalEvery * 37 % (Scoring::ItemCount - 1)) + 1;
        for (int item = out.answered + 1; item <= Scoring::ItemCount; ++item) {
            record.answers[std::size_t(item - 1)] = 0;
            record.itemMs[std::size_t(item - 1)] = -1;
        }
        return out;
    }
    record.finished = record.started.addMSecs(spentMs + 45'000);
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return out;
}

// The journal an assessment broken off after `answered` items leaves: its
// header, then an answer line and a Continue line for each item.
QByteArray journalOf(const Generated &generated)
{
    const Record &record = generated.record;
    QByteArray journal = RecordFormat::journalHeaderLine(record);
    for (int item = 1; item <= generated.answered; ++item) {
        const qint64 ms = record.itemMs[std::size_t(item - 1)];
        journal += RecordFormat::journalAnswerLine(
            item, record.answers[std::size_t(item - 1)], ms * 2 / 3);
        journal += RecordFormat::journalContinueLine(item, ms);
    }
    return journal;
}

QString fileNameOf(const Generated &generated)
{
    const Record &record = generated.record;
    return RecordFormat::fileStem(record.started, record.id)
        + (record.complete ? u".json"_s : u".journal"_s);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 2 && arguments[1] == u"--key"_s) {
        std::printf("f%d-g%d\n", Record::FormatVersion, GeneratorEdition);
        return 0;
    }
    bool ok = false;
    const qint64 count = arguments.size() == 4 ? arguments[1].toLongLong(&ok) : 0;
    if (!ok || count < 1) {
        std::fputs("usage: kvir_bench_records COUNT FOLDER INFO | --key\n", stderr);
        return 2;
    }
    const QString folder = arguments[2];
    const QString infoPath = arguments[3];
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kvir_bench_records: cannot make %s\n", qPrintable(folder));
        return 1;
    }

    // The records are independent of each other, so the cores share them out.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1U, 8U));
    std::atomic<qint64> next = 0;
    std::atomic<bool> failed = false;
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&] {
            for (qint64 index = next++; index < count && !failed; index = next++) {
                const Generated generated = generate(index);
                const QByteArray content
                    = generated.record.complete ? generated.record.toJson() : journalOf(generated);
                if (!writeFile(folder + u'/' + fileNameOf(generated), content))
                    failed = true;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    if (failed) {
        std::fprintf(stderr, "kvir_bench_records: cannot write into %s\n", qPrintable(folder));
        return 1;
    }

    // The self-assessment of the group in the middle of the folder.
    const qint64 chosen = std::min(count - 1, count / 2 / GroupSize * GroupSize);
    const Generated shown = generate(chosen);
    const QString info = u"count=%1\nid=%2\nfile=%3\nsubject=%4\n"_s.arg(count).arg(
        shown.record.id, fileNameOf(shown), shown.record.subjectName);
    if (!writeFile(infoPath, info.toUtf8())) {
        std::fprintf(stderr, "kvir_bench_records: cannot write %s\n", qPrintable(infoPath));
        return 1;
    }
    return 0;
}
