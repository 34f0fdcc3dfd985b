#pragma once
// The application's side of a document: message boxes and localised texts. Kept narrow
// so that the document core runs headless; the default shows nothing.

#include "win/WinTypes.h"

#include <string>

class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;
    // Shows the localised text of `key` (MB_* flags); answers the button (IDOK when silent).
    virtual int ShowLocalizedMessage(const char16_t* key, unsigned flags) = 0;
    // Shows an already formatted text, such as a file error.
    virtual int ShowMessage(const std::u16string& text, unsigned flags) = 0;
    // The frames of the document's views show its title and modified mark.
    virtual void UpdateFrameTitles() {}
};

class SilentDocumentHost : public IDocumentHost
{
public:
    int ShowLocalizedMessage(const char16_t*, unsigned) override { return 1; }
    int ShowMessage(const std::u16string&, unsigned) override { return 1; }
};
