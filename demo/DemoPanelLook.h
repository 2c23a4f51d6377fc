// How the demo editor's panel looks: shared with the tests, which find it in a screenshot.
#pragma once

#include <stdint.h>

struct DemoPanelColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

/// The panel fills the editor's rectangle with the body colour and draws a band of the band
/// colour across its top; its text sits at its left edge, below the band.
constexpr DemoPanelColour kDemoPanelBodyColour{28, 44, 84};
constexpr DemoPanelColour kDemoPanelBandColour{232, 150, 36};
constexpr DemoPanelColour kDemoPanelTextColour{240, 240, 240};
constexpr int kDemoPanelBandHeight = 28;
/// The text stays left of this, so that the right half of the body is body colour alone.
constexpr int kDemoPanelTextMaxWidth = 180;
