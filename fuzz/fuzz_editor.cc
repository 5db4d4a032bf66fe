// A whole editor fed a stream of keys, as in batch mode: restricted, its
// files in memory, with the caps of fuzz_editor.h.
#include <cstdint>
#include <string>

#include "support/fuzz_editor.h"
// This program's operator new can fail the Nth allocation (never the editor's).
#include "../tests/support/failing_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kavro::fuzz::FuzzEditor fe({"-r", "notes.txt", "main.c"},
                               {{"/work/notes.txt", "Notes\nThe quick brown fox\n\tjumps over\n\nthe lazy dog.\n"},
                                {"/work/main.c", "int main(void)\n{\n    return (1 + [2]) * {3};\n}\n"}});
    // Memory running out: an input that begins 0xFF 'M' n0 n1 fails the
    // allocation 1 + n0 + 256 n1 of its keys, and the editor must go on.
    long fail_at = 0;
    if (size >= 4 && data[0] == 0xFF && data[1] == 'M') {
        fail_at = 1 + data[2] + 256L * data[3];
        data += 4;
        size -= 4;
        fe.ed.store.fail_alloc = failing_allocator::hook();
    }
    fe.term.raw(std::string(reinterpret_cast<const char*>(data), size));
    failing_allocator::arm(fail_at);
    fe.run_keys();
    failing_allocator::disarm();
    return 0;
}
