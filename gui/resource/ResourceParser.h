#pragma once
// The clauses of a dialog resource text:
//
//   text      := { clause }
//   clause    := word "(" [ attribute { "," attribute } ] ")" "."
//   attribute := word "=" value
//   value     := integer | real | word | string | "[" [ value { "," value } ] "]"
//
// for example dialog(name = 'AddBuddyDialog', width = 274, font = [8,
// 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'], ...). Pure text
// handling, no toolkit; it never throws: a text with a fault gives the
// clauses before it and the fault with its line and column.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/resource/ResourceLexer.h"

namespace korvanth::gui {

struct ResourceValue {
    enum class Kind { Integer, Real, Word, String, List };
    Kind kind = Kind::Integer;
    long long integer = 0;
    double real = 0.0;
    std::string text; // a word or a string
    std::vector<ResourceValue> list; // a list's values
    TextPosition at;
};

struct ResourceAttribute {
    std::string name;
    ResourceValue value;
    TextPosition at;
};

struct ResourceClause {
    std::string functor;
    std::vector<ResourceAttribute> attributes; // in text order, names may repeat
    TextPosition at;
};

struct ParsedResourceText {
    std::vector<ResourceClause> clauses; // every clause before the fault
    std::optional<ResourceError> error;
};

// Lists nest at most this deep.
inline constexpr int MaxResourceListDepth = 32;

ParsedResourceText ParseResourceText(std::string_view text);

} // namespace korvanth::gui
