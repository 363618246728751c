/*
 * Turns one parsed dialog(...) clause into a DialogRecord, or into a message saying why it was
 * refused. InterpretDialog walks the clause's attributes in order and hands each one by name to a
 * Reader method, which checks the value's kind and range and writes the field. Each control
 * attribute goes through Reader::Control, which reads nine common values, then the class's own
 * values, then an optional trailing font. Reader keeps only the first problem, and the loop stops
 * at the first failing attribute. After the loop the required attributes and a non-empty name are
 * checked, and any problem throws the record away whole.
 */
#include "gui/resource/ResourceInterpreter.h"

#include <climits>
#include <set>

namespace korvanth::gui {

namespace {

using ValueKind = ResourceValue::Kind;

std::string Where(const TextPosition& at)
{
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// Bare words count as text, so an unquoted identifier such as wxSWISS is accepted wherever a
// string is expected.
bool IsText(const ResourceValue& value)
{
    return value.kind == ValueKind::String || value.kind == ValueKind::Word;
}

// Either case is accepted; 'c' and 'C' both give 12, and -1 lets Colour refuse the text.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads values into a record; the first problem stops it.
class Reader {
public:
    // Stays empty while every read succeeds; once set it is never overwritten, so the message
    // always names the earliest fault.
    std::string problem;

    // Always returns false, so callers can write "return Fail(...)"; the position given is the
    // value's own, not the clause's.
    bool Fail(const ResourceValue& value, const std::string& what)
    {
        if (problem.empty())
            problem = what + " (" + Where(value.at) + ")";
        return false;
    }

    bool Int(const ResourceValue& value, const std::string& what, int& out)
    {
        if (value.kind != ValueKind::Integer)
            return Fail(value, what + " must be an integer");
        // Values that do not fit in an int are refused rather than truncated by the cast below.
        if (value.integer < INT_MIN || value.integer > INT_MAX)
            return Fail(value, what + " is out of range");
        out = static_cast<int>(value.integer);
        return true;
    }

    // A size or position that the toolkit can take: -1 (the default) or more.
    bool Extent(const ResourceValue& value, const std::string& what, int& out)
    {
        if (!Int(value, what, out))
            return false;
        // Accepts -1 through 10000; x = -1 passes as the toolkit's default, while x = -5 is
        // refused as "x -5 is out of range".
        if (out < -1 || out > 10000)
            return Fail(value, what + " " + std::to_string(out) + " is out of range");
        return true;
    }

    bool Text(const ResourceValue& value, const std::string& what, std::string& out)
    {
        if (!IsText(value))
            return Fail(value, what + " must be a string");
        out = value.text;
        return true;
    }

    // A style string; the integer 0 stands for none.
    bool Style(const ResourceValue& value, const std::string& what, std::string& out)
    {
        // Only the integer 0 stands for "no style"; any other integer falls through to Text and is
        // refused as "must be a string". The stored "0" later yields no style words.
        if (value.kind == ValueKind::Integer && value.integer == 0) {
            out = "0";
            return true;
        }
        return Text(value, what, out);
    }

    bool Colour(const ResourceValue& value, ColourRecord& out)
    {
        std::string text;
        if (!Text(value, "background_colour", text))
            return false;
        // A leading '#' is not allowed, since the text must be exactly six hex digits.
        if (text.size() != 6)
            return Fail(value, "background_colour \"" + text + "\" is not RRGGBB");
        int digits[6];
        for (int i = 0; i < 6; ++i) {
            digits[i] = HexDigit(text[static_cast<std::size_t>(i)]);
            if (digits[i] < 0)
                return Fail(value, "background_colour \"" + text + "\" is not RRGGBB");
        }
        // E.g. "FF8000" gives digits 15,15,8,0,0,0, so red 255, green 128, blue 0.
        out.red = static_cast<unsigned char>(digits[0] * 16 + digits[1]);
        out.green = static_cast<unsigned char>(digits[2] * 16 + digits[3]);
        out.blue = static_cast<unsigned char>(digits[4] * 16 + digits[5]);
        return true;
    }

    bool Font(const ResourceValue& value, const std::string& what, FontRecord& out)
    {
        // The sixth item, the face, may be left out; out.face then keeps whatever it held before.
        if (value.kind != ValueKind::List || value.list.size() < 5 || value.list.size() > 6)
            return Fail(value, what + " must be a list [size, family, style, weight, underline, face]");
        const std::vector<ResourceValue>& items = value.list;
        int underline = 0;
        if (!Int(items[0], what + " size", out.pointSize) || !Text(items[1], what + " family", out.family) ||
            !Text(items[2], what + " style", out.style) || !Text(items[3], what + " weight", out.weight) ||
            !Int(items[4], what + " underline", underline))
            return false;
        // The size is checked only after all five items are read, so a wrong kind in a later item
        // is reported first.
        if (out.pointSize < 1 || out.pointSize > 500)
            return Fail(items[0], what + " size " + std::to_string(out.pointSize) + " is out of range");
        // Any nonzero underline value counts as underlined.
        out.underlined = underline != 0;
        if (items.size() == 6 && !Text(items[5], what + " face", out.face))
            return false;
        return true;
    }

    bool Control(const ResourceValue& value, int number, ControlRecord& out)
    {
        const std::string what = "control " + std::to_string(number);
        if (value.kind != ValueKind::List)
            return Fail(value, what + " must be a list");
        const std::vector<ResourceValue>& items = value.list;
        // The nine common values are id, class, label, style, window name, x, y, width and height,
        // in that order.
        if (items.size() < 9)
            return Fail(value, what + " has " + std::to_string(items.size()) +
                                   " values, fewer than id, class, label, style, name, x, y, width, height");
        if (!Int(items[0], what + " id", out.id) || !Text(items[1], what + " class", out.className) ||
            !Text(items[2], what + " label", out.label) || !Style(items[3], what + " style", out.style) ||
            !Text(items[4], what + " window name", out.name) || !Extent(items[5], what + " x", out.x) ||
            !Extent(items[6], what + " y", out.y) || !Extent(items[7], what + " width", out.width) ||
            !Extent(items[8], what + " height", out.height))
            return false;

        // The class's own values.
        std::size_t next = 9;
        auto has = [&](std::size_t index) { return index < items.size(); };
        const std::string& type = out.className;
        // The optional value after the height is taken only when it is text; a list there is left
        // for the font search below.
        if (type == "wxStaticText" || type == "wxButton") {
            if (has(next) && IsText(items[next]))
                out.value = items[next++].text;
        } else if (type == "wxTextCtrl") {
            if (!has(next))
                return Fail(value, what + " (wxTextCtrl) has no value");
            if (!Text(items[next++], what + " value", out.value))
                return false;
        } else if (type == "wxChoice") {
            // The item list must come right after the height; an empty list is allowed and gives a
            // choice with no items.
            if (!has(next) || items[next].kind != ValueKind::List)
                return Fail(value, what + " (wxChoice) has no item list");
            for (const ResourceValue& item : items[next].list) {
                std::string text;
                if (!Text(item, what + " item", text))
                    return false;
                out.items.push_back(text);
            }
            ++next;
        } else if (type == "wxCheckBox") {
            if (!has(next))
                return Fail(value, what + " (wxCheckBox) has no state");
            if (!Int(items[next++], what + " state", out.state))
                return false;
        } else if (type == "wxGauge") {
            // Two values must follow the height, so the check is on next + 1.
            if (!has(next + 1))
                return Fail(value, what + " (wxGauge) needs a value and a range");
            if (!Int(items[next], what + " gauge value", out.gaugeValue) ||
                !Int(items[next + 1], what + " gauge range", out.gaugeRange))
                return false;
            // Only the range is checked here; the builder clamps the gauge value into 0..range.
            if (out.gaugeRange < 0)
                return Fail(items[next + 1], what + " gauge range is negative");
            next += 2;
        }

        // The last list that follows is the font (an older form had a label
        // font before it, which is skipped).
        const ResourceValue* font = nullptr;
        // Every item after the class's values is scanned and only the last list is kept. With
        // [..., [labelfont], [font]], the second list is the font. Non-list items here are
        // ignored. For any other class, next stays at 9, so any list after the height becomes the
        // font.
        for (std::size_t i = next; i < items.size(); ++i) {
            if (items[i].kind == ValueKind::List)
                font = &items[i];
        }
        if (font != nullptr) {
            FontRecord record;
            if (!Font(*font, what + " font", record))
                return false;
            out.font = record;
        }
        return true;
    }
};

} // namespace

// Exactly six classes; the builder's MakeControl makes these same six and returns null for any
// other.
bool IsResourceControlClass(const std::string& className)
{
    static const std::set<std::string> classes = {"wxStaticText", "wxButton",   "wxTextCtrl",
                                                  "wxChoice",     "wxCheckBox", "wxGauge"};
    return classes.count(className) != 0;
}

InterpretedDialog InterpretDialog(const ResourceClause& clause)
{
    InterpretedDialog result;
    const std::string where = Where(clause.at);
    // A clause whose functor is not "dialog" is refused before any attribute is read.
    if (clause.functor != "dialog") {
        result.problem = "a clause '" + clause.functor + "' is not a dialog (" + where + ")";
        return result;
    }

    DialogRecord record;
    Reader reader;
    // Holds the names of non-control attributes, so that giving one twice is refused; control may
    // appear any number of times.
    std::set<std::string> seen;
    int controls = 0;
    for (const ResourceAttribute& attribute : clause.attributes) {
        const std::string& name = attribute.name;
        const ResourceValue& value = attribute.value;
        bool ok = true;
        if (name == "control") {
            ControlRecord control;
            // Controls are numbered from 1 in the order they appear, so messages say "control 3
            // ..." for the third entry.
            ok = reader.Control(value, ++controls, control);
            if (ok)
                record.controls.push_back(std::move(control));
        } else {
            if (!seen.insert(name).second) {
                reader.Fail(value, "'" + name + "' is given twice");
                ok = false;
            } else if (name == "name") {
                ok = reader.Text(value, "name", record.name);
            } else if (name == "style") {
                ok = reader.Style(value, "style", record.style);
            } else if (name == "title") {
                ok = reader.Text(value, "title", record.title);
            } else if (name == "id") {
                ok = reader.Int(value, "id", record.id);
            } else if (name == "x") {
                ok = reader.Extent(value, "x", record.x);
            } else if (name == "y") {
                ok = reader.Extent(value, "y", record.y);
            } else if (name == "width") {
                ok = reader.Extent(value, "width", record.width);
            } else if (name == "height") {
                ok = reader.Extent(value, "height", record.height);
            } else if (name == "background_colour") {
                ColourRecord colour;
                ok = reader.Colour(value, colour);
                record.background = colour;
            } else if (name == "use_dialog_units") {
                int units = 0;
                // Only 0 is accepted; any other integer is refused, because every position and
                // size is read as pixels.
                ok = reader.Int(value, "use_dialog_units", units);
                if (ok && units != 0)
                    ok = reader.Fail(value, "use_dialog_units must be 0 (positions and sizes are pixels)");
            } else if (name == "use_system_defaults") {
                int defaults = 0;
                ok = reader.Int(value, "use_system_defaults", defaults);
                record.useSystemDefaults = defaults != 0;
            } else if (name == "font") {
                FontRecord font;
                ok = reader.Font(value, "font", font);
                record.font = font;
            }
            // Other attributes are not ours and are passed over.
        }
        // Stops at the first failure, so later attributes are neither read nor reported.
        if (!ok)
            break;
    }
    // The required names are checked only when no earlier problem exists, and only the first
    // missing one is reported.
    if (reader.problem.empty()) {
        for (const char* required : {"name", "style", "title", "id", "x", "y", "width", "height"}) {
            if (seen.count(required) == 0) {
                reader.problem = std::string("'") + required + "' is missing";
                break;
            }
        }
    }
    // A name attribute that is present but empty is refused too, because the table finds dialogs
    // by name.
    if (reader.problem.empty() && record.name.empty())
        reader.problem = "the name is empty";
    if (!reader.problem.empty()) {
        result.problem = "dialog" + (record.name.empty() ? std::string() : " '" + record.name + "'") + " at " + where +
                         " refused: " + reader.problem;
        return result;
    }
    result.record = std::move(record);
    return result;
}

} // namespace korvanth::gui
