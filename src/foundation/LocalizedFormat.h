#pragma once
// Formatting of localised printf-style texts. A translated text may take the arguments
// in another order: a position marker ("^" and a number right after the conversion,
// counted from 0) names the argument. The arguments keep their types here, so every
// conversion is checked against its argument before anything is formatted; a
// conversion that does not fit its argument is refused (left in the text as written).

#include "mfc/CString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// One argument of a checked format.
struct FormatArgument
{
    enum class Type
    {
        Int32,
        Int64,
        Double,
        WideText,
        NarrowText,
        Pointer,
    };
    Type type = Type::Int32;
    std::int64_t integer = 0;
    double real = 0;
    const char16_t* wide = nullptr;
    const char* narrow = nullptr;
    const void* pointer = nullptr;

    FormatArgument(int v) : type(Type::Int32), integer(v) {}
    FormatArgument(unsigned v) : type(Type::Int32), integer(v) {}
    FormatArgument(long v) : type(sizeof(long) == 4 ? Type::Int32 : Type::Int64), integer(v) {}
    FormatArgument(unsigned long v)
        : type(sizeof(long) == 4 ? Type::Int32 : Type::Int64), integer(static_cast<std::int64_t>(v))
    {}
    FormatArgument(long long v) : type(Type::Int64), integer(v) {}
    FormatArgument(unsigned long long v) : type(Type::Int64), integer(static_cast<std::int64_t>(v)) {}
    FormatArgument(short v) : type(Type::Int32), integer(v) {}
    FormatArgument(unsigned short v) : type(Type::Int32), integer(v) {}
    FormatArgument(char16_t v) : type(Type::Int32), integer(v) {}
    FormatArgument(char v) : type(Type::Int32), integer(static_cast<unsigned char>(v)) {}
    FormatArgument(bool v) : type(Type::Int32), integer(v) {}
    FormatArgument(double v) : type(Type::Double), real(v) {}
    FormatArgument(float v) : type(Type::Double), real(v) {}
    FormatArgument(const char16_t* v) : type(Type::WideText), wide(v) {}
    FormatArgument(char16_t* v) : type(Type::WideText), wide(v) {}
    FormatArgument(const CString& v) : type(Type::WideText), wide(v.GetString()) {}
    FormatArgument(const char* v) : type(Type::NarrowText), narrow(v) {}
    FormatArgument(char* v) : type(Type::NarrowText), narrow(v) {}
    FormatArgument(const CStringA& v) : type(Type::NarrowText), narrow(v.GetString()) {}
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> &&
                                                      !std::is_same_v<std::remove_cv_t<T>, char16_t>>>
    FormatArgument(T* v) : type(Type::Pointer), pointer(v)
    {}
};

// False when a conversion was refused (it does not fit its argument, or its argument is missing).
bool FormatChecked(CString& text, LPCTSTR format, const std::vector<FormatArgument>& arguments);

template <typename... Args> bool FormatLocalizedString(CString& text, LPCTSTR id, const Args&... args);
template <typename... Args>
bool FormatLocalizedStringById(CString& text, unsigned number, const Args&... args);

// Message boxes for localised texts. The window layer installs the presenter; without
// one (or in the QA output mode) no box is shown and IDOK is answered.
struct MessageBoxRequest
{
    CString text;
    UINT type = 0;
    int helpId = 0;
    HWND parent = nullptr;
    CString caption;
};
void SetMessageBoxPresenter(std::function<int(const MessageBoxRequest&)> presenter);
// In the QA output mode each text is appended to this file (messages.xml) inside a
// <message> element instead of being shown. An empty path ends the mode.
void SetMessageBoxQAOutputFile(const CString& path);
int ShowAppMessageBox(const MessageBoxRequest& request);

template <typename... Args> int LocalizedMessageBoxFormat(LPCTSTR id, UINT type, const Args&... args);
int LocalizedMessageBox(LPCTSTR id, UINT type, HWND parent);

// ---- implementation of the templates
bool GetLocalizedString(CString& text, LPCTSTR id);
bool GetNumericLocalizedString(CString& text, unsigned number);

template <typename... Args> bool FormatLocalizedString(CString& text, LPCTSTR id, const Args&... args)
{
    CString format;
    GetLocalizedString(format, id);
    return FormatChecked(text, format.GetString(), {FormatArgument(args)...});
}

template <typename... Args>
bool FormatLocalizedStringById(CString& text, unsigned number, const Args&... args)
{
    CString format;
    GetNumericLocalizedString(format, number);
    return FormatChecked(text, format.GetString(), {FormatArgument(args)...});
}

template <typename... Args> int LocalizedMessageBoxFormat(LPCTSTR id, UINT type, const Args&... args)
{
    MessageBoxRequest request;
    request.type = type;
    FormatLocalizedString(request.text, id, args...);
    return ShowAppMessageBox(request);
}
