// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Disclosure.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

// The search below looks at single raters and pairs.
static_assert(Disclosure::SmallestHiddenSet == 3);

namespace {

// A rational number kept in lowest terms with a positive denominator. The
// eliminations below start from sets (0 and 1) and stay small for any real
// page; a step whose numbers would not fit is reported, never wrapped.
struct Fraction
{
    // The defaults make a new fraction 0/1, so a freshly sized row is all zeros.
    qint64 num = 0;
    qint64 den = 1;

    bool isZero() const { return num == 0; }
    bool operator==(const Fraction &other) const = default;
};

// Exact fractions, because the search must tell a true zero from a rounding error. Overflow is
// remembered in a flag rather than returned, so a caller can run a series of steps and check once
// at the end.
class Arithmetic
{
public:
    // Once set it is never cleared, and every later result is 0/1. Results count only while it is
    // false.
    bool overflowed = false;

    Fraction sub(const Fraction &a, const Fraction &b)
    {
        return make(minus(times(a.num, b.den), times(b.num, a.den)), times(a.den, b.den));
    }
    Fraction mul(const Fraction &a, const Fraction &b)
    {
        return make(times(a.num, b.num), times(a.den, b.den));
    }
    // Dividing by zero gives a zero denominator, which make reports as an overflow.
    Fraction div(const Fraction &a, const Fraction &b)
    {
        return make(times(a.num, b.den), times(a.den, b.num));
    }

private:
    qint64 times(qint64 a, qint64 b)
    {
        // After an overflow the product is meaningless, but make sees the flag and discards it.
        qint64 product = 0;
        if (__builtin_mul_overflow(a, b, &product))
            overflowed = true;
        return product;
    }
    qint64 minus(qint64 a, qint64 b)
    {
        qint64 difference = 0;
        if (__builtin_sub_overflow(a, b, &difference))
            overflowed = true;
        return difference;
    }

    // Every result passes through here, which keeps the form unique: 2/-4 becomes -2/4 and then
    // -1/2. Both the field-by-field equality and keyOf depend on that.
    Fraction make(qint64 num, qint64 den)
    {
        // The smallest qint64 is refused because its negation does not fit, which would break both
        // the sign change and std::gcd.
        if (overflowed || den == 0 || num == std::numeric_limits<qint64>::min()
            || den == std::numeric_limits<qint64>::min()) {
            overflowed = true;
            return {};
        }
        if (den < 0) {
            num = -num;
            den = -den;
        }
        const qint64 divisor = std::gcd(num, den);
        return { num / divisor, den / divisor };
    }
};

using Vector = QList<Fraction>;

// Equal vectors give equal keys, since each fraction has only one form. For (1, -1/2) the key is
// "1/1 -1/2 ", and negated "-1/1 1/2 ".
QString keyOf(const Vector &vector, bool negated)
{
    QString key;
    for (const Fraction &value : vector)
        key += QString::number(negated ? -value.num : value.num) + u'/' + QString::number(value.den)
            + u' ';
    return key;
}

} // namespace

void Disclosure::release(const QStringList &raters)
{
    release(QList<QStringList> { raters });
}

// Records the sets without judging them; wouldReveal asks the question without recording.
void Disclosure::release(const QList<QStringList> &sets)
{
    const QList<QList<int>> numbered = indexed(sets, m_index, m_names);
    for (const QList<int> &set : numbered) {
        // The numbers are sorted and distinct, so the same raters in another order or with repeats
        // are recognised as a known set.
        if (!set.isEmpty() && !m_sets.contains(set))
            m_sets << set;
    }
}

// Names come back in the order in which raters were first numbered, not the order in which a set
// was passed in.
QList<QStringList> Disclosure::sets() const
{
    QList<QStringList> named;
    named.reserve(m_sets.size());
    for (const QList<int> &set : m_sets) {
        QStringList raters;
        raters.reserve(set.size());
        for (int rater : set)
            raters << m_names.at(rater);
        named << raters;
    }
    return named;
}

// A rater's number is their position in names, so index and names must grow together. They are
// parameters so that release can extend the members while wouldReveal works on copies. From an
// empty index, b, a, b becomes 0, 1.
QList<QList<int>> Disclosure::indexed(
    const QList<QStringList> &sets, QHash<QString, int> &index, QStringList &names) const
{
    QList<QList<int>> numbered;
    for (const QStringList &set : sets) {
        QList<int> numbers;
        for (const QString &rater : set) {
            auto found = index.constFind(rater);
            if (found == index.constEnd()) {
                found = index.insert(rater, int(names.size()));
                names << rater;
            }
            numbers << *found;
        }
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        numbered << numbers;
    }
    return numbered;
}

QList<QStringList> Disclosure::revealed() const
{
    return revealedBy(m_sets, m_names, false);
}

// Tests the recorded sets together with the new ones, so it also answers true when the recorded
// ones already reveal someone. One finding is enough, hence the early stop.
bool Disclosure::wouldReveal(const QList<QStringList> &more) const
{
    QHash<QString, int> index = m_index;
    QStringList names = m_names;
    QList<QList<int>> sets = m_sets;
    sets += indexed(more, index, names);
    return !revealedBy(sets, names, true).isEmpty();
}

