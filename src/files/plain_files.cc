/*
 * Turns what stat reports about a name, or the file system's last failure, into a short reason,
 * where an empty string means no objection. The read check and the write check share the test of
 * the file's kind but part when stat fails: the first tells a missing file from other failures,
 * the second returns empty for both.
 */
#include "files/plain_files.h"

#include "editor/editor.h"
#include "editor/file_system.h"
#include "files/file_io.h"

namespace kavro {

namespace {

std::string kind_reason(const FileInfo& info)
{
    if (info.is_dir)
        return "it is a folder";
    if (info.is_special)
        return "not a plain file";
    return "";
}

} // namespace

std::string last_failure_text(Editor& ed)
{
    FileSystem* sys = file_system(ed);
    if (!sys)
        return "no file system";
    std::string text = sys->error_text();
    if (!text.empty())
        return text;
    switch (sys->last_error_kind()) {
    case FS_NOT_FOUND: return "No such file or directory";
    case FS_ACCESS: return "Permission denied";
    case FS_NO_SPACE: return "No space left on device";
    case FS_NAME_TOO_LONG: return "File name too long";
    default: return "Error # " + std::to_string(sys->last_error());
    }
}

std::string unreadable_reason(Editor& ed, const std::string& name, bool& missing)
{
    missing = false;
    FileSystem* sys = file_system(ed);
    if (!sys)
        return "";
    FileInfo info;
    if (sys->stat(name, info, true) == 0)
        return kind_reason(info);
    // The failure kind belongs to the stat just made, so no other file system call may come
    // between.
    if (sys->last_error_kind() == FS_NOT_FOUND) {
        missing = true;
        return "";
    }
    return last_failure_text(ed); // a folder on the way that may not be searched, a loop of links
}

std::string unwritable_reason(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    FileInfo info;
    if (!sys || sys->stat(name, info, true) != 0)
        return "";
    return kind_reason(info);
}

} // namespace kavro
