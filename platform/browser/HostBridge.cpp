// The bridge is header-only; this unit gives it its meta-object.
#include "browser/HostBridge.h"
