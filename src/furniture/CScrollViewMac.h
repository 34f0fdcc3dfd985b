#pragma once
// The scroll view base of the views on the UI kit's layer: the program's one scroll view, with the
// page sizes following the bar modes (a bar always shown keeps its strip).

#include "controls/CScrollView32.h"

class CScrollViewMac : public CScrollView32
{
public:
    bool HonorsScrollBarModes() const override { return true; }
    BOOL IsScrollViewMac() const { return TRUE; }
};
