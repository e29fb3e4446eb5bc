// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

// What a screen reader says of the program's controls. The visible texts
// alone do not do: two groups hold edits labelled alike, buttons carry their
// keys in their captions, and a group's caption is all that its edits would
// otherwise be announced by.
namespace AccessibleNames {

// Names and describes every control of `window` that has a name of its own in
// the table, found by object name, and ties each edit to its label.
void describe(QWidget *window);

// The form combo tells who rates whom: in the form chosen (0 to 3), or in
// each of the four while none is (-1).
void describeFormChoice(QWidget *window, int form);

// The subject's edits hold the participant's own details in a
// self-assessment and the assessed manager's otherwise.
void nameSubjectDetails(QWidget *window, bool participantsOwn);

// Tells assistive technology that item `item` of `count`, `text`, is now on
// screen in `memo`, while the keyboard focus stays with `scale`. Given the
// two widgets themselves: it is said at every step.
void announceItem(QWidget *memo, QWidget *scale, int item, int count, const QString &text);

} // namespace AccessibleNames
