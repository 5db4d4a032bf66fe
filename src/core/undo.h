#pragma once
// Undo: every change is recorded per buffer, newest entry first.
#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/status.h"

namespace kavro {

struct UndoEntry {
    UndoEntry* next = nullptr; // the next older entry
    int32_t kind = 0;
    int32_t line = 0;
    int32_t offset = 0;
    int32_t count = 0;
    std::string data;
};

void undo_clear(Editor& ed, Buffer* b);
// Frees the oldest entry of the buffer's history; false when it had none.
bool undo_drop_oldest(Buffer* b);

Status undo(Editor& ed, bool f, int n);
Status delete_undos(Editor& ed, bool f, int n);
Status list_undos(Editor& ed, bool f, int n);

} // namespace kavro
