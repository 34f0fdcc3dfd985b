#pragma once
// A tag seen in source text and its attributes, with lines and character offsets into
// the text examined.

#include <string>
#include <vector>

class Attribute
{
public:
    Attribute(std::u16string name, int line, int start, int end)
        : name(std::move(name)), line(line), start(start), end(end)
    {}
    virtual ~Attribute() { --live; }
    void SetValue(std::u16string text) { value = std::move(text); }

    std::u16string name;
    std::u16string value; // as written, quotes included
    int line = 0;
    int start = 0;
    int end = 0;
    int live = 1;
};

class vTag
{
public:
    vTag(std::u16string name, bool endTag, int line, int start, int end, bool empty);
    vTag(std::u16string name, std::u16string prefix, bool endTag, int line, int start, int end, bool empty);
    virtual ~vTag();
    vTag(const vTag&) = delete;
    vTag& operator=(const vTag&) = delete;

    std::u16string name;
    std::u16string prefix;
    int line = 0;
    int start = 0;
    int end = 0;
    int live = 1;
    // The list belongs to whoever made the tag; its attributes belong to the tag.
    std::vector<Attribute*>* attributes = nullptr;
    unsigned char endTag = 0;
    unsigned char empty = 0;
};
