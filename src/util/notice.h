// What the user is told about a problem: how grave it is, what it is about,
// what happened, and what became of it, kept apart. Code that
// decides on a problem (or words it into another message) reads the parts;
// the text is made from them only to be shown, never searched or taken
// apart again.
#pragma once

#include <string>

namespace corvane {

enum class Severity {
    Note,  // the work went on as well as it could
    Error, // something asked for was not made (a texture not written)
};

struct Notice {
    Severity severity = Severity::Note;
    std::string where;       // what it is about ("level 0", a texture's name); may be empty
    std::string what;        // what happened
    std::string consequence; // what became of it ("left out"); may be empty

    // "<where>: <what>; <consequence>", each part only when it is there.
    std::string Text() const
    {
        std::string text = where.empty() ? what : where + ": " + what;
        if (!consequence.empty())
            text += "; " + consequence;
        return text;
    }
};

} // namespace corvane
