#pragma once

#include <string>
#include <windows.h>

// The program's top-level window: a DPI-scaled Win32 window whose messages go to a virtual
// handler, holding one content child window that fills its client area.
class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden at origin and size, given in logical units and scaled by the
    // DPI of the monitor nearest to the origin. Replaces an earlier window.
    bool Create(const std::wstring &title, const Point &origin, const Size &size);
    bool Show();
    void Destroy();

    void SetContentWindow(HWND content);
    HWND GetHandle() const { return m_windowHandle; }
    RECT ClientArea() const;
    void SetQuitWhenClosed(bool quitWhenClosed) { m_quitWhenClosed = quitWhenClosed; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept;
    static Win32Window *FromWindow(HWND window);

    bool m_quitWhenClosed = false;
    HWND m_windowHandle = nullptr;
    HWND m_contentWindow = nullptr;
};

// Dark frame exactly when the user has turned light apps off; no change when that setting
// cannot be read.
void ApplyWindowTheme(HWND window);
