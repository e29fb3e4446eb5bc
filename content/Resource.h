// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The questionnaire's fixed texts. Every table is UTF-8 source text that stays
// within code page 1251, and is shown exactly as stored: no trimming, no
// re-wrapping. An empty line and a line of one space are different entries.
namespace Resource {

inline constexpr int ItemCount = 145;
inline constexpr int PartOneItemCount = 100;
inline constexpr int PartTwoFirstItem = PartOneItemCount + 1;

extern const std::array<const char *, 14> PartTwoIntroOther;
extern const std::array<const char *, 14> PartTwoIntroSelf;
extern const std::array<const char *, 25> SelfInstruction;
extern const std::array<const char *, PartOneItemCount> ItemsPartOne;
extern const std::array<const char *, ItemCount - PartOneItemCount> ItemsPartTwo;
extern const std::array<const char *, 23> ScaleNames;
extern const std::array<const char *, 8> ScaleGroupNames;

// The instruction that the main window's memo holds from its creation; it is the
// one shown whenever someone other than the participant is assessed.
extern const std::array<const char *, 26> OtherInstruction;

QString itemText(int item);
QStringList mainInstruction(int form);
QStringList partTwoIntroduction(int form);

} // namespace Resource
