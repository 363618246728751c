#include "gui/TranscriptView.h"

#include <optional>

#include <gtk/gtk.h>

#include <wx/textctrl.h>

namespace korvanth::gui {

namespace {

// The view's data key for its transcript (the primary selection's callbacks
// get the view only).
constexpr const char* TranscriptKey = "korvanth-transcript";

} // namespace

struct TranscriptView::Native {
    wxTextCtrl* control = nullptr;
    GtkTextView* view = nullptr;
    GtkTextBuffer* buffer = nullptr; // the control's own, also while a stand-in is shown
    GtkAdjustment* vertical = nullptr;
    GtkTextTag* layoutOnly = nullptr; // on the characters never copied
    std::function<void()> laidOut, moved;

    GtkClipboard* Primary() const { return gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_PRIMARY); }

    // [start, end) without the layout-only characters, as the toolkit's
    // own copies take text (without hidden text).
    std::string Copied(const GtkTextIter& start, const GtkTextIter& end) const
    {
        std::string copied;
        GtkTextIter at = start;
        while (gtk_text_iter_compare(&at, &end) < 0) {
            const bool skipped = gtk_text_iter_has_tag(&at, layoutOnly);
            GtkTextIter next = at;
            if (!gtk_text_iter_forward_to_tag_toggle(&next, layoutOnly) || gtk_text_iter_compare(&next, &end) > 0)
                next = end;
            if (!skipped) {
                gchar* piece = gtk_text_iter_get_visible_text(&at, &next);
                copied += piece;
                g_free(piece);
            }
            at = next;
        }
        return copied;
    }

    bool Selection(GtkTextIter& start, GtkTextIter& end) const
    {
        return gtk_text_buffer_get_selection_bounds(buffer, &start, &end) != FALSE;
    }

    // The selected text as a copy holds it; nothing without a selection.
    std::optional<std::string> CopiedSelection() const
    {
        GtkTextIter start, end;
        if (!Selection(start, end))
            return std::nullopt;
        return Copied(start, end);
    }

    // The primary selection holds the selected text while there is one, as
    // the buffer's own handling would, but without the layout-only
    // characters.
    void UpdatePrimary()
    {
        if (!gtk_widget_get_realized(GTK_WIDGET(view)))
            return;
        GtkClipboard* primary = Primary();
        GtkTextIter start, end;
        if (Selection(start, end)) {
            GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
            gtk_target_list_add_text_targets(targets, 0);
            gint count = 0;
            GtkTargetEntry* entries = gtk_target_table_new_from_list(targets, &count);
            gtk_clipboard_set_with_owner(primary, entries, static_cast<guint>(count), &GetPrimary, &ClearPrimary,
                                         G_OBJECT(view));
            gtk_target_table_free(entries, count);
            gtk_target_list_unref(targets);
        } else if (gtk_clipboard_get_owner(primary) == G_OBJECT(view)) {
            gtk_clipboard_clear(primary);
        }
    }

    static Native* Of(gpointer view) { return static_cast<Native*>(g_object_get_data(G_OBJECT(view), TranscriptKey)); }

    static void GetPrimary(GtkClipboard*, GtkSelectionData* data, guint, gpointer owner)
    {
        if (const Native* native = Of(owner)) {
            if (const std::optional<std::string> text = native->CopiedSelection())
                gtk_selection_data_set_text(data, text->c_str(), static_cast<gint>(text->size()));
        }
    }

    // Another program took the primary selection: the selection goes, as
    // with the buffer's own handling.
    static void ClearPrimary(GtkClipboard*, gpointer owner)
    {
        if (const Native* native = Of(owner)) {
            GtkTextIter insert;
            gtk_text_buffer_get_iter_at_mark(native->buffer, &insert, gtk_text_buffer_get_insert(native->buffer));
            gtk_text_buffer_move_mark(native->buffer, gtk_text_buffer_get_selection_bound(native->buffer), &insert);
        }
    }

