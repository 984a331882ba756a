// The error family every layer raises. Each error carries the text shown to
// the user and the name of its kind, which the importer shows in one place
// ("EFOpenError - Could not open model: ..."), so the kind is data rather
// than something read back from RTTI.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : Exception("Exception", message) { }

    const std::string& Message() const { return message_; }
    const std::string& KindName() const { return kind_; }

protected:
    Exception(const char* kind, const std::string& message)
        : std::runtime_error(message), kind_(kind), message_(message)
    {
    }

private:
    std::string kind_;
    std::string message_;
};

// A file could not be opened.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& message) : Exception("EFOpenError", message) { }
};

// A file or stream delivered fewer bytes than asked for.
class EReadError : public Exception {
public:
    explicit EReadError(const std::string& message) : Exception("EReadError", message) { }
};

// An index outside a list.
class EListError : public Exception {
public:
    explicit EListError(const std::string& message) : Exception("EListError", message) { }
};

// A file could not be created.
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& message) : Exception("EFCreateError", message) { }
};

// A module resource is missing.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& message) : Exception("EResNotFound", message) { }
};

// A run the user interrupted stopped before it was complete; what it had
// made is whole or gone. Callers end the run and say it was interrupted.
class Interrupted : public Exception {
public:
    explicit Interrupted(const std::string& message = "interrupted") : Exception(message) { }
};

// "List index out of bounds (%d)" for the given index.
[[noreturn]] void ThrowListIndexError(long long index);

// "Stream read error": a read stopped short.
[[noreturn]] void ThrowStreamReadError();

// "Cannot create file %s" for the given path.
[[noreturn]] void ThrowCannotCreateFile(const std::string& path);

} // namespace corvane
