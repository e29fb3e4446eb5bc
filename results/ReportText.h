#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How numbers, dates and names appear on the report pages and in the text
// table: Russian conventions throughout (decimal comma, day first).
namespace ReportText {

QString decimal(double value); // "4,25"
QString signedDecimal(double value); // "+1,25", "-0,50", "0,00"
QString total(double value); // "37", or "36,50" should a total not be whole
QString dateTime(const QDateTime &when); // "22.12.2026 10:20"
QString date(const QDateTime &when); // "22.12.2026"
QString groupTitle(int group); // "Самооценка", "Подчиненные", ...
QString scaleName(int scale); // as the questionnaire stores it, letter first
QString scaleRange(int firstScale, int lastScale); // "А–O"
QString nameAndJob(const QString &name, const QString &job);

} // namespace ReportText