    // The clipboard: the selected text without the layout-only characters,
    // instead of the buffer's copy.
    static void OnCopy(GtkTextView* view, gpointer data)
    {
        const std::optional<std::string> text = static_cast<const Native*>(data)->CopiedSelection();
        if (!text)
            return;
        gtk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD), text->c_str(),
                               static_cast<gint>(text->size()));
        g_signal_stop_emission_by_name(view, "copy-clipboard");
    }

    // A drag of the selection: its text replaces the one the view put in.
    static void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer self)
    {
        if (info != static_cast<guint>(GTK_TEXT_BUFFER_TARGET_INFO_TEXT))
            return;
        if (const std::optional<std::string> text = static_cast<const Native*>(self)->CopiedSelection())
            gtk_selection_data_set_text(data, text->c_str(), static_cast<gint>(text->size()));
    }

    // The view hands the primary selection to its buffer when it is
    // realized and takes it back when unrealized; while realized, this
    // transcript handles it instead.
    static void OnRealized(GtkWidget* view, gpointer self)
    {
        auto* native = static_cast<Native*>(self);
        gtk_text_buffer_remove_selection_clipboard(native->buffer,
                                                   gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
        native->UpdatePrimary();
    }
    static void OnUnrealize(GtkWidget* view, gpointer self)
    {
        auto* native = static_cast<Native*>(self);
        GtkClipboard* primary = gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY);
        if (gtk_clipboard_get_owner(primary) == G_OBJECT(view))
            gtk_clipboard_clear(primary);
        gtk_text_buffer_add_selection_clipboard(native->buffer, primary);
    }

    static void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer self)
    {
        if (mark == gtk_text_buffer_get_insert(buffer) || mark == gtk_text_buffer_get_selection_bound(buffer))
            static_cast<Native*>(self)->UpdatePrimary();
    }

    static void OnAdjustmentChanged(GtkAdjustment*, gpointer self)
    {
        if (const auto* native = static_cast<const Native*>(self); native->laidOut)
            native->laidOut();
    }
    static void OnValueChanged(GtkAdjustment*, gpointer self)
    {
        if (const auto* native = static_cast<const Native*>(self); native->moved)
            native->moved();
    }
};

TranscriptView::TranscriptView(wxTextCtrl* text) : m_native(std::make_unique<Native>())
{
    Native& n = *m_native;
    n.control = text;
    n.view = GTK_TEXT_VIEW(text->GetConnectWidget());
    n.buffer = GTK_TEXT_BUFFER(g_object_ref(gtk_text_view_get_buffer(n.view)));
    n.vertical = GTK_ADJUSTMENT(g_object_ref(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(n.view))));
    n.layoutOnly = gtk_text_buffer_create_tag(n.buffer, nullptr, nullptr);
    g_object_set_data(G_OBJECT(n.view), TranscriptKey, &n);

    // A drag offers the selection as text only: the buffer's own forms of it
    // (for other text views of this program) would carry every character.
    GtkTargetList* dragTargets = gtk_text_buffer_get_copy_target_list(n.buffer);
    gtk_target_list_remove(dragTargets, gdk_atom_intern_static_string("GTK_TEXT_BUFFER_CONTENTS"));
    gint formats = 0;
    GdkAtom* rich = gtk_text_buffer_get_serialize_formats(n.buffer, &formats);
    for (gint i = 0; i < formats; ++i)
        gtk_target_list_remove(dragTargets, rich[i]);
    g_free(rich);

    g_signal_connect(n.view, "copy-clipboard", G_CALLBACK(&Native::OnCopy), &n);
    g_signal_connect_after(n.view, "drag-data-get", G_CALLBACK(&Native::OnDragDataGet), &n);
    g_signal_connect_after(n.view, "realize", G_CALLBACK(&Native::OnRealized), &n);
    g_signal_connect(n.view, "unrealize", G_CALLBACK(&Native::OnUnrealize), &n);
    g_signal_connect_after(n.buffer, "mark-set", G_CALLBACK(&Native::OnMarkSet), &n);
    g_signal_connect(n.vertical, "changed", G_CALLBACK(&Native::OnAdjustmentChanged), &n);
    g_signal_connect(n.vertical, "value-changed", G_CALLBACK(&Native::OnValueChanged), &n);
    if (gtk_widget_get_realized(GTK_WIDGET(n.view)))
        Native::OnRealized(GTK_WIDGET(n.view), &n);
}

