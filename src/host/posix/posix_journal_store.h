#pragma once
// The journal folder of a POSIX host: $XDG_STATE_HOME/kavro/, or
// ~/.local/state/kavro/ without it. The folder is the user's alone (0700),
// each journal too (0600), and no link is followed inside it.
#include <string>
#include <vector>

#include "editor/journal_store.h"

namespace kavro {

class PosixJournalStore : public JournalStore {
public:
    // The folder from the values of XDG_STATE_HOME and HOME (null when unset).
    PosixJournalStore(const char* xdg_state_home, const char* home);
    explicit PosixJournalStore(std::string folder) : folder_(std::move(folder)) {}

    std::string folder() override { return folder_; }
    int open(const std::string& name) override;
    bool append(int handle, const char* data, size_t n) override;
    bool sync(int handle) override;
    void close(int handle) override;
    bool read(const std::string& name, std::string& bytes) override;
    bool replace(const std::string& name, const std::string& bytes) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    std::vector<std::string> list() override;
    std::string modified_text(const std::string& name) override;
    std::string stamp() override;
    std::string error() override { return error_; }
    std::string session() override;
    bool in_use(const std::string& name) override;

private:
    // The folder, made when missing, as an open directory; -1 when it
    // cannot be made or is not the user's own plain folder.
    int open_folder(bool create);
    // A journal opened for reading, never through a link; -1 when it cannot be.
    int open_to_read(const std::string& name);
    bool failed(const std::string& what); // keeps errno's text; false
    std::string folder_; // ends in '/'; empty when there is no home
    std::string error_;
};

// The journal folder for these values of XDG_STATE_HOME and HOME ("" when neither is set).
std::string journal_folder(const char* xdg_state_home, const char* home);

} // namespace kavro
