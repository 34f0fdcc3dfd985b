#include "runmodel/vTag.h"

vTag::vTag(std::u16string nameIn, bool isEndTag, int lineIn, int startIn, int endIn, bool isEmpty)
    : vTag(std::move(nameIn), std::u16string(), isEndTag, lineIn, startIn, endIn, isEmpty)
{}

vTag::vTag(std::u16string nameIn, std::u16string prefixIn, bool isEndTag, int lineIn, int startIn, int endIn,
           bool isEmpty)
    : name(std::move(nameIn)), prefix(std::move(prefixIn)), line(lineIn), start(startIn), end(endIn),
      endTag(isEndTag ? 1 : 0), empty(isEmpty ? 1 : 0)
{}

vTag::~vTag()
{
    --live;
    if (attributes)
        for (Attribute* a : *attributes)
            delete a;
}
