// Options that take one of a few names, each standing for a value: the names
// are listed in the help, and any other value is refused before a command
// runs (exit 2), naming the values that are accepted.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

namespace corvane::cli {

template <class Value> using NamedValues = std::vector<std::pair<std::string, Value>>;

// Checks the text against the names, then maps it to its value. `Target`
// is the value's type or an optional of it.
template <class Value, class Target>
CLI::Option* AddChoice(CLI::App& command, const std::string& name, Target& target, const NamedValues<Value>& names,
                       const std::string& help)
{
    std::vector<std::string> keys;
    for (const auto& named : names)
        keys.push_back(named.first);
    // Transforms run in the reverse order of adding: the name check first.
    return command.add_option(name, target, help)
        ->transform(CLI::CheckedTransformer(names).description(""))
        ->transform(CLI::IsMember(keys));
}

} // namespace corvane::cli
