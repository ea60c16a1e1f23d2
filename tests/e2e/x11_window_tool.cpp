// A small X11 tool for the window test, doing what a window manager would:
//   x11_window_tool list        mapped top-level windows: "id width height title"
//   x11_window_tool close ID    ask window ID to close (WM_DELETE_WINDOW), as
//                               the title-bar button or Alt+F4 does
// Xvfb runs without a window manager, and destroying the window instead
// (xdotool windowclose) would skip the program's close handler.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string title_of(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

int list(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 1;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (a.width <= 1 || a.height <= 1) continue;
    std::printf("0x%lx %d %d %s\n", children[i], a.width, a.height, title_of(d, children[i]).c_str());
  }
  if (children) XFree(children);
  return 0;
}

int close_request(Display* d, Window w) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d, w, False, NoEventMask, &e)) return 1;
  XFlush(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_window_tool: cannot open display\n");
    return 2;
  }
  int status = 2;
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
    status = list(d);
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    status = close_request(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else {
    std::fprintf(stderr, "usage: x11_window_tool list | close WINDOW-ID\n");
  }
  XCloseDisplay(d);
  return status;
}
