#include "foundation/MessageTexts.h"

#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"
#include "foundation/MailAndCrashLogs.h"

namespace
{
std::u16string shortened(const std::u16string& argument)
{
    return argument.size() > 128 ? argument.substr(0, 128) + u". . ." : argument;
}

std::u16string formatWith(UINT id, std::initializer_list<std::u16string> arguments)
{
    const std::u16string format = LoadMessageText(id);
    if (format.empty())
        return std::u16string();
    std::vector<std::u16string> kept;
    for (const auto& a : arguments)
        kept.push_back(shortened(a));
    std::vector<FormatArgument> args;
    for (const auto& a : kept)
        args.emplace_back(a.c_str());
    CString text;
    FormatChecked(text, format.c_str(), args);
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}
} // namespace

std::u16string LoadMessageText(UINT id)
{
    CString text;
    GetNumericLocalizedString(text, id);
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

std::u16string FormatMessageText1(UINT id, const std::u16string& a1)
{
    return formatWith(id, {a1});
}

std::u16string FormatMessageText2(UINT id, const std::u16string& a1, const std::u16string& a2)
{
    return formatWith(id, {a1, a2});
}

std::u16string FormatMessageText3(UINT id, const std::u16string& a1, const std::u16string& a2,
                                  const std::u16string& a3)
{
    return formatWith(id, {a1, a2, a3});
}

std::u16string FormatMessageText4(UINT id, const std::u16string& a1, const std::u16string& a2,
                                  const std::u16string& a3, const std::u16string& a4)
{
    return formatWith(id, {a1, a2, a3, a4});
}

bool SendEmail(const CString& address, const CString& text)
{
    if (!IsMapiAvailable())
        return false;
    MapiMail mail;
    mail.AddRecipient(address, MapiMail::kTo);
    mail.SetNoteText(text);
    return mail.Send(8, true);
}
