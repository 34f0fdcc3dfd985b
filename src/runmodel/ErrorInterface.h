#pragma once
// Validation findings: a finished, localised message with its line and source span.
// Lists that collect them share them.

#include <memory>
#include <string>

class ErrorInterface
{
public:
    ErrorInterface(int category, std::u16string message, int line, int start, int end)
        : message(std::move(message)), line(line), start(start), end(end), category(category)
    {}
    virtual ~ErrorInterface() = default;
    // kind: 0 error, 1 warning.
    void GetInformation(int& kind, int& categoryOut, std::u16string& messageOut, int& lineOut, int& startOut,
                        int& endOut) const
    {
        kind = IsWarning() ? 1 : 0;
        categoryOut = category;
        messageOut = message;
        lineOut = line;
        startOut = start;
        endOut = end;
    }
    virtual bool IsWarning() const = 0;
    int GetCategory() const { return category; }

    std::u16string message;
    int line = 0;
    int start = -1;
    int end = -1;
    int category = 3;
};

class vError : public ErrorInterface
{
public:
    using ErrorInterface::ErrorInterface;
    bool IsWarning() const override { return false; }
};

class vWarning : public ErrorInterface
{
public:
    using ErrorInterface::ErrorInterface;
    bool IsWarning() const override { return true; }
};

using ErrorRef = std::shared_ptr<ErrorInterface>;
