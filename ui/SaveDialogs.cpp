// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SaveDialogs.h"

#include "reports/ErrorText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Asks the participant in modal boxes what to do about answers that cannot be written, and turns
// the reply into a folder, an empty string or a close choice. Each question goes through ask(),
// which reports the clicked button by object name for the caller to compare with the names it
// supplied. When the folder dialog is cancelled, startFailed() and finishFailed() put their
// question again, so cancelling it decides nothing. Nothing here tries to write to the chosen
// folder; that is left to the caller.
struct Choice
{
    // Becomes the button's object name and so the result of ask(); it must be Latin-1 and differ
    // from the other names in the same box.
    const char *name;
    QString text;
    QMessageBox::ButtonRole role;
};

// A message box with our own buttons, so that each says what it does. The
// first button is the default; Esc and the close box mean `escape`, or
// nothing at all when there is none. Returns the object name of the button
// clicked, empty for none: the buttons go with the box.
QString ask(QWidget *parent, const QString &name, QMessageBox::Icon icon, const QString &title,
    const QString &text, const QList<Choice> &choices, int escape = -1)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(name);
    // The message carries paths and error texts; as plain text, a "<" or "&" in them is not read
    // as markup.
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> buttons;
    for (const Choice &choice : choices) {
        QPushButton *button = box.addButton(choice.text, choice.role);
        button->setObjectName(QString::fromLatin1(choice.name));
        buttons << button;
    }
    // first() needs at least one choice, and `escape` must be an index into the same list.
    box.setDefaultButton(buttons.first());
    // Without this call QMessageBox still picks an escape button itself when there is just one
    // button or one with RejectRole. A box that must not be dismissed therefore has to offer
    // neither.
    if (escape >= 0)
        box.setEscapeButton(buttons.at(escape));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // Esc, where an escape button exists, counts as a click on it, so its name comes back like any
    // other. The name is copied out before the box destroys its buttons.
    return clicked ? clicked->objectName() : QString();
}

bool clicked(const QString &button, const char *name)
{
    return button == QLatin1StringView(name);
}

QString where(const QString &folder)
{
    // On Windows E:/answers is shown as «E:\answers».
    return u"«"_s + QDir::toNativeSeparators(folder) + u"»"_s;
}

} // namespace

QString SaveDialogs::because(const ResultsError &error)
{
    using Kind = ResultsError::Kind;
    const auto plain = [](Kind kind) -> QString {
        switch (kind) {
        case Kind::DiskFull:
            return u"на диске нет места"_s;
        case Kind::WriteProtected:
            return u"диск защищен от записи"_s;
        case Kind::NoPermission:
            return u"нет прав на запись в эту папку"_s;
        case Kind::FolderMissing:
            return u"папки нет: флешка или сетевой диск, возможно, отключены"_s;
        case Kind::FileInTheWay:
            return u"на месте папки находится файл"_s;
        case Kind::DiskError:
            return u"ошибка записи: диск, возможно, отключен"_s;
        // Other kinds have no plain wording; the empty text makes the report line stand alone.
        default:
            break;
        }
        return {};
    };
    const QString reason = ErrorText::line(error);
    const QString text = plain(error.kind);
    // For a full disk this gives the plain phrase and a full stop, then the report line in
    // brackets on a line of its own.
    return text.isEmpty() ? reason : text + u".\n("_s + reason + u')';
}

SaveDialogs::SaveDialogs(QWidget *parent)
    : m_parent(parent)
{ }

QString SaveDialogs::startFailed(const QString &folder, const ResultsError &error)
{
    for (;;) {
        // Both values go into one arg() call, which replaces them in a single pass: a folder named
        // "%2" is shown as it is, not swapped for the reason.
        const QString answer
            = ask(m_parent, u"StartRefused"_s, QMessageBox::Warning, u"Ответы некуда сохранить"_s,
                u"Тест не начат: ответы нельзя сохранить в папку\n%1.\n\nПричина: %2\n\n"
                u"Выберите другую папку, например на флешке или на другом диске, "
                u"или отмените начало теста."_s.arg(where(folder), because(error)),
                { { "chooseFolder", u"Выбрать другую папку…"_s, QMessageBox::AcceptRole },
                    { "cancel", u"Отмена"_s, QMessageBox::RejectRole } },
                1);
        if (!clicked(answer, "chooseFolder"))
            return {};
        const QString chosen = chooseFolder(folder);
        if (!chosen.isEmpty())
            return chosen;
    }
}

