#pragma once
// Halftone highlighting: one phase of a one-pixel checkerboard takes the colour, the other
// keeps what was drawn, so the highlighted content stays readable.

#include "win/WinUser.h"

class CDC;

int PaintHalftoneRect(CDC* dc, const RECT& rect, COLORREF color);
