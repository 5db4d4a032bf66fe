/*
 * Frees undo history, either all of a buffer's or just its oldest entry, and keeps undo_count in
 * step with the chain.
 */
#include "core/undo.h"

#include "core/editor.h"

namespace kavro {

void undo_record(Editor&, int, int32_t, int, std::string_view) {}

void undo_clear(Editor&, Buffer* b)
{
    while (b->undo_list) {
        UndoEntry* e = b->undo_list;
        b->undo_list = e->next;
        delete e;
    }
    b->undo_count = 0;
}

bool undo_drop_oldest(Buffer* b)
{
    if (!b->undo_list)
        return false;
    UndoEntry** pp = &b->undo_list;
    // Ends on the link to the last entry, which is undo_list itself when there is only one.
    while ((*pp)->next)
        pp = &(*pp)->next;
    delete *pp;
    *pp = nullptr;
    --b->undo_count;
    return true;
}

} // namespace kavro