// The box has no escape index and no RejectRole button, so Esc cannot stand for a decision to lose
// the answers. The loop ends with a chosen folder or a confirmed discard.
QString SaveDialogs::finishFailed(const QString &folder, const ResultsError &error)
{
    for (;;) {
        const QString answer
            = ask(m_parent, u"FinishNotSaved"_s, QMessageBox::Warning, u"Ответы не сохранены"_s,
                u"Тест закончен, но ответы не удалось сохранить в папку\n%1.\n\nПричина: %2\n\n"
                u"Ответы пока хранятся в программе. Выберите другую папку, например на "
                u"флешке или на другом диске, и они будут сохранены там."_s.arg(
                    where(folder), because(error)),
                { { "chooseFolder", u"Выбрать другую папку…"_s, QMessageBox::AcceptRole },
                    { "discard", u"Не сохранять…"_s, QMessageBox::DestructiveRole } });
        if (clicked(answer, "chooseFolder")) {
            const QString chosen = chooseFolder(folder);
            if (!chosen.isEmpty())
                return chosen;
        } else if (clicked(answer, "discard") && confirmDiscard()) {
            // Reached after two clicks, here and in confirmDiscard(); going back from the
            // confirmation repeats the first question.
            return {};
        }
    }
}

SaveDialogs::CloseChoice SaveDialogs::askBeforeClosing(
    const QString &folder, const ResultsError &error)
{
    const QString answer
        = ask(m_parent, u"UnsavedOnClose"_s, QMessageBox::Warning, u"Ответы не сохранены"_s,
            u"Ответы не сохранены: их не удалось записать в папку\n%1.\n\nПричина: %2\n\n"
            u"Если закрыть программу сейчас, ответы будут потеряны."_s.arg(
                where(folder), because(error)),
            { { "saveElsewhere", u"Сохранить в другую папку…"_s, QMessageBox::AcceptRole },
                { "closeWithoutSaving", u"Закрыть без сохранения"_s, QMessageBox::DestructiveRole },
                { "keepOpen", u"Не закрывать"_s, QMessageBox::RejectRole } },
            2);
    if (clicked(answer, "saveElsewhere"))
        return CloseChoice::SaveElsewhere;
    if (clicked(answer, "closeWithoutSaving"))
        return CloseChoice::CloseWithoutSaving;
    // Esc and the close box end here too, as does a box closed with no button, so closing the
    // program takes an explicit click.
    return CloseChoice::KeepOpen;
}

// Going back is both the default button and the escape choice, so a hasty Enter or Esc keeps the
// answers.
bool SaveDialogs::confirmDiscard()
{
    const QString answer
        = ask(m_parent, u"ConfirmDiscard"_s, QMessageBox::Question, u"Не сохранять ответы?"_s,
            u"Ответы этого теста будут потеряны, и вернуть их будет нельзя.\n\n"
            u"Точно не сохранять ответы?"_s,
            { { "keepAnswers", u"Вернуться"_s, QMessageBox::RejectRole },
                { "confirmDiscard", u"Не сохранять"_s, QMessageBox::DestructiveRole } },
            0);
    return clicked(answer, "confirmDiscard");
}

QString SaveDialogs::chooseFolder(const QString &near)
{
    QString start = near;
    // Climbs to the nearest folder that exists: for E:/a/b with only E:/ present, it starts at
    // E:/. At a root path() returns the same path, which ends the loop when the drive itself is
    // gone.
    while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    // An empty `near` or a missing drive falls back to the home folder.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    QFileDialog dialog(m_parent, u"Папка для ответов"_s, start);
    dialog.setObjectName(u"ResultsFolderDialog"_s);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The same dialog on every platform, which tests can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, u"Выбрать"_s);
    dialog.setLabelText(QFileDialog::Reject, u"Отмена"_s);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, which callers treat as a cancelled dialog.
    return dialog.selectedFiles().value(0);
}
