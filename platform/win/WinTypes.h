#pragma once
// The scalar types, handles and small structures that code written against the
// Windows interfaces uses. Text types are UTF-16 (char16_t), as everywhere in the program.

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using ATOM = WORD;

using CHAR = char;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPCTSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWORD = WORD*;
using LPLONG = LONG*;
using LPINT = int*;
using LPBOOL = BOOL*;
using PVOID = void*;
using PWSTR = char16_t*;
using PCWSTR = const char16_t*;
using BOOLEAN = BYTE;
using LANGID = WORD;
using LCID = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Narrow literal to UTF-16 literal: _T("x") is u"x".
#define ZV_WIDEN2(x) u##x
#define _T(x) ZV_WIDEN2(x)
#define TEXT(x) ZV_WIDEN2(x)

// Opaque handles: distinct pointer types so overloads and mistakes are caught.
#define ZV_DECLARE_HANDLE(name)                                                                         \
    struct name##__                                                                                     \
    {                                                                                                   \
        int unused;                                                                                     \
    };                                                                                                  \
    using name = name##__*
ZV_DECLARE_HANDLE(HWND);
ZV_DECLARE_HANDLE(HINSTANCE);
ZV_DECLARE_HANDLE(HMENU);
ZV_DECLARE_HANDLE(HICON);
ZV_DECLARE_HANDLE(HCURSOR);
ZV_DECLARE_HANDLE(HDC);
ZV_DECLARE_HANDLE(HBITMAP);
ZV_DECLARE_HANDLE(HBRUSH);
ZV_DECLARE_HANDLE(HPEN);
ZV_DECLARE_HANDLE(HFONT);
ZV_DECLARE_HANDLE(HRGN);
ZV_DECLARE_HANDLE(HPALETTE);
ZV_DECLARE_HANDLE(HACCEL);
ZV_DECLARE_HANDLE(HKEY);
ZV_DECLARE_HANDLE(HIMAGELIST);
ZV_DECLARE_HANDLE(HTREEITEM);
ZV_DECLARE_HANDLE(HMONITOR);
using HANDLE = void*;
using HGLOBAL = void*;
using HLOCAL = void*;
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define RGB(r, g, b)                                                                                    \
    (static_cast<COLORREF>((static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8)) |   \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#define E_FAIL (static_cast<HRESULT>(0x80004005L))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001L))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EL))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
#define E_POINTER (static_cast<HRESULT>(0x80004003L))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
