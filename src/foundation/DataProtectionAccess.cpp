#include "foundation/DataProtectionAccess.h"

CryptProtectDataFunction GetCryptProtectData()
{
    return &CryptProtectData;
}

CryptUnprotectDataFunction GetCryptUnprotectData()
{
    return &CryptUnprotectData;
}
