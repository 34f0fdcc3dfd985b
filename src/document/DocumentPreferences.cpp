#include "document/DocumentPreferences.h"

namespace
{
DocumentPreferences g_preferences;
} // namespace

const DocumentPreferences& GetDocumentPreferences()
{
    return g_preferences;
}

void SetDocumentPreferences(const DocumentPreferences& preferences)
{
    g_preferences = preferences;
}
