#include "ResultsCli.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window program's name, so that both find the same results folder.
    QCoreApplication::setApplicationName(u"kvirqel"_s);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runResultsCli(arguments, out, err);
}
