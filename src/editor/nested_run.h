#pragma once
// The bound on nested executions of macro buffers and hooks.

namespace kavro {

struct Editor;

// One nested execution of a macro buffer or a hook, counted in the macro
// state while it lives. Past MACRO_DEPTH_MAX of them it is refused with
// "%Macros nested too deeply", so that no chain of procedures, hooks and
// the commands they run can use up the stack.
class NestedRun {
public:
    explicit NestedRun(Editor& ed);
    ~NestedRun();
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;
    bool refused() const { return refused_; }

private:
    Editor& ed_;
    bool refused_;
};

} // namespace kavro
