#pragma once
// Configuration path resolution for a file URI.

namespace LX
{
class URI;
}

// Resolves the URI's local path as ResolveConfigPath does (a ConfigResolveMode); on success the
// URI becomes the file URI of the resolved path. A URI without a local path does not resolve.
bool ResolveConfigUri(LX::URI& uri, int mode);
