// A host's way from a component bundle on disk to views of one of its audio units: the
// same steps, in the same order, that an Audio Unit host on the desktop takes.
#pragma once

#import <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>

#include <string>
#include <vector>

/// Each step answers whether it worked; when not, `error` says why in one line.

/// Registers the components of the bundle at `bundlePath` and makes an instance of the
/// first one. `name` receives the component's name.
bool instantiateFirstComponent(const std::string& bundlePath, AudioUnit& unit, std::string& name,
                               std::string& error);

/// Reads the unit's Cocoa view property, loads the bundle it names and answers the factory
/// class it names, which adopts AUCocoaUIBase.
bool loadViewFactoryClass(AudioUnit unit, Class& factoryClass, std::string& error);

/// Asks one factory for `count` views of `unit`; each comes retained for the caller. On
/// failure none are left.
bool makeViews(Class factoryClass, AudioUnit unit, int count, std::vector<NSView*>& views,
               std::string& error);

void releaseViews(std::vector<NSView*>& views);

/// Puts the views into a new view that stands for the content view of the host's window;
/// the caller owns it. The views' frames are left as they are.
NSView* showInContentView(const std::vector<NSView*>& views);

/// Takes the views out of the content view, then releases them and the content view, as a
/// host does when it closes the window. Answers what a callout raised meanwhile (see
/// ExceptionGuard.h), or nothing; the views are gone either way.
std::string closeContentView(NSView* contentView, std::vector<NSView*>& views);
