#include "editing/EditTypeTable.h"

namespace
{
constexpr EditTypeRow kEditTypeTable[] = {
#include "editing/EditTypeTable.inc"
    {-1, 0, u"", 0, 0, 0, 0, u""},
};
static_assert(sizeof(kEditTypeTable) / sizeof(kEditTypeTable[0]) == kEditTypeRowCount + 1);
} // namespace

const EditTypeRow* GetEditTypeTable()
{
    return kEditTypeTable;
}

const EditTypeRow* FindEditTypeRow(std::int32_t editType)
{
    for (const EditTypeRow* row = kEditTypeTable; row->editType != -1; ++row)
        if (row->editType == editType)
            return row;
    return nullptr;
}

std::uint32_t GetEditTypeFlags(std::int32_t editType)
{
    const EditTypeRow* row = FindEditTypeRow(editType);
    return row ? row->flags : 0;
}
