// Xlib is kept to this file: its macros (None, Status, Bool) clash with the tests' own names.

#include "PrivateXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ZelvTest {

std::vector<PrivateXServer::Box> PrivateXServer::Dialogs() const {
    std::vector<Box> out;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return out;
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* value = nullptr;
            XWindowAttributes a;
            if (XGetWindowProperty(d, children[i], type, 0, 1, False, XA_ATOM, &actual, &format, &items,
                                   &left, &value) == Success &&
                value && items == 1 && *reinterpret_cast<Atom*>(value) == dialog &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                out.push_back({a.x, a.y, a.width, a.height});
            if (value) XFree(value);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return out;
}

bool PrivateXServer::Reachable() const {
    Display* d = XOpenDisplay(display.c_str());
    if (d) XCloseDisplay(d);
    return d != nullptr;
}

}  // namespace ZelvTest
