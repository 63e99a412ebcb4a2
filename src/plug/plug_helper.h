// TPlugHelper: the process-wide registry of live plug-in instances, made by
// a step of the library's load sequence and freed at unload.
//
// Threads: the host's user-interface thread only; the lists are not locked.
// Registering an instance may allocate (the list grows); nothing blocks.
#pragma once

#include "base/quick_list.h"
#include "plug/plug_contract.h"

class TNativeVeltoPlug;

struct TPlugHelper {
    VpWord MainWindow = 0;        // the last answer to HM_MAIN_WINDOW
    TQuickList Instances{true};   // live instances, in creation order
    TQuickList OpenEditors{true}; // instances whose editor is shown

    TNativeVeltoPlug* Instance(int32_t i) const { return static_cast<TNativeVeltoPlug*>(Instances[i]); }
};

// The helper, or null outside the library's loaded lifetime.
TPlugHelper* PlugHelper();

// Load step: creates the helper and installs ForwardIdle as the
// application's idle event. Unload: removes the application's events and
// window handle and frees the helper.
void CreatePlugHelper();
void FreePlugHelper();

// The application's idle event: HM_IDLE to the first live instance's host.
void ForwardIdle();
