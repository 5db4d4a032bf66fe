#pragma once
// A journal folder in memory, which counts what is done to it and can be
// made to run out of room.
#include <map>
#include <string>
#include <vector>

#include "editor/journal_store.h"

namespace kavro::testing {

class MemoryJournalStore : public JournalStore {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> times; // modified_text of each file
    long room = -1;     // bytes that can still be appended (-1: no limit); then "No space left on device"
    bool fail_open = false;
    int appends = 0;
    int syncs = 0;
    // Journals are in use while a handle on them is open, as a running
    // editor holds its own (off: none is ever in use).
    bool track_use = false;
    std::map<std::string, int> held;
    std::string now = "20261224-120000";
    std::string time_text = "2026-12-24 12:00:00";

    std::string folder() override { return "/state/kavro/"; }
    int open(const std::string& name) override
    {
        if (fail_open) {
            error_ = "Permission denied";
            return -1;
        }
        files[name];
        times[name] = time_text;
        handles_.push_back(name);
        ++held[name];
        return static_cast<int>(handles_.size()) - 1;
    }
    bool append(int handle, const char* data, size_t n) override
    {
        ++appends;
        std::string& f = files[handles_.at(static_cast<size_t>(handle))];
        if (room >= 0 && static_cast<long>(n) > room) {
            f.append(data, static_cast<size_t>(room)); // the write stops where the disk is full
            room = 0;
            error_ = "No space left on device";
            return false;
        }
        if (room >= 0)
            room -= static_cast<long>(n);
        f.append(data, n);
        return true;
    }
    bool sync(int) override
    {
        ++syncs;
        return true;
    }
    void close(int handle) override
    {
        std::string& name = handles_.at(static_cast<size_t>(handle));
        if (!name.empty() && --held[name] == 0)
            held.erase(name);
        name.clear();
    }
    bool in_use(const std::string& name) override { return track_use && held.count(name) > 0; }
    bool read(const std::string& name, std::string& bytes) override
    {
        auto it = files.find(name);
        if (it == files.end())
            return false;
        bytes = it->second;
        return true;
    }
    bool replace(const std::string& name, const std::string& bytes) override
    {
        files[name] = bytes;
        times[name] = time_text;
        return true;
    }
    bool remove(const std::string& name) override
    {
        times.erase(name);
        return files.erase(name) > 0;
    }
    bool rename(const std::string& from, const std::string& to) override
    {
        auto it = files.find(from);
        if (it == files.end())
            return false;
        files[to] = it->second;
        times[to] = times[from];
        if (held.count(from)) { // the lock is on the file, whatever its name
            held[to] = held[from];
            held.erase(from);
        }
        files.erase(from);
        times.erase(from);
        return true;
    }
    std::vector<std::string> list() override
    {
        std::vector<std::string> names;
        for (auto& [name, bytes] : files)
            names.push_back(name);
        return names;
    }
    std::string modified_text(const std::string& name) override
    {
        auto it = times.find(name);
        return it == times.end() ? "" : it->second;
    }
    std::string stamp() override { return now; }
    std::string error() override { return error_; }

    // The names of the journals (open ones included), in order.
    std::vector<std::string> names() { return list(); }

private:
    std::vector<std::string> handles_;
    std::string error_;
};

} // namespace kavro::testing