// Gauss-Jordan elimination of the sets' indicator rows, then each rater's
// coordinates in the null space: rater i's value follows when they are all
// zero, the sum of raters i and j when i's are the negatives of j's.
QList<QStringList> Disclosure::revealedBy(
    const QList<QList<int>> &sets, const QStringList &names, bool firstOnly)
{
    const qsizetype columns = names.size();
    QList<Vector> rows;
    for (const QList<int> &set : sets) {
        if (set.isEmpty())
            continue;
        // Each set is one equation over the raters' values: raters 0 and 2 out of three give the
        // row 1 0 1.
        Vector row(columns);
        for (int rater : set)
            row[rater] = { 1, 1 };
        rows << row;
    }
    if (rows.isEmpty())
        return {};

    Arithmetic arithmetic;
    QList<qsizetype> pivotOfRow;
    // The value -1 marks a column without a pivot, a rater whose value the equations leave open.
    QList<qsizetype> rowOfColumn(columns, -1);
    qsizetype rank = 0;
    for (qsizetype column = 0; column < columns && rank < rows.size(); ++column) {
        qsizetype chosen = -1;
        for (qsizetype row = rank; row < rows.size(); ++row) {
            if (!rows[row][column].isZero()) {
                chosen = row;
                break;
            }
        }
        if (chosen < 0)
            continue;
        rows.swapItemsAt(rank, chosen);
        // Copied, not referenced: the loop overwrites this very element, and the rest of the row
        // must still be divided by the old value. The factor below is copied for the same reason.
        const Fraction pivot = rows[rank][column];
        for (Fraction &value : rows[rank])
            value = arithmetic.div(value, pivot);
        // Rows above the pivot are cleared too, so that the null space can later be read straight
        // from the rows.
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const Fraction factor = rows[row][column];
            if (row == rank || factor.isZero())
                continue;
            for (qsizetype at = 0; at < columns; ++at) {
                if (!rows[rank][at].isZero())
                    rows[row][at]
                        = arithmetic.sub(rows[row][at], arithmetic.mul(factor, rows[rank][at]));
            }
        }
        // The rows are unusable from here on, and the check after the loop discards them.
        if (arithmetic.overflowed)
            break;
        pivotOfRow << column;
        rowOfColumn[column] = rank;
        ++rank;
    }

    QList<QStringList> found;
    if (arithmetic.overflowed) {
        // Beyond what can be decided exactly: count it as given away.
        found << names;
        return found;
    }

    QList<qsizetype> free;
    for (qsizetype column = 0; column < columns; ++column) {
        if (rowOfColumn[column] < 0)
            free << column;
    }
    // One coordinate per free column. With the sets {a, b, c} and {a, b} only b is free, and a, b,
    // c get -1, 1, 0: c follows alone, and so does the sum of a and b.
    std::vector<Vector> nullCoordinates(std::size_t(columns), Vector(free.size()));
    for (qsizetype column = 0; column < columns; ++column) {
        Vector &coordinates = nullCoordinates[std::size_t(column)];
        const qsizetype row = rowOfColumn[column];
        for (qsizetype k = 0; k < free.size(); ++k) {
            // A free rater is 1 in their own coordinate and 0 in the others; a pivot rater takes
            // the negated entries of their reduced row.
            if (row < 0) {
                coordinates[k] = { free[k] == column ? 1 : 0, 1 };
            } else {
                const Fraction &value = rows[row][free[k]];
                coordinates[k] = { -value.num, value.den };
            }
        }
    }

    QSet<int> alone;
    for (qsizetype column = 0; column < columns; ++column) {
        const Vector &coordinates = nullCoordinates[std::size_t(column)];
        // With no free column the coordinates are empty and the test holds for everyone, which is
        // right: every value then follows.
        if (std::all_of(coordinates.begin(), coordinates.end(),
                [](const Fraction &value) { return value.isZero(); })) {
            found << QStringList { names[column] };
            alone.insert(int(column));
            if (firstOnly)
                return found;
        }
    }
    QHash<QString, QList<qsizetype>> byCoordinates;
    for (qsizetype column = 0; column < columns; ++column) {
        // Raters already found alone are skipped, as their zero vectors are each other's negatives
        // and would all be listed again as pairs.
        if (alone.contains(int(column)))
            continue;
        const Vector &coordinates = nullCoordinates[std::size_t(column)];
        // The lookup comes before this rater is added, so each pair is met once, at its later
        // member.
        const auto partners = byCoordinates.constFind(keyOf(coordinates, true));
        if (partners != byCoordinates.constEnd()) {
            for (qsizetype partner : *partners) {
                QStringList pair { names[partner], names[column] };
                // Sorted by name, so that a pair reads the same whichever rater was numbered
                // first.
                pair.sort();
                found << pair;
                if (firstOnly)
                    return found;
            }
        }
        byCoordinates[keyOf(coordinates, false)] << column;
    }
    return found;
}