TranscriptView::~TranscriptView()
{
    Native& n = *m_native;
    g_signal_handlers_disconnect_by_data(n.view, &n);
    g_signal_handlers_disconnect_by_data(n.buffer, &n);
    g_signal_handlers_disconnect_by_data(n.vertical, &n);
    // The view goes on without this transcript: the primary selection back
    // to its buffer.
    if (gtk_widget_get_realized(GTK_WIDGET(n.view))) {
        GtkClipboard* primary = n.Primary();
        if (gtk_clipboard_get_owner(primary) == G_OBJECT(n.view))
            gtk_clipboard_clear(primary);
        gtk_text_buffer_add_selection_clipboard(n.buffer, primary);
    }
    g_object_set_data(G_OBJECT(n.view), TranscriptKey, nullptr);
    g_object_unref(n.vertical);
    g_object_unref(n.buffer);
}

void TranscriptView::Append(const std::string& text, const std::vector<TextRange>& layoutOnly, const wxTextAttr& style)
{
    Native& n = *m_native;
    if (text.empty() || g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) == FALSE)
        return;
    // Text inserted at the selection's end would extend it: the selection
    // is put back as it was.
    GtkTextIter insert, bound, end;
    gtk_text_buffer_get_iter_at_mark(n.buffer, &insert, gtk_text_buffer_get_insert(n.buffer));
    gtk_text_buffer_get_iter_at_mark(n.buffer, &bound, gtk_text_buffer_get_selection_bound(n.buffer));
    const gint insertAt = gtk_text_iter_get_offset(&insert);
    const gint boundAt = gtk_text_iter_get_offset(&bound);

    gtk_text_buffer_get_end_iter(n.buffer, &end);
    const gint start = gtk_text_iter_get_offset(&end);
    gtk_text_buffer_insert(n.buffer, &end, text.data(), static_cast<gint>(text.size()));
    const auto offset = [&](std::size_t byte) {
        return start + static_cast<gint>(g_utf8_pointer_to_offset(text.data(), text.data() + byte));
    };
    n.control->SetStyle(start, offset(text.size()), style);
    for (const TextRange& range : layoutOnly) {
        if (range.from >= range.to || range.to > text.size())
            continue;
        GtkTextIter from, to;
        gtk_text_buffer_get_iter_at_offset(n.buffer, &from, offset(range.from));
        gtk_text_buffer_get_iter_at_offset(n.buffer, &to, offset(range.to));
        gtk_text_buffer_apply_tag(n.buffer, n.layoutOnly, &from, &to);
    }

    if (insertAt != boundAt) {
        gtk_text_buffer_get_iter_at_offset(n.buffer, &insert, insertAt);
        gtk_text_buffer_get_iter_at_offset(n.buffer, &bound, boundAt);
        gtk_text_buffer_select_range(n.buffer, &insert, &bound);
    }
}

std::string TranscriptView::CopiedText(long from, long to) const
{
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(m_native->buffer, &start, static_cast<gint>(from));
    gtk_text_buffer_get_iter_at_offset(m_native->buffer, &end, static_cast<gint>(to));
    return m_native->Copied(start, end);
}

void TranscriptView::SetHandlers(std::function<void()> laidOut, std::function<void()> moved)
{
    m_native->laidOut = std::move(laidOut);
    m_native->moved = std::move(moved);
}

} // namespace korvanth::gui
