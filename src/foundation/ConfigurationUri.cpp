#include "foundation/ConfigurationUri.h"

#include "foundation/ConfigurationFolders.h"
#include "maker/LXURI.h"

bool ResolveConfigUri(LX::URI& uri, int mode)
{
    const std::string local = uri.ToLocalPath();
    if (local.empty())
        return false;
    CString resolved;
    if (!ResolveConfigPath(CString::FromUtf8(local), resolved, mode))
        return false;
    uri.LocalPathToURI(resolved.ToUtf8());
    return true;
}
