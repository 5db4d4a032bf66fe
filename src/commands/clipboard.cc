/*
 * Moves text between the buffer and the host's clipboard, turning line ends from the editor's form
 * to line feeds and back. Copying and cutting share region_to_clipboard, and cutting deletes only
 * after the host has taken the text. Inserting builds the converted text once and repeats it.
 */
#include "commands/clipboard.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "text/line_edit.h"

namespace kavro {

Status region_to_clipboard(Editor& ed, const Region& r)
{
    if (r.size <= 0)
        return Status::True;
    std::string text;
    text.reserve(static_cast<size_t>(r.size));
    const Line* lp = r.start_line;
    int32_t off = r.start_offset;
    long ends = 0;
    // left counts a line end as one character, as the region's size does, so a region may begin or
    // end inside a line.
    for (long left = r.size; left > 0;) {
        if (off == lp->used) {
            text += '\n';
            // Ticks at the first line end and at every eleventh after it, to show progress on long
            // regions.
            if (ends++ % 11 == 0)
                ed.host.busy_tick(1);
            lp = lp->next;
            off = 0;
            --left;
        } else {
            long run = std::min<long>(left, lp->used - off);
            text.append(lp->text() + off, static_cast<size_t>(run));
            off += static_cast<int32_t>(run);
            left -= run;
        }
    }
    return to_status(ed.host.clipboard_put(ed, text));
}

Status clip_region(Editor& ed, bool, int)
{
    Region r;
    Status s = get_region(ed, r);
    if (s != Status::True)
        return s;
    s = region_to_clipboard(ed, r);
    if (s == Status::True)
        message_write(ed, "[region copied]");
    return s;
}

Status cut_region(Editor& ed, bool, int)
{
    Region r;
    Status s = get_editable_region(ed, r);
    if (s != Status::True)
        return s;
    s = region_to_clipboard(ed, r);
    if (s != Status::True)
        return s;
    // The deletion runs forward, so point must be at the region's start, whichever end it was on.
    goto_region_start(ed, r);
    return delete_chars(ed, r.size, false);
}

Status insert_clip(Editor& ed, bool, int n)
{
    if (ed.current_buffer()->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    std::string clip;
    if (!ed.host.clipboard_get(ed, clip))
        return Status::False;
    // Line feeds end lines and carriage returns are dropped, so both line
    // ends give the same lines; the insertion primitive takes 0x0D as its line end.
    std::string text;
    text.reserve(clip.size());
    for (char c : clip) {
        if (c == '\n')
            text += '\r';
        else if (c != '\r')
            text += c;
    }
    TextWindow* w = ed.current_window();
    // The line before is remembered because the insertion may split or replace point's own line;
    // before->next then finds where the new text starts.
    Line* before = w->dot_line->prev;
    int32_t offset = w->dot_offset;
    // A count of 0 or less inserts nothing and still succeeds.
    for (int i = 0; i < n && !text.empty(); ++i) {
        Status s = insert_text(ed, text);
        if (s != Status::True)
            return Status::False;
    }
    if (ed.vars.yankflag && n > 0) {
        w->dot_line = before->next;
        w->dot_offset = offset;
        w->flags |= WIN_MOVE;
    }
    return Status::True;
}

} // namespace kavro
