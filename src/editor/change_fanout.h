#pragma once
// The text layer tells one observer of each change; this one passes the
// news on to every subsystem that follows the text (the journal, the
// language servers).
#include <array>

#include "text/undo.h"

namespace kavro {

class ChangeFanout : public ChangeObserver {
public:
    void add(ChangeObserver* o)
    {
        for (ChangeObserver*& slot : to_)
            if (!slot) {
                slot = o;
                return;
            }
    }
    void remove(ChangeObserver* o)
    {
        for (ChangeObserver*& slot : to_)
            if (slot == o)
                slot = nullptr;
    }
    void changed(TextCore& ed, Buffer& b, const TextChange& c) override
    {
        for (ChangeObserver* o : to_)
            if (o)
                o->changed(ed, b, c);
    }
    void cleared(TextCore& ed, Buffer& b) override
    {
        for (ChangeObserver* o : to_)
            if (o)
                o->cleared(ed, b);
    }
    void renumbered(TextCore& ed, Buffer& b) override
    {
        for (ChangeObserver* o : to_)
            if (o)
                o->renumbered(ed, b);
    }
    void history(TextCore& ed, Buffer& b, int news, int32_t line, int32_t offset) override
    {
        for (ChangeObserver* o : to_)
            if (o)
                o->history(ed, b, news, line, offset);
    }

private:
    std::array<ChangeObserver*, 4> to_{};
};

} // namespace kavro
