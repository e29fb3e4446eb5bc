// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ErrorText.h"

using namespace Qt::Literals::StringLiterals;

namespace ErrorText {

// Turns the fields of an error into one-line Russian text. line() looks at the error's kind first,
// then, for kinds with no words of their own, at the step that failed, and falls back on
// written(). Server kinds go through server(), which hands other kinds back to line(). lines() and
// resumeRefusal() are built on line(), so an error reads the same alone, in a list or as the
// reason for a refusal. Nothing is kept between calls.
QString written(const ResultsError &error)
{
    return error.path.isEmpty() ? error.detail : error.path + u": "_s + error.detail;
}

QString differingCopies(const ResultsError &error)
{
    // The three texts go into one arg() call, so a copy's name that happens to contain "%3" is not
    // taken for a place to fill.
    return u"%1 (%2): они различаются, ни одна не %3"_s.arg(error.id, error.copies.join(u", "_s),
        error.step == ResultsError::Step::Copy ? u"скопирована"_s : u"учтена"_s);
}

QString sealed(const ResultsError &error)
{
    // The detail holds the fingerprint of the key the file was sealed for. Kinds other than
    // SealedForAnotherKey read as no key being open.
    return u"запечатана для ключа %1, %2"_s.arg(error.detail,
        error.kind == ResultsError::Kind::SealedForAnotherKey
            ? u"а не для ключа практика, открытого здесь"_s
            : u"а ключ практика не открыт"_s);
}

QString removableByOthers(const QString &folder)
{
    // One arg() fills both places of %1, the sentence's and the command's.
    return u"в папке %1 участники могут удалять и подменять файлы друг друга: в нее может "
           u"писать группа, а sticky-бита нет (исправьте: sudo chmod +t %1)"_s.arg(folder);
}

QString server(const ResultsError &error)
{
    using Kind = ResultsError::Kind;
    // Brought to one line and given its own ": ", so that it can be appended as it is: "a\n  b\n"
    // becomes ": a b", and an empty detail adds nothing. It is appended after arg() has run, so a
    // "%1" inside it stays as it came.
    const QString detail = error.detail.isEmpty()
        ? QString()
        : u": "_s + QString(error.detail).replace(u'\n', u' ').simplified();
    switch (error.kind) {
    case Kind::ServerSettings:
        // Here the detail is a marker, not a message, so it is tested before the general answer,
        // which would print the word itself.
        if (error.detail == u"password"_s)
            return u"в строке подключения к серверу указан пароль; он хранится в файле паролей "
                   u"libpq (~/.pgpass, на Windows %APPDATA%\\postgresql\\pgpass.conf) или "
                   u"в файле служб, или вводится по запросу"_s;
        return u"строка подключения к серверу не прочитана"_s + detail;
    case Kind::ServerUnreachable:
        return u"нет связи с сервером %1"_s.arg(error.path) + detail;
    case Kind::ServerPasswordNeeded:
        return u"сервер %1 требует пароль, а его нет ни в файле паролей libpq, ни в файле "
               u"служб"_s.arg(error.path);
    case Kind::ServerNoRights:
        return u"у этой роли на сервере %1 нет прав на это"_s.arg(error.path) + detail;
    case Kind::ServerNoStore:
        return u"в базе данных на сервере %1 нет хранилища результатов (его создает "
               u"kvir-results store init)"_s.arg(error.path);
    case Kind::ServerSchemaBehind:
        return u"хранилище результатов на сервере %1 старой версии; его обновляет "
               u"kvir-results store init"_s.arg(error.path)
            + detail;
    // An error with an id names the assessment that was refused; without one, only the server is
    // named.
    case Kind::ServerRefused:
        return (error.id.isEmpty() ? u"сервер %1 не принял данные"_s.arg(error.path)
                                   : u"сервер %1 не принял оценку %2"_s.arg(error.path, error.id))
            + detail;
    // line() sends back only the seven kinds handled above. A kind passed on there without a case
    // here would have the two functions call each other without end.
    default:
        return line(error);
    }
}

QString line(const ResultsError &error)
{
    using Kind = ResultsError::Kind;
    using Step = ResultsError::Step;
    // These kinds say more than the step does, so they are answered first; the others leave this
    // switch and are worded by the step.
    switch (error.kind) {
    case Kind::UnknownId:
        return u"нет оценки с id %1"_s.arg(error.id);
    case Kind::AmbiguousId:
        return u"id %1 подходит к нескольким оценкам; укажите больше его знаков"_s.arg(error.id);
    case Kind::DifferingCopies:
        return u"разные копии оценки "_s + differingCopies(error);
    // The path is optional: it is added in brackets only when known.
    case Kind::RunningTest:
        return u"оценка %1 сейчас открыта в другом окне"_s.arg(error.id)
            + (error.path.isEmpty() ? QString() : u" ("_s + error.path + u')');
    case Kind::SealedWithoutKey:
    case Kind::SealedForAnotherKey:
        return error.path + u": "_s + sealed(error);
    case Kind::ServerSettings:
    case Kind::ServerUnreachable:
    case Kind::ServerPasswordNeeded:
    case Kind::ServerNoRights:
    case Kind::ServerNoStore:
    case Kind::ServerSchemaBehind:
    case Kind::ServerRefused:
        return server(error);
    default:
        break;
    }
    switch (error.step) {
    // A failed write gets no words of its own; it leaves the switch for written(), which gives the
    // path and the message.
    case Step::Write:
        break;
    case Step::Look:
        // Any kind but FolderMissing at this step reads as a path that is there but is not a
        // folder.
        return error.kind == Kind::FolderMissing ? u"нет папки результатов "_s + error.path
                                                 : error.path + u" — не папка"_s;
    case Step::List:
        return u"папка %1 не прочитана: %2"_s.arg(error.path, error.detail);
    case Step::Read:
        // A file that was read but made no sense is told apart from one that could not be read.
        return error.kind == Kind::Damaged
            ? u"поврежден файл "_s + error.path + u": "_s + error.detail
            : error.path + u" не прочитан: "_s + error.detail;
    case Step::Prepare:
        return u"папка результатов "_s + written(error);
    case Step::Copy:
        return u"не удалось скопировать %1: %2"_s.arg(error.source, written(error));
    case Step::Order:
        return u"не удалось упорядочить оценки: "_s + error.detail;
    }
    return written(error);
}

QString lines(const QList<ResultsError> &errors, const QString &separator)
{
    // No errors give an empty string, and the separator stands only between lines, not after the
    // last.
    QStringList all;
    for (const ResultsError &error : errors)
        all << line(error);
    return all.join(separator);
}

QString resumeRefusal(const ResultsStore::ResumeRefusal &refusal)
{
    using Reason = ResultsStore::ResumeRefusal::Reason;
    switch (refusal.reason) {
    case Reason::NoFolder:
        return u"нет папки результатов %1"_s.arg(refusal.folder);
    case Reason::Unreadable:
        return lines(refusal.errors, u"; "_s);
    case Reason::Damaged:
        return u"оценку %1 нельзя продолжить: %2"_s.arg(refusal.id, lines(refusal.errors, u"; "_s));
    case Reason::Finished:
        // %2 is filled with the remark in brackets or with nothing, so the sentence closes
        // properly either way.
        return u"оценка %1 завершена%2; продолжать нечего"_s.arg(refusal.id,
            refusal.unsealed ? u" (ее запись не была сохранена, но ответы даны на все пункты)"_s
                             : QString());
    case Reason::NoJournal:
        return u"у оценки %1 нет журнала в %2, чтобы ее продолжить"_s.arg(
            refusal.id, refusal.folder);
    case Reason::Sealed:
        return u"оценку %1 нельзя продолжить без ключа практика: %2"_s.arg(
            refusal.id, lines(refusal.errors, u"; "_s));
    // These reasons have no sentence of their own: the text is that of the errors they carry, and
    // empty if there are none.
    case Reason::None:
    case Reason::Unknown:
    case Reason::InUse:
        break;
    }
    return lines(refusal.errors, u"; "_s);
}

} // namespace ErrorText
