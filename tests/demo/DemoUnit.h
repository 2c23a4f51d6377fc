// One instance of the built demo component, loaded the way a host loads it.
#pragma once

#include "DemoEffectMonitor.h"

#include <AUWrap/AEffGUIEditor.h>

#include <AUWrapPlatform/ComponentBundle.h>
#include <AudioUnit/AudioUnit.h>
#include <gtest/gtest.h>

class DemoUnit {
public:
    // Registers the bundle at DEMO_COMPONENT and instantiates it. On either failure a test failure
    // is recorded and unit stays null, so handle() is null and dispose does nothing.
    DemoUnit() {
        AudioComponent component = nullptr;
        char error[256] = "";
        if (AUWrapRegisterComponentBundle(DEMO_COMPONENT, &component, error, sizeof(error)) !=
            noErr) {
            ADD_FAILURE() << error;
            return;
        }
        if (AudioComponentInstanceNew(component, &unit) != noErr)
            ADD_FAILURE() << "no instance of " << DEMO_COMPONENT;
    }
    ~DemoUnit() { dispose(); }
    DemoUnit(const DemoUnit&) = delete;
    DemoUnit& operator=(const DemoUnit&) = delete;

    AudioUnit handle() const { return unit; }

    // Nulling unit makes a second dispose, or the destructor after an explicit dispose, a no-op.
    void dispose() {
        if (unit != nullptr)
            AudioComponentInstanceDispose(unit);
        unit = nullptr;
    }

    /// Reads a pointer-valued global property; null when it is not answered.
    template <typename Pointee> Pointee* pointerProperty(AudioUnitPropertyID id) const {
        Pointee* value = nullptr;
        // Room for one pointer. A property that does not answer yields null instead of an error.
        UInt32 size = sizeof(value);
        if (AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &value, &size) != noErr)
            return nullptr;
        return value;
    }

    AUPlugInObject* plugIn() const { return pointerProperty<AUPlugInObject>(kEditorProperty); }
    // plugIn() runs twice here, and each run is a separate property read.
    AEffGUIEditor* editor() const { return plugIn() != nullptr ? plugIn()->getEditor() : nullptr; }
    DemoEffectMonitor* monitor() const {
        return pointerProperty<DemoEffectMonitor>(kDemoEffectMonitorProperty);
    }

private:
    AudioUnit unit = nullptr;
};
