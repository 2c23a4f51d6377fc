// The reference-counted base of every object that takes part in timer messaging.
//
// A binary contract: code outside the bundle derives from this class and calls through its
// table of virtual functions (CVSTGUITimer, whose constructor the bundle exports, is one).
// The order of the virtual functions (destructor, forget, remember, notify) and the layout
// of the object (the table pointer, then the 64-bit reference count) must not change.
#pragma once

#include <stdint.h>

namespace VSTGUI {

/// A message result; no caller in the system examines it.
typedef int32_t CMessageResult;
enum {
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

class CBaseObject {
public:
    CBaseObject() : referenceCount(1) {}
    virtual ~CBaseObject() {}

    /// Drops one reference; the last one destroys the object through its most derived
    /// destructor.
    virtual void forget() {
        if (--referenceCount == 0)
            delete this;
    }
    virtual void remember() { ++referenceCount; }
    /// Receives `message` from `sender`. Messages are recognised by address, never by text.
    virtual CMessageResult notify(CBaseObject* sender, const char* message) {
        return kMessageUnknown;
    }

    int64_t getNbReference() const { return referenceCount; }

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

private:
    int64_t referenceCount;
};

} // namespace VSTGUI
