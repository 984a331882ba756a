/*
 * Builds the message text for three common failures and throws the matching error kind, so callers
 * need no wording.
 */
#include "util/errors.h"

namespace corvane {

void ThrowListIndexError(long long index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void ThrowStreamReadError()
{
    throw EReadError("Stream read error");
}

void ThrowCannotCreateFile(const std::string& path)
{
    throw EFCreateError("Cannot create file " + path);
}

} // namespace corvane
