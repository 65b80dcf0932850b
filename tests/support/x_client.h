// A second client of the tests' X server, to look at the engine's windows and the screen from
// outside and to type and click with XTest. It keeps Xlib's names out of the tests, which clash
// with the engine's own (KeyPress, Status).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // Waits until the server has done everything asked so far.
    void Sync();

    bool IsShown(uint32_t window);
    // The window's content on the root and its size; false when there is no such window.
    bool GetGeometry(uint32_t window, int* x, int* y, int* width, int* height);
    // A UTF8_STRING property, and the name of the first atom of an ATOM property.
    std::string TextProperty(uint32_t window, const char* name);
    std::string AtomProperty(uint32_t window, const char* name);
    // The names of every atom of an ATOM property, and the items of a 32-bit property of any type.
    std::vector<std::string> AtomsProperty(uint32_t window, const char* name);
    std::vector<long> NumbersProperty(uint32_t window, const char* name);
    void SetAtomsProperty(uint32_t window, const char* name, const std::vector<std::string>& atoms);
    // The root's children that are shown, top first.
    std::vector<uint32_t> ShownWindowsTopFirst();
    // The minimum and maximum sizes of the window's WM_NORMAL_HINTS; false when it gives none.
    bool SizeLimits(uint32_t window, int* minWidth, int* minHeight, int* maxWidth, int* maxHeight);
    // Whether the window's WM_HINTS ask a window manager to show it as an icon.
    bool AsksForIcon(uint32_t window);
    // A root pixel as 0xRRGGBB.
    uint32_t RootPixel(int x, int y);
    // The window's shape (its outline, or where it takes the pointer) as rectangles x, y, width,
    // height in the window, and the depth of its pixels; 0 depth for no such window.
    struct Rect {
        int x, y, width, height;
    };
    std::vector<Rect> ShapeRectangles(uint32_t window, bool input);
    int Depth(uint32_t window);
    // Whether the server offers a true-colour visual of that depth.
    bool HasTrueColorDepth(int depth);
    // The cursor the server shows now: its size, hot spot and premultiplied 0xAARRGGBB pixels,
    // rows of the width. False when the server cannot say.
    struct Cursor {
        int width, height, xHot, yHot;
        std::vector<uint32_t> pixels;
    };
    bool ShownCursor(Cursor* cursor);
    // Whether another client holds the pointer grabbed now.
    bool PointerGrabbed();
    // Holds the pointer grabbed on the root as another program would, or lets it go; the same for
    // the keyboard.
    void HoldPointer(bool held);
    void HoldKeyboard(bool held);

    // Paints the window in one colour, and has the server expose part of it.
    void FillWindow(uint32_t window, uint32_t rgb);
    // A window of this client's own, mapped, and the keyboard focus given to a window (0: to the
    // window under the pointer, as the server starts).
    uint32_t MakeWindow(int x, int y, int width, int height);
    void Focus(uint32_t window);
    void ExposeArea(uint32_t window, int x, int y, int width, int height);
    // Moves and sizes the window as a window manager or the user would, and asks it to close.
    void MoveResize(uint32_t window, int x, int y, int width, int height);
    void Move(uint32_t window, int x, int y);
    void RequestClose(uint32_t window);
    // Raises a window above its siblings, and takes one off the screen, as another program may.
    void Raise(uint32_t window);
    void Unmap(uint32_t window);

    // Input through XTest: the pointer, buttons (4 to 7 the wheels) and keys by keysym name.
    void MovePointer(int x, int y);
    void Click(int x, int y, unsigned button);
    // Presses or releases a button where the pointer is.
    void Button(unsigned button, bool down);
    // A keysym the keyboard lacks is first put on a free keycode.
    void Key(const char* keysym, bool down);
    // Presses and releases a key, with shift held around it when asked.
    void Type(const char* keysym, bool shift = false);
    // A key press and release of that keycode sent to the window as another program may send
    // them (XSendEvent), not typed.
    void SendKey(uint32_t window, unsigned keycode);

    // The keyboard bell: the server's pitch and duration as set now, and the bells rung since
    // WatchBells, each as the pitch, duration and loudness it rang with.
    struct Bell {
        int pitch, duration, percent;
    };
    void GetBellSettings(int* pitch, int* duration);
    void WatchBells();
    // The bells rung since the last call, waiting up to two seconds for at least `wanted`: the
    // ringing program's request reaches the server on a connection of its own.
    std::vector<Bell> TakeBells(size_t wanted = 0);

    // Root properties a desktop session sets: the working area and the resource database.
    void SetWorkArea(long x, long y, long width, long height);
    void SetResources(const char* text);
    void ClearDesktopProperties();

private:
    _XDisplay* m_display = nullptr;
    int m_xkbEvent = -1;
};
