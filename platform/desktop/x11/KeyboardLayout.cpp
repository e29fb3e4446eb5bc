// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/KeyboardLayout.h"

#include <QByteArray>
#include <QGuiApplication>

#include <optional>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names, so its headers
// come last and stay in this file.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace KeyboardLayout {

namespace {

    Display *x11Display()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        // Offscreen can hand out the X11 interface with no display behind it.
        const auto *x11
            = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->display() : nullptr;
    }

    QByteArray atomName(Display *display, Atom atom)
    {
        if (atom == 0)
            return {};
        char *name = XGetAtomName(display, atom);
        if (!name)
            return {};
        QByteArray copy(name);
        XFree(name);
        return copy;
    }

    // The group whose layout is Russian, by the symbols the map was built from:
    // "pc+us+ru:2+inet(evdev)" puts "ru" in group 2 (index 1); a layout without a
    // ":n" suffix is the first group.
    std::optional<int> russianGroupFromSymbols(const QByteArray &symbols)
    {
        for (const QByteArray &part : symbols.split('+')) {
            const qsizetype colon = part.indexOf(':');
            QByteArray layout = colon < 0 ? part : part.left(colon);
            const qsizetype variant = layout.indexOf('(');
            if (variant >= 0)
                layout.truncate(variant);
            if (layout != "ru")
                continue;
            bool ok = true;
            const int group = colon < 0 ? 1 : part.mid(colon + 1).toInt(&ok);
            if (ok && group >= 1 && group <= XkbNumKbdGroups)
                return group - 1;
        }
        return std::nullopt;
    }

    std::optional<int> findRussianGroup(Display *display)
    {
        XkbDescPtr keyboard = XkbAllocKeyboard();
        if (!keyboard)
            return std::nullopt;
        keyboard->device_spec = XkbUseCoreKbd;
        std::optional<int> group;
        if (XkbGetNames(display, XkbSymbolsNameMask | XkbGroupNamesMask, keyboard) == Success
            && keyboard->names) {
            group = russianGroupFromSymbols(atomName(display, keyboard->names->symbols));
            // Maps not built from layout codes still name their groups.
            for (int i = 0; !group && i < XkbNumKbdGroups; ++i) {
                if (atomName(display, keyboard->names->groups[i]).startsWith("Russian"))
                    group = i;
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
        return group;
    }

} // namespace

bool activateRussian()
{
    Display *display = x11Display();
    if (!display)
        return false;
    const std::optional<int> group = findRussianGroup(display);
    if (!group)
        return false;
    XkbLockGroup(display, XkbUseCoreKbd, unsigned(*group));
    XSync(display, False);
    return true;
}

} // namespace KeyboardLayout
