#pragma once
// The answer dialogs get before they let the user pick a sheet file to write a rule into.

#include "css/StyleMover.h"

#include <functional>
#include <string>

namespace css
{

class StyleEditabilityHandler : public IStyleEditabilityHandler
{
public:
    // Asks whether a sheet file that does not exist yet should be made; true for Yes.
    using MissingFilePrompt = std::function<bool(const std::u16string& fileName)>;
    explicit StyleEditabilityHandler(MissingFilePrompt prompt = {}) : m_prompt(std::move(prompt)) {}

    bool CanEditSheet(const std::u16string& url, bool allowPrompt) override
    {
        return CanEditStyleSheet(url, allowPrompt);
    }
    // An empty URL may be written (a sheet yet to be named); a sheet on a server or a read-only
    // file may not; a missing file may, after asking when `ask` is set.
    bool CanEditStyleSheet(const std::u16string& url, bool ask);

private:
    MissingFilePrompt m_prompt;
};

} // namespace css
