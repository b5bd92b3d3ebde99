#pragma once

#include <QString>
#include <optional>

namespace zamuro {

// Files fetched before a harvest (to preview them), which the harvest stores
// as they are instead of fetching them again. Asked from the harvest's thread.
class PrefetchedFiles {
public:
    virtual ~PrefetchedFiles() = default;
    // The path of a complete copy of what `fetchAddress` answered, or nothing.
    virtual std::optional<QString> CompleteFile(const QString& fetchAddress) const = 0;
};

}  // namespace zamuro
