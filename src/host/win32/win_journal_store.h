#pragma once
// The journal folder of the Windows host: %LOCALAPPDATA%\Kavrowrite\journal.
// The folder and the journals in it carry an access list that lets in the
// user alone, and no link is followed inside it. An editor keeps its
// journals open with writing shared with nobody, so another one sees them
// in use; a process that ended, however it ended, holds nothing. Kept free
// of <windows.h> so that the portable headers never see its macros.
#include <string>
#include <vector>

#include "editor/journal_store.h"

namespace kavro {

class WinJournalStore : public JournalStore {
public:
    // The folder below the value of LOCALAPPDATA ("" when unset: no journals).
    explicit WinJournalStore(const std::wstring& local_app_data);
    ~WinJournalStore() override;

    std::string folder() override;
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
    // The folder, made (with the user's access list) when create is set;
    // false when it is missing, cannot be made, or is a link.
    bool ready(bool create);
    std::wstring path_of(const std::string& name) const;
    bool failed(const std::string& what); // keeps the system's reason; false
    std::wstring folder_; // ends in '\'; empty when there is no LOCALAPPDATA
    std::vector<void*> handles_; // index = handle; null when free
    std::string error_;
};

} // namespace kavro
