// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/StatisticsTable.h"

#include "reports/ReportText.h"

using namespace Qt::Literals::StringLiterals;

namespace StatisticsTable {

// AllForms equals GroupCount, one past the last real group, so it has to be caught before
// groupTitle() is asked for a group's name.
QString groupingTitle(int grouping)
{
    if (grouping == ScaleStatistics::AllForms)
        return u"Все формы"_s;
    return ReportText::groupTitle(grouping);
}

// table() walks this list, so a grouping missing from it gets no rows in the export, even though
// its figures are in the overview.
QList<int> groupingOrder()
{
    return { ScaleStatistics::AllForms, Comparison::Self, Comparison::Subordinates,
        Comparison::Boss, Comparison::Colleagues };
}

// `smallest` and `brief` matter only for TooFew. With 12 records behind the weakest pair and 30
// needed, the brief text names just the 12, the full one both numbers.
QString statusText(const ScaleStatistics::Reliability &reliability, int smallest, bool brief)
{
    using ScaleStatistics::Status;
    switch (reliability.status) {
    case Status::Computed:
        return {};
    case Status::TooFew:
        if (brief)
            return u"мало записей: %1 на пару пунктов"_s.arg(reliability.fewestPaired);
        return u"мало записей: %1 (нужно не меньше\u00A0%2 на каждую пару пунктов)"_s
            .arg(reliability.fewestPaired)
            .arg(smallest);
    case Status::TooFewItems:
        return u"меньше двух пунктов с разбросом ответов"_s;
    case Status::NoVariance:
        return u"ответы не связаны: α не определена"_s;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new status is not handled.
    return {};
}

// The pointer leads into `reliability.items`: it holds only as long as that object lives and its
// list is not changed, so don't pass a temporary and keep the result.
const ScaleStatistics::ItemStatistics *weakestItem(const ScaleStatistics::Reliability &reliability)
{
    if (!reliability.alpha)
        return nullptr;
    const ScaleStatistics::ItemStatistics *weakest = nullptr;
    for (const ScaleStatistics::ItemStatistics &item : reliability.items) {
        // Items without a correlation are passed over. The comparison is strict, so the first of
        // equals stays: of 0,41, 0,18 and 0,18 the second item is returned. A negative correlation
        // counts as lower than any positive one.
        if (item.itemRest && (!weakest || *item.itemRest < *weakest->itemRest))
            weakest = &item;
    }
    return weakest;
}

namespace {

    // A missing figure becomes an empty text cell, never a 0 that a spreadsheet would average in.
    ExportTable::Cell number(const std::optional<double> &value)
    {
        if (value)
            return *value;
        return QString();
    }

} // namespace

// Both kinds of row below fill the same fifteen columns by position, with empty strings where a
// column does not apply, so a new column has to be added in three places.
ExportTable table(const ScaleStatistics::Overview &overview, int smallest)
{
    ExportTable result({ u"Оценщики"_s, u"Шкала"_s, u"Название шкалы"_s, u"Пункт"_s, u"Записей"_s,
        u"Среднее"_s, u"SD"_s, u"α"_s, u"α, 95\u00A0% от"_s, u"α, 95\u00A0% до"_s, u"Пунктов в α"_s,
        u"α без пункта"_s, u"Корреляция пункта с остальными"_s, u"Без разброса"_s,
        u"Примечание"_s });
    for (int grouping : groupingOrder()) {
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const ScaleStatistics::Reliability &figures
                = overview.scales[std::size_t(grouping)][std::size_t(scale)];
            const QString title = groupingTitle(grouping);
            const QString letter(Scoring::scaleLetter(scale));
            const QString name = ReportText::scaleName(scale);
            // The empty item number tells a scale's row from its items' rows. The status text is
            // the full one, as a table has no notes to give the needed number of records.
            result.addRow({ title, letter, name, QString(), double(figures.records),
                number(figures.mean), number(figures.sd), number(figures.alpha),
                number(figures.lower), number(figures.upper), double(figures.itemsUsed), QString(),
                QString(), QString(), statusText(figures, smallest) });
            // These rows are written even when the scale has no α: an item's own mean and SD can
            // still be there.
            for (const ScaleStatistics::ItemStatistics &item : figures.items) {
                result.addRow({ title, letter, name, double(item.item), double(item.records),
                    number(item.mean), number(item.sd), QString(), QString(), QString(), QString(),
                    number(item.alphaIfLeftOut), number(item.itemRest),
                    item.constant ? u"да"_s : QString(), QString() });
            }
        }
    }
    return result;
}

} // namespace StatisticsTable
