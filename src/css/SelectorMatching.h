#pragma once

#include "css/StyleMatchElement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

class FullSelector;
class SimpleSelector;

// Pseudo-element requests of a style lookup; 0 asks for the element itself.
enum PseudoElementFlags : uint32_t
{
    PE_FIRST_LINE = 0x1000000,
    PE_FIRST_LETTER = 0x2000000,
    PE_FIRST_LETTER_LINE = 0x3000000,
    PE_BEFORE = 0x4000000,
    PE_AFTER = 0x8000000,
};

uint32_t PseudoElementFromName(std::u16string_view name, bool firstLetterAlone);
std::u16string PseudoElementName(uint32_t flags);

// The pseudo-classes that design-time matching treats as in force ("link" at start).
const std::vector<std::u16string>& GetCurrentPseudoClasses();
// Replaces the list from a text of names separated by white space (":" removed, lower-cased).
void SetCurrentPseudoClasses(std::u16string_view text);
bool IsCurrentPseudoClass(std::u16string_view name);

// The words of a class attribute value, cached for the life of the process.
const std::vector<std::u16string>& GetClassNameList(std::u16string_view text);
// Frees the cached lists at exit; earlier answers must no longer be used.
void ReleaseClassNameLists();

bool MatchesSimpleSelector(const SimpleSelector& selector, const StyleMatchElement& element,
                           bool ignorePseudoClasses, bool caseSensitive);
bool MatchesFullSelector(const FullSelector& selector, const StyleMatchElement& element,
                         bool allowCombinators, bool ignorePseudoClasses, uint32_t pseudoFlags,
                         bool caseSensitive);
// One simple selector naming exactly `tagName` with no id, class or attribute, and with the
// given first pseudo-class (none when empty).
bool IsTagOnlySelector(const FullSelector& selector, std::u16string_view tagName,
                       std::u16string_view pseudoClass);

} // namespace css
