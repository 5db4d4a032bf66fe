// A whole editor fed a stream of keys, as in batch mode: restricted, its
// files in memory, with the caps of fuzz_editor.h.
#include <cstdint>
#include <string>

#include "support/fuzz_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kavro::fuzz::FuzzEditor fe({"-r", "notes.txt", "main.c"},
                               {{"/work/notes.txt", "Notes\nThe quick brown fox\n\tjumps over\n\nthe lazy dog.\n"},
                                {"/work/main.c", "int main(void)\n{\n    return (1 + [2]) * {3};\n}\n"}});
    fe.term.raw(std::string(reinterpret_cast<const char*>(data), size));
    fe.run_keys();
    return 0;
}
