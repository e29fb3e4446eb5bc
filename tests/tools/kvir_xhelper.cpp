// SPDX-License-Identifier: GPL-3.0-or-later
// A test tool for the X server named by DISPLAY: reads or locks the active
// keyboard group, the way a person sees it on the keyboard indicator, and
// asks a window to close, the way a window manager's close box does.
//
//   kvir_xhelper group          prints the active group's index (0-based)
//   kvir_xhelper lock N         makes group N active
//   kvir_xhelper names          prints the group names, one a line
//   kvir_xhelper close WINDOW   sends WM_DELETE_WINDOW to the window

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int printGroup(Display *display)
{
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 1;
    std::printf("%d\n", int(state.locked_group));
    return 0;
}

int printGroupNames(Display *display)
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return 1;
    keyboard->device_spec = XkbUseCoreKbd;
    const bool ok = XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names;
    for (int i = 0; ok && i < XkbNumKbdGroups; ++i) {
        if (keyboard->names->groups[i] == 0)
            continue;
        char *name = XGetAtomName(display, keyboard->names->groups[i]);
        std::printf("%s\n", name ? name : "");
        XFree(name);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return ok ? 0 : 1;
}

int closeWindow(Display *display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("kvir_xhelper: cannot open the display\n", stderr);
        return 2;
    }
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "group") == 0) {
        status = printGroup(display);
    } else if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(std::atoi(argv[2])));
        XSync(display, False);
        status = 0;
    } else if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        status = printGroupNames(display);
    } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        status = closeWindow(display, Window(std::strtoul(argv[2], nullptr, 0)));
    } else {
        std::fputs("usage: kvir_xhelper group | lock N | names | close WINDOW\n", stderr);
    }
    XCloseDisplay(display);
    return status;
}
