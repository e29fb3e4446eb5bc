// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/PagePrinter.h"

using namespace Qt::Literals::StringLiterals;

// This Qt was built without printing: the window hides its Print action.
namespace PagePrinter {

bool available()
{
    return false;
}

bool print(QWidget *, const PageView::Page &, QString &error)
{
    error = u"печать в этой сборке программы недоступна"_s;
    return false;
}

} // namespace PagePrinter
