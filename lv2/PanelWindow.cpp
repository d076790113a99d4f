/*
 * Opens its own X connection, so idle() can drain the event queue without taking events from the
 * host's. Events update the panel and two flags; drawing follows in idle(), at most once per call
 * however many events came. A frame goes from palette entries in indexed_ through colours_ into
 * the enlarged pixels_, which image_ wraps for Xlib. The display is closed last, after everything
 * made on it is released.
 */
#include "lv2/PanelWindow.h"

#include "gui/art/Artwork.h"

// After every header of the panel: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace lv2 {

std::unique_ptr<PanelWindow> PanelWindow::create(unsigned long parent, const char* bankDirectory,
                                                 PortPanel::Plugin plugin) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    // A window of 32-bit pixels is what the panel's colours are written as.
    if (DefaultDepth(display, screen) < 24) {
        XCloseDisplay(display);
        return nullptr;
    }
    const Window into = parent != 0 ? static_cast<Window>(parent) : RootWindow(display, screen);
    const int w = gui::art::kPanelWidth * kScale, h = gui::art::kPanelHeight * kScale;
    const Window window = XCreateSimpleWindow(display, into, 0, 0, static_cast<unsigned>(w),
                                              static_cast<unsigned>(h), 0, 0, 0);
    // Selected before mapping so the first Expose is not missed; StructureNotifyMask is what
    // delivers DestroyNotify.
    XSelectInput(display, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);
    return std::unique_ptr<PanelWindow>(new PanelWindow(display, window, bankDirectory, std::move(plugin)));
}

// Members are initialised in the header's order, so panel_ must stay declared before pixels_ and
// indexed_, whose sizes come from it.
PanelWindow::PanelWindow(Display* display, unsigned long window, const char* bankDirectory,
                         PortPanel::Plugin plugin)
    : display_(display),
      window_(window),
      panel_(bankDirectory, std::move(plugin)),
      gc_(XCreateGC(display, window, 0, nullptr)),
      pixels_(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height())),
      indexed_(static_cast<std::size_t>(panel_.width()) * static_cast<std::size_t>(panel_.height())) {
    gui::PaletteEntry entries[256] = {};
    panel_.fillPalette(entries);
    for (int i = 0; i < 256; ++i)
        colours_[i] = static_cast<std::uint32_t>(entries[i].r) << 16 | static_cast<std::uint32_t>(entries[i].g) << 8 |
                      entries[i].b;
    const int screen = DefaultScreen(display_);
    // The image keeps the address of the storage of pixels_, so that vector must not be
    // reallocated while image_ lives.
    image_ = XCreateImage(display_, DefaultVisual(display_, screen), static_cast<unsigned>(DefaultDepth(display_, screen)),
                          ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width()),
                          static_cast<unsigned>(height()), 32, 0);
}

PanelWindow::~PanelWindow() {
    if (image_ != nullptr) {
        image_->data = nullptr;  // the pixels are the vector's
        XDestroyImage(image_);
    }
    XFreeGC(display_, gc_);
    // A window already gone must not be destroyed again: Xlib's default handler for the BadWindow
    // error ends the process.
    if (!gone_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

int PanelWindow::idle() {
    // XNextEvent blocks on an empty queue, which would stall the host, so XPending is asked first.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
    if (gone_) return 1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    panel_.tick(static_cast<std::uint32_t>(ms.count()));
    // Drawing waits for the first Expose, since X discards output to a window that is not yet
    // visible.
    if (exposed_ && panel_.isDirty()) draw();
    XFlush(display_);
    return 0;
}

void PanelWindow::handle(const _XEvent& event) {
    switch (event.type) {
    case Expose:
        exposed_ = true;
        // The server may have lost the contents, so even an unchanged panel is repainted.
        panel_.markDirty();
        break;
    case DestroyNotify: gone_ = true; break;
    case MotionNotify: panel_.pointerMove(event.xmotion.x / kScale, event.xmotion.y / kScale); break;
    case ButtonPress:
        // The move comes first so that a press or wheel step acts at the event's own position;
        // buttons 4 and 5 are the wheel.
        panel_.pointerMove(event.xbutton.x / kScale, event.xbutton.y / kScale);
        if (event.xbutton.button == Button1) panel_.pointerDown();
        else if (event.xbutton.button == Button4) panel_.nudgeAtPointer(1);
        else if (event.xbutton.button == Button5) panel_.nudgeAtPointer(-1);
        break;
    case ButtonRelease:
        if (event.xbutton.button == Button1) {
            panel_.pointerMove(event.xbutton.x / kScale, event.xbutton.y / kScale);
            panel_.pointerUp();
        }
        break;
    default: break;
    }
}

void PanelWindow::draw() {
    panel_.draw(indexed_.data());
    const int w = panel_.width(), h = panel_.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With kScale 2, panel pixel (3, 1) fills columns 6 and 7 of window rows 2 and 3.
            const std::uint32_t c = colours_[indexed_[static_cast<std::size_t>(y * w + x)]];
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx)
                    pixels_[static_cast<std::size_t>((y * kScale + dy) * width() + x * kScale + dx)] = c;
        }
    }
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width()),
              static_cast<unsigned>(height()));
}

}  // namespace lv2
