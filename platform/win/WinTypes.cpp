#include "win/WinTypes.h"
