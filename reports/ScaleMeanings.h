// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a high and a low mean on each scale tell, for the page that explains the
// scales to the person handed the report.
namespace ScaleMeanings {

// "Уровень напряженности": a high rating of its items means more tension.
inline constexpr int TensionScale = 19;

// One or two sentences of Russian, written to match the scale's items.
QString meaning(int scale);

// The one scale whose high end is the unfavourable one.
bool higherIsUnfavourable(int scale);

} // namespace ScaleMeanings
