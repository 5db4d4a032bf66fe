// The terminal key decoder: bytes in, key codes out. Decoding the bytes at
// once or in pieces gives the same events, and every key code that comes
// out has a text form that reads back as the same code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "editor/bindings.h"
#include "editor/keys.h"
#include "host/tty/key_decoder.h"
#include "support/fuzz_editor.h"

namespace {

using kavro::InputEvent;

// Neighbouring key events, and neighbouring pastes, joined: how the bytes
// are grouped into events does not matter, only what they are.
std::vector<InputEvent> joined(const std::vector<InputEvent>& events)
{
    std::vector<InputEvent> out;
    for (const InputEvent& e : events) {
        if (!out.empty() && !e.mouse && !out.back().mouse && e.paste == out.back().paste)
            out.back().bytes += e.bytes;
        else
            out.push_back(e);
    }
    return out;
}

bool same(const std::vector<InputEvent>& events_a, const std::vector<InputEvent>& events_b)
{
    const std::vector<InputEvent> a = joined(events_a), b = joined(events_b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.paste != y.paste || x.mouse != y.mouse || x.bytes != y.bytes)
            return false;
        if (x.mouse && (x.report.button != y.report.button || x.report.press != y.report.press ||
                        x.report.release != y.report.release || x.report.motion != y.report.motion ||
                        x.report.wheel != y.report.wheel || x.report.col != y.report.col ||
                        x.report.row != y.report.row))
            return false;
    }
    return true;
}

// Decodes the bytes fed in pieces of the given sizes (cycling), the delay
// after an ESC passing only at the end.
std::vector<InputEvent> decode(std::string_view bytes, bool utf8, std::string_view sizes)
{
    kavro::KeyDecoder d(utf8);
    std::vector<InputEvent> out;
    size_t k = 0;
    while (!bytes.empty()) {
        size_t n = sizes.empty() ? bytes.size() : 1 + static_cast<unsigned char>(sizes[k++ % sizes.size()]) % 8;
        n = std::min(n, bytes.size());
        d.feed(bytes.substr(0, n));
        bytes.remove_prefix(n);
        for (InputEvent& e : d.decode(false))
            out.push_back(std::move(e));
    }
    for (InputEvent& e : d.decode(true))
        out.push_back(std::move(e));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool utf8 = data[0] & 1;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first up to 4 bytes after the flags choose the pieces.
    std::string_view sizes = rest.substr(0, std::min<size_t>(4, rest.size()));
    std::string_view bytes = rest.substr(sizes.size());

    std::vector<InputEvent> whole = decode(bytes, utf8, "");
    std::vector<InputEvent> pieces = decode(bytes, utf8, sizes);
    if (!same(whole, pieces))
        std::abort(); // decoding depends on how the bytes arrived

    // The key shapes, read as the command loop reads keys.
    kavro::fuzz::FuzzEditor fe;
    for (const InputEvent& e : whole)
        if (!e.paste && !e.mouse)
            fe.term.raw(e.bytes);
    while (!fe.term.input_exhausted()) {
        kavro::KeyCode k = kavro::get_key(fe.ed);
        if (k & kavro::KEY_MOUSE)
            continue;
        std::string text = kavro::key_to_text(k);
        if (kavro::text_to_key(text) != k) {
            std::fprintf(stderr, "key %#x text '%s' reads as %#x\n", k, text.c_str(), kavro::text_to_key(text));
            std::abort();
        } // the text form of a key names another key
    }
    return 0;
}
