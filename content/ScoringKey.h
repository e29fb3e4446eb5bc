// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QtGlobal>

#include <array>

// The scoring key: which of the 23 scales (A to W, index 0 to 22) each item
// belongs to, and the sums that the finish of an assessment computes.
namespace Scoring {

inline constexpr int ScaleCount = 23;
inline constexpr int ItemCount = 145;
inline constexpr int LargestScale = 8;

using Answers = std::array<qint32, ItemCount>;
using ScaleTotals = std::array<double, ScaleCount>;

// The items of each scale, as the key is published: a list per scale, padded
// with zeros. Kept in that shape so that it can be read against the printed key.
inline constexpr std::array<std::array<int, LargestScale>, ScaleCount> ScaleItems = { {
    { 23, 35, 43, 60, 69, 75, 82 },          // А Разъяснение целей и задач
    { 1, 11, 20, 27, 42, 52, 66, 84 },       // В Взаимоотношения с подчиненными
    { 2, 15, 24, 41, 49, 83, 92 },           // С Тщательное планирование
    { 18, 33, 46, 68, 78, 85, 99 },          // D Компетенция менеджера
    { 3, 29, 48, 63, 86, 98 },               // E Обеспечение условиями работы
    { 4, 21, 28, 50, 65, 81, 91, 100 },      // F Обратная связь
    { 7, 22, 34, 56, 76, 89 },               // G Контроль времени
    { 12, 54, 67, 74, 93 },                  // H Контроль деталей
    { 6, 26, 40, 51, 77, 94 },               // I Мотивация подчиненных
    { 9, 25, 44, 55, 71, 95 },               // J Делегирование полномочий
    { 16, 32, 45, 70, 80, 87, 97 },          // K Поощрение
    { 17, 37, 59, 88, 96 },                  // L Ориентация на людей
    { 13, 30, 36, 39, 62, 72 },              // M Создание команды
    { 8, 14, 38, 53, 58, 61, 73, 90 },       // N Профессиональный рост подчиненных
    { 5, 10, 19, 31, 47, 57, 64, 79 },       // O Доверие подчиненных
    { 105, 114, 122, 131, 139 },             // P Включенность в работу
    { 103, 111, 120, 128, 137, 144 },        // Q Компетентность подчиненных
    { 101, 109, 117, 126, 134, 142 },        // R Сплоченность группы
    { 102, 110, 119, 127, 135, 143 },        // S Условия для должностного роста
    { 106, 112, 118, 124, 130, 136 },        // T Уровень напряженности
    { 104, 113, 121, 129, 138 },             // U Отношение к людям
    { 108, 116, 125, 133, 141 },             // V Духовный настрой группы
    { 107, 115, 123, 132, 140, 145 },        // W Качество работы
} };

// The same key turned around: the scale of item n at index n - 1.
inline constexpr std::array<int, ItemCount> ScaleOfItem = [] {
    std::array<int, ItemCount> key {};
    key.fill(-1);
    for (int scale = 0; scale < ScaleCount; ++scale) {
        for (int item : ScaleItems[std::size_t(scale)]) {
            if (item != 0)
                key[std::size_t(item - 1)] = scale;
        }
    }
    return key;
}();

static_assert(
    [] {
        std::array<int, ItemCount> claims {};
        for (const auto &items : ScaleItems) {
            for (int item : items) {
                if (item < 0 || item > ItemCount)
                    return false;
                if (item != 0)
                    ++claims[std::size_t(item - 1)];
            }
        }
        for (int count : claims) {
            if (count != 1)
                return false;
        }
        return true;
    }(),
    "every item must belong to exactly one scale");

int scaleItemCount(int scale);

// The scale's letter as it opens its name: Cyrillic А, В, С for the first three
// scales, Latin D to W after them.
QChar scaleLetter(int scale);

void ComputeScaleTotals(const Answers &answers, ScaleTotals &totals);

} // namespace Scoring
