// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "app/QtTranslation.h"
#include "platform/desktop/FontWarmUp.h"
#include "platform/desktop/TaskbarTitle.h"
#include "platform/system/CommandLine.h"
#include "platform/system/DisplayCheck.h"
#include "platform/system/FileSystem.h"
#include "platform/system/HiddenInput.h"
#include "reports/ErrorText.h"
#include "results/KvirqelArguments.h"
#include "results/PractitionerKey.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"
#include "results/TerminalText.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerMirror.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name the desktop shows for the program. The main window's caption is
// the program's own and carries its messages, so the title reaches the desktop
// by the application id (desktop entry, AppStream entry, icon) and as the
// taskbar's name for the window (TaskbarTitle: on Windows the taskbar
// button's own window, elsewhere the icon text).
const auto ApplicationTitle = u"KVIR.QEL"_s;

// Without a display Qt aborts with a long message about platform plugins; a
// person starting the program deserves one plain line instead.
constexpr auto NoDisplay
    = "kvirqel: нет графического дисплея, запустите программу в сеансе рабочего стола; "
      "no graphical display could be opened, start it from a desktop session\n";

// While the application object is made, Qt's messages are held back: if the
// display cannot be opened (DISPLAY names a server that is not there), Qt's
// fatal message and the warnings before it give way to the one line above,
// and the program ends with exit code 2 instead of an abort.
QtMessageHandler passOn = nullptr;
QList<std::tuple<QtMsgType, QString, QString>> heldBack;

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(NoDisplay, stderr);
        std::_Exit(2);
    }
    heldBack.append({ type, QString::fromUtf8(context.category), message });
}

