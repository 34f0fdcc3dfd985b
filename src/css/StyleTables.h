#pragma once

#include "css/StyleIdentifiers.h"

namespace css
{

// Fills the engine's process-wide tables at start-up, and empties them at exit.
void InitStyleTables();
void ReleaseStyleTables();

// Whether a change of the property needs a new layout (colours and backgrounds do not).
bool IsLayoutProperty(STYLE_PROPERTY_ID id);

} // namespace css
