#pragma once
// The cipher of CRYPT buffers: a stream cipher over the printable ASCII
// characters that enciphers and deciphers with the same routine.
#include <cstddef>
#include <string>

#include "text/status.h"

namespace kavro {

struct Editor;
struct Buffer;

// With no text, resets the state to `length` (callers pass 0); otherwise
// runs the cipher over `length` bytes in place.
void crypt_text(Editor& ed, char* text, size_t length);
// Before a read, insert or write: sets the file layer's encryption flag for
// a CRYPT buffer, asking for its key when it has none.
Status prepare_encryption(Editor& ed);
// Stores a typed key in a buffer, enciphered as set-encryption-key does.
void set_buffer_key(Editor& ed, Buffer* b, std::string typed);
// Runs the cipher over `length` bytes in place from the start of the
// buffer's key, as a read or write of the whole file does (enciphering and
// deciphering are one); the state of a read or write under way stays as it
// was. The buffer must have a key.
void crypt_with_key(Editor& ed, const Buffer& b, char* text, size_t length);
// Overwrites a secret before its memory is given back.
void wipe_secret(std::string& s);

// Commands.
Status set_encryption_key(Editor& ed, bool f, int n);

} // namespace kavro
