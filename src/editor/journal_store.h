#pragma once
// Where the journals of unsaved changes are kept: a folder of the user's
// own, outside the folders of the files. Only the hosts implement it; the
// tests use one in memory that can be made to fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

class JournalStore {
public:
    virtual ~JournalStore() = default;

    // The folder, as the user would type it (for messages and the help).
    virtual std::string folder() = 0;

    // Opens the journal of that name for appending, creating it and the
    // folder when needed, readable by the owner alone; never through a
    // link. A handle >= 0, or -1 with the reason in error().
    virtual int open(const std::string& name) = 0;
    // Appends all n bytes; false when they could not all be written.
    virtual bool append(int handle, const char* data, size_t n) = 0;
    // Makes what was appended survive a power cut; false on failure.
    virtual bool sync(int handle) = 0;
    virtual void close(int handle) = 0;

    // The whole journal; false when there is none (or it is not a plain file).
    virtual bool read(const std::string& name, std::string& bytes) = 0;
    // Replaces the journal by these bytes in one step.
    virtual bool replace(const std::string& name, const std::string& bytes) = 0;
    virtual bool remove(const std::string& name) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // The names of the files in the folder.
    virtual std::vector<std::string> list() = 0;

    // When the journal was last written, as local time for people ("" when unknown).
    virtual std::string modified_text(const std::string& name) = 0;
    // The local time now, to mark a journal kept aside: "20261224-211431".
    virtual std::string stamp() = 0;
    // Why the last operation failed.
    virtual std::string error() = 0;

    // This editor's part of its journals' names, so that two editors on one
    // file never share a journal: the process id ("" where there is none).
    virtual std::string session() { return ""; }
    // True while a running editor holds the journal open (it keeps an
    // advisory lock on it while it is live): it is never offered then.
    virtual bool in_use(const std::string& name) { (void)name; return false; }
};

} // namespace kavro
