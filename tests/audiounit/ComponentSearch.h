// Every registered component that matches a description, in registration order.
#pragma once

#include <AudioUnit/AudioUnit.h>

#include <vector>

inline std::vector<AudioComponent> findAll(const AudioComponentDescription& wanted) {
    std::vector<AudioComponent> found;
    for (AudioComponent c = AudioComponentFindNext(nullptr, &wanted); c != nullptr;
         c = AudioComponentFindNext(c, &wanted)) {
        found.push_back(c);
    }
    return found;
}
