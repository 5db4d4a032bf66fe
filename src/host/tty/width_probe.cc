/*
 * Finds out how wide the terminal draws two emoji sequences by writing them and reading back where
 * the cursor stopped. The replies arrive on the same input as the user's keys, so the reader cuts
 * them out of what it has read and hands the remaining bytes to the caller. Only their order tells
 * the two replies apart: the first belongs to the first string written. Sending and collecting can
 * be called separately, the send first, and no state is kept here between the two.
 */
#include "host/tty/width_probe.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace kavro {

namespace {

const char* const THUMB = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"; // U+1F44D U+1F3FD
const char* const HEART = "\xe2\x9d\xa4\xef\xb8\x8f";         // U+2764 U+FE0F

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::optional<EmojiWidths> emoji_widths_setting(std::string_view value)
{
    std::string v;
    for (char c : value)
        v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "clusters")
        return EmojiWidths::CLUSTERS;
    if (v == "codepoints")
        return EmojiWidths::CODE_POINTS;
    return std::nullopt;
}

std::string width_probe_request()
{
    // Each carriage return puts the cursor in column 1, so the reported column depends only on the
    // width of the string. The terminal works through the bytes in order, so the erasing at the
    // end cannot disturb the reports.
    return std::string("\r") + THUMB + "\x1b[6n\r" + HEART + "\x1b[6n\r\x1b[2K";
}

std::vector<int> take_cursor_reports(std::string& input)
{
    std::vector<int> columns;
    std::string rest;
    size_t i = 0;
    while (i < input.size()) {
        if (input[i] == '\x1b' && i + 1 < input.size() && input[i + 1] == '[') {
            size_t j = i + 2;
            long row = 0, col = 0;
            bool row_digits = false, col_digits = false;
            // The limit stops the sum long before it could overflow; a longer number then fails
            // the test for the separator and stays in the input.
            while (j < input.size() && std::isdigit(static_cast<unsigned char>(input[j])) && row < 100000) {
                row = row * 10 + (input[j++] - '0');
                row_digits = true;
            }
            if (row_digits && j < input.size() && input[j] == ';') {
                ++j;
                while (j < input.size() && std::isdigit(static_cast<unsigned char>(input[j])) && col < 100000) {
                    col = col * 10 + (input[j++] - '0');
                    col_digits = true;
                }
                if (col_digits && j < input.size() && input[j] == 'R') {
                    columns.push_back(static_cast<int>(col));
                    i = j + 1;
                    continue;
                }
            }
        }
        // Only the one byte is passed over when no report matches, so a report cut short stays
        // complete in the input and can match once more bytes are appended.
        rest += input[i++];
    }
    input = std::move(rest);
    return columns;
}

std::optional<EmojiWidths> emoji_widths_from_columns(int thumb_column, int heart_column)
{
    // Columns count from 1: reports of 3 and 3 mean widths 2 and 2, while 5 and 2 mean 4 and 1.
    int thumb = thumb_column - 1, heart = heart_column - 1;
    if (thumb == 2 && heart == 2)
        return EmojiWidths::CLUSTERS;
    if (thumb == 4 && heart == 1)
        return EmojiWidths::CODE_POINTS;
    if (thumb == 2 || thumb == 4)
        return thumb == 2 ? EmojiWidths::CLUSTERS : EmojiWidths::CODE_POINTS;
    return std::nullopt;
}

bool send_width_probe(int out_fd) { return write_all(out_fd, width_probe_request()); }

std::optional<EmojiWidths> probe_emoji_widths(int in_fd, int out_fd, int timeout_ms, std::string& typed)
{
    if (!send_width_probe(out_fd))
        return std::nullopt;
    return collect_width_reports(in_fd, timeout_ms, typed);
}

std::optional<EmojiWidths> collect_width_reports(int in_fd, int timeout_ms, std::string& typed)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole wait, so interrupted calls and stray keys do not lengthen it.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string input;
    std::vector<int> columns;
    while (columns.size() < 2) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{in_fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(p.revents & POLLIN))
            break;
        char buf[256];
        ssize_t n = ::read(in_fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        input.append(buf, static_cast<size_t>(n));
        for (int c : take_cursor_reports(input))
            columns.push_back(c);
    }
    // Done before the count is checked, so typed keys reach the caller even when the terminal did
    // not answer.
    typed += input;
    if (columns.size() < 2)
        return std::nullopt;
    return emoji_widths_from_columns(columns[0], columns[1]);
}

} // namespace kavro
