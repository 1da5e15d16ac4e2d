#pragma once

#include <stdexcept>
#include <string>

namespace kavrinhost
{
/** A failure that ends the current command: the message is printed as one line on stderr. */
class HostError : public std::runtime_error
{
public:
    enum class Kind
    {
        error,      // the bundle, a file or the arguments are unusable
        checkFailed // everything ran, but what was checked did not hold
    };

    explicit HostError (const std::string& message, Kind kindToUse = Kind::error)
        : std::runtime_error (message), kind (kindToUse) {}

    Kind getKind() const noexcept { return kind; }

private:
    Kind kind;
};
} // namespace kavrinhost
