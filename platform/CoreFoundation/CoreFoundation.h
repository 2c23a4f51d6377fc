// Umbrella header of the CoreFoundation part of the platform layer.
#pragma once

#include "CFBase.h"
#include "CFDate.h"
#include "CFRunLoop.h"
#include "CFString.h"
#include "CFURL.h"
