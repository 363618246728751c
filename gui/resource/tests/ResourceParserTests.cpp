// The reader of the resource texts: values, comments and clauses, the
// faults with their line and column, and every prefix of the program's own
// texts (a fault or a parse, never a crash).

#include "gui/resource/ResourceParser.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/resource/DialogResources.h"

namespace korvanth::gui::test {

namespace {

// Feeds texts to ParseResourceText and compares a compact rendering of what it returns with the
// expected text. The value overload marks each kind differently: integers bare, reals with an r
// and %g, words with w:, strings in angle brackets, lists in brackets recursively. So the word w
// and the string 'w' never render alike. The clause overload joins clauses with blanks. The cases
// cover well-formed texts, faults with their 1-based line and column and the clauses kept before
// them, a nesting limit, and every prefix of each built-in dialog resource text.
std::string Show(const ResourceValue& value)
{
    switch (value.kind) {
    case ResourceValue::Kind::Integer: return std::to_string(value.integer);
    case ResourceValue::Kind::Real: {
        char text[32];
        // %g prints the shortest form, so 1e3 read as a real renders as r1000 and -2.5E-1 as
        // r-0.25, as the value cases expect.
        std::snprintf(text, sizeof text, "r%g", value.real);
        return text;
    }
    case ResourceValue::Kind::Word: return "w:" + value.text;
    case ResourceValue::Kind::String: return "<" + value.text + ">";
    case ResourceValue::Kind::List: {
        std::string text = "[";
        for (std::size_t i = 0; i < value.list.size(); ++i)
            text += (i > 0 ? "," : "") + Show(value.list[i]);
        return text + "]";
    }
    }
    // Reached only by a kind the switch does not name; the ? then makes the comparison fail
    // visibly instead of rendering nothing.
    return "?";
}

// The clauses as "functor(name=value,...)" separated by blanks.
std::string Show(const ParsedResourceText& parsed)
{
    std::string text;
    for (const ResourceClause& clause : parsed.clauses) {
        // The blank goes before every clause but the first, so no clauses render as the empty
        // string, which the fault cases use for "nothing read before the fault".
        if (!text.empty())
            text += " ";
        text += clause.functor + "(";
        // Attributes render in their stored order with duplicates kept, so control=[1],control=[2]
        // shows both.
        for (std::size_t i = 0; i < clause.attributes.size(); ++i)
            text += (i > 0 ? "," : "") + clause.attributes[i].name + "=" + Show(clause.attributes[i].value);
        text += ")";
    }
    return text;
}

} // namespace

TEST(ResourceParser, ReadsValuesCommentsAndClauses)
{
    const struct {
        const char* text;
        const char* clauses;
    } cases[] = {
        {"d().", "d()"},
        {"dialog(name = 'AddBuddyDialog', id = 6006).", "dialog(name=<AddBuddyDialog>,id=6006)"},
        {R"(d(a = "double", b = 'single'))"
         ".",
         "d(a=<double>,b=<single>)"},
        {R"(d(a = 'it\'s', b = "say \"hi\"", c = 'back\\slash', d = 'two\nlines', e = "mixed 'quotes'"))"
         ".",
         "d(a=<it's>,b=<say \"hi\">,c=<back\\slash>,d=<two\nlines>,e=<mixed 'quotes'>)"},
        {"d(a = -12, b = +7, c = 0, d = -0.5, e = 2.25, f = .5, g = 1e3, h = -2.5E-1).",
         "d(a=-12,b=7,c=0,d=r-0.5,e=r2.25,f=r0.5,g=r1000,h=r-0.25)"},
        {"d(a = wxSWISS, b = _x1).", "d(a=w:wxSWISS,b=w:_x1)"},
        {"d(a = [], b = [1, [2, ['x', []]], w]).", "d(a=[],b=[1,[2,[<x>,[]]],w:w])"},
        {"/* lead */ d( // the first\n a = 1 /* inner */ , b = 2 ) . // after\n", "d(a=1,b=2)"},
        {"d(a = 1). e(b = 'x'). f().", "d(a=1) e(b=<x>) f()"},
        {"d(control = [1], control = [2]).", "d(control=[1],control=[2])"},
        {"  \n\t ", ""},
        {"d(s = '/* not a comment */ // nor this').", "d(s=</* not a comment */ // nor this>)"},
    };
    for (const auto& c : cases) {
        const ParsedResourceText parsed = ParseResourceText(c.text);
        // gtest evaluates the streamed message only when the check fails, so error is dereferenced
        // only when it holds a fault.
        EXPECT_FALSE(parsed.error) << c.text << "\n" << parsed.error->Describe();
        EXPECT_EQ(Show(parsed), c.clauses) << c.text;
    }
}

