#pragma once
// KeyCode: the low byte is the character or key letter, the rest are modifier bits.
#include <cstdint>
#include <string>

namespace kavro {

using KeyCode = int32_t;

constexpr KeyCode KEY_CTRL = 0x0100;  // "^"
constexpr KeyCode KEY_META = 0x0200;  // "M-"
constexpr KeyCode KEY_CTLX = 0x0400;  // "^X"
constexpr KeyCode KEY_SPEC = 0x0800;  // "FN": function and cursor keys
constexpr KeyCode KEY_MOUSE = 0x1000; // "MS": mouse action letter in the low byte
constexpr KeyCode KEY_SHIFT = 0x2000; // "S-"
constexpr KeyCode KEY_ALT = 0x4000;   // "A-"

// A typed character of UTF-8 text beyond ASCII. Its code point is kept in
// the low byte and in bits 15 to 27, clear of the modifier bits, so that no
// test of a modifier mistakes a character for a key.
constexpr KeyCode KEY_UNICODE = 0x40000000;
constexpr bool is_unicode_key(KeyCode k) { return (k & KEY_UNICODE) != 0; }
constexpr KeyCode unicode_key(int32_t cp) { return KEY_UNICODE | (cp & 0xFF) | ((cp >> 8) << 15); }
constexpr int32_t key_code_point(KeyCode k) { return (k & 0xFF) | (((k >> 15) & 0x1FFF) << 8); }

constexpr KeyCode spec(char c) { return KEY_SPEC | static_cast<unsigned char>(c); }
constexpr int key_char(KeyCode k) { return k & 0xFF; }

struct TextCore;

// The text form of key codes: "^X^F", "M-^H", "A-^F4", "S-MSb", "^Home".
std::string key_to_text(KeyCode k);
KeyCode text_to_key(const std::string& text);                     // upper case as the initial case tables
KeyCode text_to_key(const TextCore& ed, const std::string& text); // upper case as the editor's tables

} // namespace kavro
