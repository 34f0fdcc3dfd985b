#pragma once
// The data-protection functions that keep server passwords protected for the current
// user, reached through accessors as callers expect; null means unavailable, and the
// caller then keeps the value unprotected.

#include "win/DataProtection.h"

using CryptProtectDataFunction = decltype(&CryptProtectData);
using CryptUnprotectDataFunction = decltype(&CryptUnprotectData);

CryptProtectDataFunction GetCryptProtectData();
CryptUnprotectDataFunction GetCryptUnprotectData();