TEST(ResourceParser, FaultsCarryTheirLineAndColumnAndKeepTheClausesBefore)
{
    const struct {
        const char* what;
        const char* text;
        int line, column;
        const char* message; // the start of the message
        const char* before; // the clauses read before the fault
    } cases[] = {
        {"unterminated string", "d(a = 1).\nd(b = 'open,\n c = 2).", 2, 7, "unterminated string", "d(a=1)"},
        {"unterminated double-quoted string", "d(b = \"x\\\").", 1, 7, "unterminated string", ""},
        {"unterminated list", "d(a = [1, 2).", 1, 12, "unterminated list opened at line 1, column 7", ""},
        {"list at the end of the text", "d(a = [1,\n [2]", 2, 5, "unterminated list opened at line 1, column 7", ""},
        {"missing ')'", "d(a = 1, b = 2.", 1, 15, "expected ',' or ')'", ""},
        {"missing '.'", "d(a = 1).\nd(b = 2)\ne().", 3, 1, "expected '.' after the clause", "d(a=1)"},
        {"missing '.' at the end", "d(a = 1)", 1, 9, "expected '.' after the clause", ""},
        {"value where a name is expected", "d(a = 1, 'b' = 2).", 1, 10, "expected an attribute name", ""},
        {"number where a name is expected", "d(7 = 2).", 1, 3, "expected an attribute name", ""},
        {"missing '='", "d(a 1).", 1, 5, "expected '=' after a", ""},
        {"missing value", "d(a = ).", 1, 7, "expected a value", ""},
        {"clause without a name", "'d'(a = 1).", 1, 1, "expected a clause name", ""},
        {"missing '('", "d a = 1).", 1, 3, "expected '(' after d", ""},
        {"unterminated comment", "d(). /* open", 1, 6, "unterminated comment", "d()"},
        {"stray character", "d(a = 1;).", 1, 8, "unexpected character ';'", ""},
        {"number out of range", "d(a = 99999999999999999999).", 1, 7, "number out of range", ""},
    };
    for (const auto& c : cases) {
        const ParsedResourceText parsed = ParseResourceText(c.text);
        ASSERT_TRUE(parsed.error) << c.what;
        EXPECT_EQ(parsed.error->at, (TextPosition{c.line, c.column})) << c.what << ": " << parsed.error->Describe();
        // rfind with start 0 matches only at the beginning, so this checks that the message starts
        // with the expected text and allows more after it.
        EXPECT_EQ(parsed.error->message.rfind(c.message, 0), 0u) << c.what << ": " << parsed.error->message;
        // Finished clauses survive a fault, but the clause in progress does not. In the first case
        // only d(a=1) is kept.
        EXPECT_EQ(Show(parsed), c.before) << c.what;
        EXPECT_EQ(parsed.error->Describe().rfind("line " + std::to_string(c.line) + ", column ", 0), 0u);
    }
}

TEST(ResourceParser, ListsNestedTooDeepAreAFaultNotACrash)
{
    // 100000 open brackets must end in a fault whose message mentions nesting, not in exhausting
    // the stack.
    const std::string deep = "d(a = " + std::string(100000, '[') + std::string(100000, ']') + ").";
    const ParsedResourceText parsed = ParseResourceText(deep);
    ASSERT_TRUE(parsed.error);
    EXPECT_NE(parsed.error->message.find("nested"), std::string::npos) << parsed.error->message;

    // Nesting exactly MaxResourceListDepth deep must still parse, so the limit itself is allowed.
    const std::string allowed =
        "d(a = " + std::string(MaxResourceListDepth, '[') + std::string(MaxResourceListDepth, ']') + ").";
    EXPECT_FALSE(ParseResourceText(allowed).error);
}

TEST(ResourceParser, EveryPrefixOfTheProgramsTextsParsesOrFails)
{
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        const std::string text = resource.text;
        const ParsedResourceText whole = ParseResourceText(text);
        ASSERT_FALSE(whole.error) << resource.name << ": " << whole.error->Describe();
        // Each built-in text holds exactly one clause, which is what makes every strict prefix
        // incomplete.
        ASSERT_EQ(whole.clauses.size(), 1u) << resource.name;
        for (std::size_t length = 0; length < text.size(); ++length) {
            const ParsedResourceText parsed = ParseResourceText(std::string_view(text).substr(0, length));
            // Only the blank prefixes, and the whole text, parse without a fault.
            const bool blank = text.find_first_not_of(" \t\n") >= length;
            ASSERT_EQ(!parsed.error, blank) << resource.name << " cut at " << length;
            // This holds only while each text ends at its clause's final '.', since a prefix that
            // reached it would yield the clause.
            ASSERT_TRUE(parsed.clauses.empty()) << resource.name << " cut at " << length;
        }
    }
}

} // namespace korvanth::gui::test
