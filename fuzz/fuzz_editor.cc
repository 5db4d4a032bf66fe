// A whole editor fed a stream of keys, as in batch mode: restricted, its
// files in memory, with the caps of fuzz_editor.h. An input with a header
// (see fuzz_editor.h) may run in UTF-8 text, where after every key each
// buffer must still be valid UTF-8 and point on a character's start; may
// run hooks; and may set numeric variables to extreme values first.
#include <cstdint>
#include <string>

#include "macro/exec.h"
#include "support/fuzz_editor.h"
// This program's operator new can fail the Nth allocation (never the editor's).
#include "../tests/support/failing_allocator.h"

namespace {

const char* const notes_8bit = "Notes\nThe quick brown fox\n\tjumps over\n\nthe lazy dog.\n";
const char* const notes_utf8 = "Notes \xc3\xa9t\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\n"
                               "The quick stra\xc3\x9f" "e caf\xc3\xa9 cafe\xcc\x81 fox\n"
                               "\tjumps \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd over \xf0\x9f\x87\xb7\xf0\x9f\x87\xa9\n"
                               "\n"
                               "\xc3\x89" "COLE \xc3\x9c" "BER \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 "
                               "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xc9\x90 tail\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Memory running out: an input that begins 0xFE 'M' n0 n1 (before any
    // header) fails the allocation 1 + n0 + 256 n1 of its keys, and the
    // editor must go on.
    long fail_at = 0;
    if (input.size() >= 4 && static_cast<unsigned char>(input[0]) == 0xFE && input[1] == 'M') {
        fail_at = 1 + static_cast<unsigned char>(input[2]) + 256L * static_cast<unsigned char>(input[3]);
        input.remove_prefix(4);
    }
    kavro::fuzz::InputHeader header = kavro::fuzz::take_header(input);
    const bool utf8 = header.options & kavro::fuzz::OPT_UTF8;
    kavro::fuzz::FuzzEditor fe({"-r", "notes.txt", "main.c"},
                               {{"/work/notes.txt", utf8 ? notes_utf8 : notes_8bit},
                                {"/work/main.c", "int main(void)\n{\n    return (1 + [2]) * {3};\n}\n"}});
    if (utf8) {
        kavro::run_command_line(fe.ed, "set $encoding UTF-8");
        fe.term.utf8.on = fe.ed.store.utf8;
    }
    kavro::fuzz::apply_header(fe.ed, header);
    fe.term.raw(utf8 ? kavro::fuzz::utf8_keys(input) : std::string(input));
    if (fail_at)
        fe.ed.store.fail_alloc = failing_allocator::hook();
    failing_allocator::arm(fail_at);
    fe.run_keys();
    failing_allocator::disarm();
    return 0;
}
