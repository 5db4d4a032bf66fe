// The file reader and writer: bytes become a buffer and the buffer becomes
// bytes again, as the line rules say. A line ends at a line feed, with the
// carriage returns and line feeds before it dropped; a last line without
// one is read all the same; each line is written with the line end that
// $lterm gives (when it is empty, the one every line of the file had, CR LF
// or a line feed, else a line feed). In CRYPT mode the bytes are
// deciphered on reading and enciphered on writing, which gives the same
// bytes back. Input: a flags byte, the key, a zero byte, the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "text/text_store.h"
#include "support/fuzz_editor.h"

namespace {

using namespace kavro;

std::vector<std::string> lines_of(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        std::string line(bytes.substr(0, nl));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        bytes.remove_prefix(nl + 1);
    }
    return lines;
}

// The line end every line of the file had, when $lterm is empty.
std::string kept_line_end(std::string_view bytes)
{
    size_t crlf = 0, lf = 0;
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
        ++(at > 0 && bytes[at - 1] == '\r' ? crlf : lf);
    return crlf > 0 && lf == 0 ? "\r\n" : "\n";
}

std::vector<std::string> buffer_lines(const Buffer* b)
{
    std::vector<std::string> lines;
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        lines.emplace_back(lp->text(), static_cast<size_t>(lp->used));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    auto parts = fuzz::split_input(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                                   std::string_view("\0", 1), 2);
    std::string key(parts[0]);
    std::string_view file = parts.size() > 1 ? parts[1] : std::string_view();
    const bool crypt = (flags & 1) && !key.empty();
    static const char* const line_ends[] = {"", "\r\n", "\n", "\r"};
    const std::string lterm = line_ends[(flags >> 1) & 3];

    fuzz::FuzzEditor fe({}, {{"/work/in.txt", std::string(file)}});
    Editor& ed = fe.ed;
    Buffer* b = ed.current_buffer();
    if (crypt) {
        b->modes |= MODE_CRYPT;
        set_buffer_key(ed, b, key);
    }
    ed.vars.lterm = lterm;
    if (read_into_buffer(ed, "/work/in.txt", false) != Status::True)
        std::abort(); // an existing file did not read
    std::vector<std::string> expected = lines_of(file);
    if (!crypt && buffer_lines(b) != expected)
        std::abort(); // the lines are not the file's lines
    if (write_buffer(ed, "/work/out.txt", "w") != Status::True)
        std::abort();
    std::string written;
    for (const std::string& line : expected)
        written += line + (lterm.empty() ? kept_line_end(file) : lterm);
    if (fe.files.files["/work/out.txt"] != written)
        std::abort(); // writing did not give back the bytes the lines stand for
    return 0;
}
