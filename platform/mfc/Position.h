#pragma once
// Iteration positions of the framework's lists and maps: opaque, null at the end.

struct ZvPositionTag;
using POSITION = ZvPositionTag*;

#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<long long>(-1)))