// A sealed journal is taken up again only with the practitioner's key: the
// practitioner types its passphrase (three tries). Null when it is not given
// or the key cannot be opened; `why` then says so.
std::shared_ptr<const Sealing::SecretKey> askForKey(QString &why)
{
    QString text = u"Ответы этого теста запечатаны ключом практика. Продолжить тест может "
                   u"только практик: введите парольную фразу ключа (%1)."_s.arg(
                       QDir::toNativeSeparators(PractitionerKey::keyFilePath()));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QInputDialog dialog;
        dialog.setObjectName(u"PassphraseDialog"_s);
        dialog.setWindowTitle(ApplicationTitle);
        dialog.setLabelText(text);
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setOkButtonText(u"Открыть"_s);
        dialog.setCancelButtonText(u"Отмена"_s);
        if (dialog.exec() != QDialog::Accepted) {
            why = u"Парольная фраза не введена."_s;
            return nullptr;
        }
        QByteArray typed = dialog.textValue().toUtf8();
        dialog.setTextValue(QString());
        std::shared_ptr<const Sealing::SecretKey> key;
        ResultsError error;
        const PractitionerKey::Opening opening = PractitionerKey::open(typed, key, error);
        HiddenInput::wipe(typed);
        if (opening == PractitionerKey::Opening::Opened)
            return key;
        why = PractitionerKey::openingText(opening, error);
        why = why.left(1).toUpper() + why.mid(1) + u'.';
        if (opening != PractitionerKey::Opening::WrongPassphrase)
            return nullptr;
        text = u"Неверная парольная фраза. Введите ее еще раз:"_s;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // A file size limit makes the journal's write fail, as a full disk does,
    // instead of ending the program with the answers.
    FileSystem::ignoreFileSizeSignal();
    // What was asked for is answered before any display is looked for: help
    // and a mistyped option need none.
    const QStringList arguments = CommandLine::arguments(argc, argv);
    const KvirqelArguments parsed = KvirqelArguments::parse(arguments);
    if (parsed.help) {
        std::fputs(KvirqelArguments::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "kvirqel: %s\n", qPrintable(TerminalText::printable(parsed.error)));
        return 2;
    }
    if (!parsed.store.isEmpty() && !ServerConnection::isConnectionString(parsed.store)) {
        std::fprintf(stderr, "kvirqel: --store needs a server's connection string, not %s\n",
            qPrintable(TerminalText::printable(parsed.store)));
        return 2;
    }
    if (!haveDisplay()) {
        std::fputs(NoDisplay, stderr);
        return 2;
    }

    // The fonts' set-up, and the search for what stands in for the window's
    // faces, run while the application object opens the display.
    FontWarmUp fonts(TForm1::designFaces());
    passOn = qInstallMessageHandler(holdBack);
    QApplication app(argc, argv);
    qInstallMessageHandler(passOn);
    fonts.wait();
    for (const auto &[type, category, message] : std::as_const(heldBack)) {
        const QByteArray categoryName = category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, categoryName.constData());
        qt_message_output(type, context, message);
    }
    heldBack.clear();

    // The title. The application name is also the X11 window class, which
    // ties the windows to the desktop entry. No display name is set: on X11
    // Qt would append it to every window title.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KVIR_APP_ID));
    initArtworkResources();
    // Qt's own dialogs (the save dialogs' folder chooser) and buttons in
    // Russian, like the rest of the window.
    QtTranslation::installRussian();

    TForm1 Form1;
    // Every answer goes to disk as it is given; where it cannot, the window's
    // dialogs ask for another folder. The folder: --dir (or --results), else
    // the user's settings, else the system's, else the user's data folder;
    // kvir-results looks the same way.
    const QString folder = ResultsLocation::find(parsed.folder).path;
    // Given the practitioner's public key, every line and record is written
    // sealed for it. A key given that is not one stops the program: the
    // answers would otherwise be written in the clear.
    std::unique_ptr<ResultsStore> store = ResultsStore::open(folder);
    if (QString problem; !PractitionerKey::sealFor(*store, problem)) {
        std::fprintf(stderr, "kvirqel: %s\n", qPrintable(TerminalText::printable(problem)));
        QMessageBox box(QMessageBox::Warning, ApplicationTitle,
            u"Тест нельзя начать: ключ практика, которым запечатываются ответы, задан "
            u"неверно. Сообщите об этом практику.\n\n%1"_s.arg(problem),
            QMessageBox::Ok);
        box.setObjectName(u"KeyRefused"_s);
        box.exec();
        return 2;
    }
    ResultsKeeper results(std::move(store));
    // An organisation's server (--store, else the setting results/store) is
    // sent every answer as well, from the folder's own bytes, in the
    // background; what earlier runs here left unsent goes first.
    // A string that cannot lead to a server (one with a password in it)
    // sends nothing, and says so; the folder keeps everything all the same.
    const QString server = parsed.store.isEmpty() ? ResultsLocation::storeSetting() : parsed.store;
    ServerError refused;
    if (!ServerConnection::isConnectionString(server)) {
        // A folder there is kvir-results' to read: the answers stay here.
    } else if (!ServerConnection::check(server.trimmed().toUtf8(), refused)) {
        std::fprintf(stderr, "kvirqel: the answers are not sent to the server: %s\n",
            qPrintable(TerminalText::printable(ErrorText::line(
                resultsError(refused, ServerConnection::describe(server.trimmed().toUtf8()))))));
    } else {
        ServerUploader::Settings sending;
        sending.conninfo = server.trimmed().toUtf8();
        sending.folder = folder;
        results.setMirror(std::make_unique<ServerMirror>(sending));
    }
    Form1.setResultsKeeper(&results);

    // An interrupted assessment is found and its journal reopened before any
    // window shows; one that cannot go on starts nothing.
    ResultsKeeper::Resumable resumable;
    if (!parsed.resumeId.isEmpty()) {
        using Refusal = ResultsKeeper::ResumeRefusal::Reason;
        ResultsKeeper::ResumeRefusal refusal;
        bool found = results.store().findResumable(parsed.resumeId, resumable, refusal);
        QString keyRefused;
        if (!found && refusal.reason == Refusal::Sealed && !refusal.errors.isEmpty()
            && refusal.errors.first().kind == ResultsError::Kind::SealedWithoutKey) {
            if (const auto key = askForKey(keyRefused)) {
                // The record goes to the key its journal is sealed for, even
                // where no key is configured.
                results.store().setKeys({ key->publicKey(), key });
                refusal = {};
                found = results.store().findResumable(parsed.resumeId, resumable, refusal);
            }
        }
        if (!found || !results.resume(resumable, refusal)) {
            const QString message = ErrorText::resumeRefusal(refusal);
            std::fprintf(stderr, "kvirqel: cannot resume: %s\n",
                qPrintable(TerminalText::printable(message)));
            const QString where = QDir::toNativeSeparators(folder);
            QString why;
            switch (refusal.reason) {
            case Refusal::NoFolder:
                why = u"Папки с результатами «%1» нет."_s.arg(where);
                break;
            case Refusal::Unknown:
                why = u"В папке «%1» нет теста с номером %2 (или номер подходит к нескольким)."_s
                          .arg(where, parsed.resumeId);
                break;
            case Refusal::Finished:
                why = u"Этот тест уже закончен."_s;
                break;
            case Refusal::Unreadable:
                why = u"Папку с результатами «%1» не удалось прочитать."_s.arg(where);
                break;
            case Refusal::Damaged:
                why = u"Запись этого теста повреждена или не читается."_s;
                break;
            case Refusal::Sealed:
                why = u"Ответы этого теста запечатаны ключом практика, а ключ не открыт. %1"_s
                          .arg(keyRefused)
                          .trimmed();
                break;
            case Refusal::InUse:
                why = u"Этот тест уже открыт в другом окне программы. Продолжайте его там."_s;
                break;
            case Refusal::NoJournal:
            case Refusal::None:
                why = u"Записи этого теста в папке «%1» нет или в нее нельзя писать."_s.arg(where);
                break;
            }
            QMessageBox box(QMessageBox::Warning, ApplicationTitle,
                u"Тест нельзя продолжить. %1\n\n%2"_s.arg(why, message), QMessageBox::Ok);
            box.setObjectName(u"ResumeRefused"_s);
            box.exec();
            Form1.setResultsKeeper(nullptr);
            return 2;
        }
    }
    TaskbarTitle::set(Form1, ApplicationTitle);
    Form1.showMaximized();
    if (!parsed.resumeId.isEmpty())
        Form1.controller().resumeTest(resumable.state());

    // Hidden until "О программе" is chosen; its OK reveals the choice of form.
    TAboutBox AboutBox(Form1.findChild<QWidget *>(u"gbForm"_s), &Form1);
    Form1.setAboutBox(&AboutBox);

    const int exitCode = app.exec();
    Form1.setResultsKeeper(nullptr);
    return exitCode;
}
