// SPDX-License-Identifier: GPL-3.0-or-later
// The .xlsx export of a build made without libxlsxwriter (-DKVIR_XLSX=OFF, or
// where the library is not found): it says so instead of writing a file.
#include "reports/XlsxExport.h"

#include "reports/ExportTable.h"

using namespace Qt::Literals::StringLiterals;

namespace XlsxExport {

bool available()
{
    return false;
}

QByteArray workbook(const ExportTable &, const QString &, QString &error)
{
    error = u"экспорт в .xlsx недоступен в этой сборке (она сделана без "_s
            u"libxlsxwriter); используйте --csv"_s;
    return {};
}

bool writeWorkbook(const QStringList &, const std::function<bool(QByteArray &)> &, const QString &,
    const std::function<bool(const QByteArray &)> &, QString &error)
{
    workbook(ExportTable({}), QString(), error);
    return false;
}

} // namespace XlsxExport
