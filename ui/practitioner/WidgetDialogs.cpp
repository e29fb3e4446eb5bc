// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/WidgetDialogs.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Puts the window's questions and messages to the user through Qt's modal dialogs, each call
// blocking until its dialog is closed. error() and information() differ only in the icon they give
// showMessage(), which adds its own button for a Russian caption. The methods that ask for a path,
// a line or a password answer a cancelled dialog with an empty value, while passphrase() reports
// it through its return value.
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.addButton(u"Закрыть"_s, QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

QString WidgetDialogs::saveFileName(
    QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString WidgetDialogs::existingFolder(QWidget *parent, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString WidgetDialogs::openFileName(
    QWidget *parent, const QString &title, const QString &start, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString WidgetDialogs::line(
    QWidget *parent, const QString &title, const QString &label, const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setOkButtonText(u"ОК"_s);
    dialog.setCancelButtonText(u"Отмена"_s);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Whitespace at the ends is dropped and runs inside become one space, so "  a   b " comes back
    // as "a b". A line of spaces alone comes back empty, which isEmpty() does not tell from
    // cancelling.
    return dialog.textValue().simplified();
}

// The platforms' folder dialogs pick one folder; Qt's own lets its views take
// several, which is what an import of many PCs' folders wants.
QStringList WidgetDialogs::existingFolders(
    QWidget *parent, const QString &title, const QString &start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Set before the search below, because the views looked for there belong to Qt's own dialog
    // and not to the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt's dialog has a list view and a detailed tree view, and both are changed so that several
    // folders can be picked in either. The casts give the braced list a single element type, and a
    // view that is not found is skipped.
    for (QAbstractItemView *view :
        { static_cast<QAbstractItemView *>(dialog.findChild<QListView *>(u"listView"_s)),
            static_cast<QAbstractItemView *>(dialog.findChild<QTreeView *>()) }) {
        if (view)
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void WidgetDialogs::error(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Warning, title, text);
}

void WidgetDialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Information, title, text);
}

// Qt's input dialog with its line edit in password mode: nothing of what is
// typed shows, and the input methods that would keep it are off.
bool WidgetDialogs::passphrase(
    QWidget *parent, const QString &title, const QString &text, QByteArray &typed)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(u"PassphraseDialog"_s);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(u"Открыть"_s);
    dialog.setCancelButtonText(u"Отмена"_s);
    // On cancelling, `typed` stays as the caller passed it; the false result is what sets this
    // apart from an empty passphrase that was confirmed.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Taken as typed, without the simplified() that line() applies, since spaces may belong to a
    // passphrase.
    typed = dialog.textValue().toUtf8();
    dialog.setTextValue(QString());
    return true;
}

// Cancelling and confirming an empty field both give an empty array, so unlike with passphrase()
// the caller cannot tell them apart.
QByteArray WidgetDialogs::password(QWidget *parent, const QString &title, const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(u"Войти"_s);
    dialog.setCancelButtonText(u"Отмена"_s);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString typed = dialog.textValue();
    // The bytes are converted into an array of their own before `typed` is overwritten; the other
    // way round the result would be nothing but zero characters.
    const QByteArray password = typed.toUtf8();
    typed.fill(QChar(u'\0'));
    dialog.setTextValue(QString());
    return password;
}
