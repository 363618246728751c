/*
 * Holds interpreted dialog records in a map keyed by name, filled by parsing a text and handing
 * each parsed clause to the interpreter.
 */
#include "gui/resource/ResourceTable.h"

#include "gui/resource/ResourceInterpreter.h"
#include "gui/resource/ResourceParser.h"

namespace korvanth::gui {

ResourceTable& ResourceTable::Default()
{
    static ResourceTable table;
    return table;
}

std::vector<std::string> ResourceTable::AddText(std::string_view text)
{
    std::vector<std::string> problems;
    const ParsedResourceText parsed = ParseResourceText(text);
    for (const ResourceClause& clause : parsed.clauses) {
        InterpretedDialog dialog = InterpretDialog(clause);
        if (!dialog.record) {
            problems.push_back(dialog.problem);
            continue;
        }
        // Copied first, so the key does not refer into the record that is being moved into the
        // map.
        const std::string name = dialog.record->name;
        m_dialogs.insert_or_assign(name, std::move(*dialog.record));
    }
    // The text fault comes after the refusals of the clauses read before it.
    if (parsed.error)
        problems.push_back(parsed.error->Describe());
    return problems;
}

const DialogRecord* ResourceTable::Find(const std::string& name) const
{
    const auto found = m_dialogs.find(name);
    return found != m_dialogs.end() ? &found->second : nullptr;
}

void ResourceTable::Remove(const std::string& name)
{
    m_dialogs.erase(name);
}

} // namespace korvanth::gui
