// The platform's own cost of loading a nib: a nib with one plain view and nothing of any
// bundle in it, written to a scratch folder and loaded the way a view factory loads its own.
#pragma once

#include <string>

class BareNib {
public:
    BareNib() = default;
    ~BareNib();
    BareNib(const BareNib&) = delete;
    BareNib& operator=(const BareNib&) = delete;

    /// Writes the nib; false with `error` when the scratch folder cannot be had.
    bool write(std::string& error);
    /// Loads it once and lets go of everything it made; false when the loader refuses it.
    bool load() const;

private:
    std::string folder;
    std::string path;
};
