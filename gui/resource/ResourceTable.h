#pragma once
// The dialog records by name. Parsing a text adds its dialogs; a dialog of
// a name already held replaces the old one. The program's dialogs sit in the
// process-wide table (Default), filled at start-up by LoadDialogResources.
// GUI thread only.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/resource/DialogRecord.h"

namespace korvanth::gui {

class ResourceTable {
public:
    static ResourceTable& Default();

    // Adds every dialog of `text`. Returns the problems met, empty when
    // there were none: a fault of the text ("line L, column C: ...", after
    // which nothing more is read; the dialogs before it are added) and each
    // refused dialog record.
    std::vector<std::string> AddText(std::string_view text);

    // Null when no dialog has that name. The record stays valid until its
    // name is replaced or removed.
    const DialogRecord* Find(const std::string& name) const;

    void Remove(const std::string& name);
    void Clear() { m_dialogs.clear(); }
    std::size_t Count() const { return m_dialogs.size(); }

private:
    std::map<std::string, DialogRecord> m_dialogs;
};

} // namespace korvanth::gui
