#pragma once
// The program's window as X sees it, for the window tests and the window benchmark (header only:
// only programs built with Xlib include it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace quorvane::testing {

// The window's title as the toolkit sets it for window managers (UTF-8, _NET_WM_NAME).
inline std::string window_title(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data) XFree(data);
  return title;
}

// The program's main window once it is mapped: titled "Quorvane", or "Quorvane — {n} players" once
// a read is shown; 0 before.
inline Window quorvane_main_window(Display* display) {
  Window root_return = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    const std::string title = window_title(display, children[i]);
    XWindowAttributes attributes;
    if ((title == "Quorvane" || title.rfind("Quorvane \u2014 ", 0) == 0) &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace quorvane::testing
