#include "files/crypt.h"

#include <cstdint>

#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"

namespace kavro {

namespace {

constexpr int32_t SALT_WRAP = 20857;

} // namespace

void wipe_secret(std::string& s)
{
    for (char& c : s)
        c = '\0';
    s.clear();
}

void crypt_text(Editor& ed, char* text, size_t length)
{
    FileState& fs = ed.files;
    if (!text) {
        fs.crypt_key_state = static_cast<int32_t>(length);
        fs.crypt_salt = static_cast<int32_t>(length);
        return;
    }
    // Unsigned arithmetic wraps the 32-bit state as the cipher requires.
    uint32_t key = static_cast<uint32_t>(fs.crypt_key_state);
    int32_t salt = fs.crypt_salt;
    for (size_t i = 0; i < length; ++i) {
        int c = static_cast<signed char>(text[i]);
        if (c < 32 || c > 126)
            continue;
        int32_t k = static_cast<int32_t>(key);
        key = (key & 0x1FFFFFFFu) ^ (static_cast<uint32_t>(k >> 29) & 3u);
        int t = static_cast<int>(key % 95u);
        int nc = ((t - (c - 32)) % 95 + 95) % 95 + 32;
        if (++salt >= SALT_WRAP)
            salt = 0;
        key = 2u * key + static_cast<uint32_t>(c ^ nc) + static_cast<uint32_t>(salt);
        text[i] = static_cast<char>(nc);
    }
    fs.crypt_key_state = static_cast<int32_t>(key);
    fs.crypt_salt = salt;
}

void set_buffer_key(Editor& ed, Buffer* b, std::string typed)
{
    if (typed.size() > MAX_CRYPT_KEY)
        typed.resize(MAX_CRYPT_KEY);
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, typed.data(), typed.size());
    wipe_secret(b->crypt_key);
    b->crypt_key = typed;
    wipe_secret(typed);
}

void crypt_with_key(Editor& ed, const Buffer& b, char* text, size_t length)
{
    FileState& fs = ed.files;
    int32_t key_state = fs.crypt_key_state;
    int32_t salt = fs.crypt_salt;
    // As prepare_encryption starts: the stored key deciphered gives the
    // typed one, and enciphered again leaves the state as after it.
    std::string key = b.crypt_key;
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, key.data(), key.size());
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, key.data(), key.size());
    wipe_secret(key);
    crypt_text(ed, text, length);
    fs.crypt_key_state = key_state;
    fs.crypt_salt = salt;
}

Status set_encryption_key(Editor& ed, bool, int)
{
    bool echo = ed.vars.disinp;
    ed.vars.disinp = false;
    std::string key;
    Status s = prompt_reply(ed, "Encryption String: ", key, MAX_CRYPT_KEY);
    ed.vars.disinp = echo;
    if (s != Status::True) {
        wipe_secret(key);
        return s;
    }
    set_buffer_key(ed, ed.current_buffer(), std::move(key));
    message_write(ed, " ");
    return Status::True;
}

Status prepare_encryption(Editor& ed)
{
    FileState& fs = ed.files;
    fs.crypting = false;
    Buffer* b = ed.current_buffer();
    if (!(b->modes & MODE_CRYPT))
        return Status::True;
    if (b->crypt_key.empty()) {
        Status s = set_encryption_key(ed, false, 0);
        if (s != Status::True)
            return s;
        // An empty answer leaves no key: the file cannot be enciphered.
        if (b->crypt_key.empty())
            return Status::False;
    }
    fs.crypting = true;
    // Deciphering the stored form gives the typed key; enciphering it again
    // restores the stored form and leaves the state as after the typed key.
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, b->crypt_key.data(), b->crypt_key.size());
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, b->crypt_key.data(), b->crypt_key.size());
    return Status::True;
}

} // namespace kavro
