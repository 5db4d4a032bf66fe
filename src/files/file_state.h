#pragma once
// State of the file layer and of file locking.
namespace kavro {

struct FileState {
};

} // namespace kavro
