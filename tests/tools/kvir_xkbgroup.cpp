// A test tool: reads or locks the active keyboard group of the X server named
// by DISPLAY, the way a person would see it on the keyboard indicator.
//
//   kvir_xkbgroup          prints the active group's index (0-based)
//   kvir_xkbgroup lock N   makes group N active
//   kvir_xkbgroup names    prints the group names, one a line

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("kvir_xkbgroup: cannot open the display\n", stderr);
        return 2;
    }
    int status = 0;
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(std::atoi(argv[2])));
        XSync(display, False);
    } else if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        XkbDescPtr keyboard = XkbAllocKeyboard();
        keyboard->device_spec = XkbUseCoreKbd;
        XkbGetNames(display, XkbGroupNamesMask, keyboard);
        for (int i = 0; i < XkbNumKbdGroups && keyboard->names; ++i) {
            if (keyboard->names->groups[i] == 0)
                continue;
            char *name = XGetAtomName(display, keyboard->names->groups[i]);
            std::printf("%s\n", name);
            XFree(name);
        }
        XkbFreeKeyboard(keyboard, 0, True);
    } else if (argc == 1) {
        XkbStateRec state;
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
            std::printf("%d\n", int(state.locked_group));
        else
            status = 1;
    } else {
        std::fputs("usage: kvir_xkbgroup [lock N | names]\n", stderr);
        status = 2;
    }
    XCloseDisplay(display);
    return status;
}
