// A drag source that speaks XDND itself, with no toolkit: it offers one text/uri-list to a
// window, proposing an action (copy, move or link), drops it there, and prints what the window
// answered, so that a test reads the replies a file manager would act on:
//
//   vorel-xdnd-sender WINDOW ACTION URI [--offering-all]
//
// With --offering-all the source also lists copy, move and link as the actions it can do
// (XdndActionList), as file managers do; without it, the proposed action is all it offers.
// prints "status accept=0|1 action=ATOM" for the first XdndStatus and, when the drop was
// accepted, "finished accept=0|1 action=ATOM" for the XdndFinished (ATOM: the action's name, or
// None). Exit status 0 once the window has answered, 1 when it did not within ten seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Display* display = nullptr;
Window source = 0;

Atom Intern(const char* name) { return XInternAtom(display, name, False); }

std::string NameOf(Atom atom) {
    if (atom == None) return "None";
    char* name = XGetAtomName(display, atom);
    std::string text = name != nullptr ? name : "?";
    if (name != nullptr) XFree(name);
    return text;
}

void Send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Answers a request for the drag's data with uri (as text/uri-list), refusing any other type.
void Answer(const XSelectionRequestEvent& request, const std::string& uri) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == Intern("text/uri-list")) {
        const std::string data = uri + "\r\n";
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Waits for a client message of type, answering requests for the data meanwhile; false after
// ten seconds.
bool WaitFor(const char* type, const std::string& uri, XClientMessageEvent& message) {
    const Atom wanted = Intern(type);
    const std::time_t end = std::time(nullptr) + 10;
    while (std::time(nullptr) < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) Answer(event.xselectionrequest, uri);
            if (event.type == ClientMessage && event.xclient.message_type == wanted) {
                message = event.xclient;
                return true;
            }
        }
        struct timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "--offering-all") == 0)) {
        std::fprintf(stderr, "usage: vorel-xdnd-sender WINDOW copy|move|link URI [--offering-all]\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vorel-xdnd-sender: no display\n");
        return 2;
    }
    const Window target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const std::string action = argv[2];
    const std::string uri = argv[3];
    const Atom proposed = Intern(action == "move" ? "XdndActionMove" : action == "link" ? "XdndActionLink" : "XdndActionCopy");

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, Intern("XdndSelection"), source, CurrentTime);
    if (argc == 5) {
        const Atom all[3] = {Intern("XdndActionCopy"), Intern("XdndActionMove"), Intern("XdndActionLink")};
        XChangeProperty(display, source, Intern("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(all), 3);
    }

    // The middle of the target window, on the screen.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, target, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                          &y, &child);

    // Version 5, three types at most (no XdndTypeList), the one offered first.
    Send(target, "XdndEnter", 5L << 24, static_cast<long>(Intern("text/uri-list")), 0, 0);
    Send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(proposed));
    XClientMessageEvent status;
    if (!WaitFor("XdndStatus", uri, status)) {
        std::printf("no XdndStatus\n");
        return 1;
    }
    const bool accepted = (status.data.l[1] & 1) != 0;
    std::printf("status accept=%d action=%s\n", accepted ? 1 : 0,
                NameOf(static_cast<Atom>(status.data.l[4])).c_str());
    std::fflush(stdout);
    if (!accepted) {
        Send(target, "XdndLeave", 0, 0, 0, 0);
        return 0;
    }
    Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished;
    if (!WaitFor("XdndFinished", uri, finished)) {
        std::printf("no XdndFinished\n");
        return 1;
    }
    std::printf("finished accept=%d action=%s\n", (finished.data.l[1] & 1) != 0 ? 1 : 0,
                NameOf(static_cast<Atom>(finished.data.l[2])).c_str());
    XCloseDisplay(display);
    return 0;
}
