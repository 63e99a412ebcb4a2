// What the host hands the plug-in and it only keeps: the path manager
// pointer, and the lists of registered side inputs and outputs (which
// nothing in this library fills yet).
//
// Threads: the host's user-interface thread only; not locked. Adding a
// record may allocate.
#pragma once

#include <cstdint>

#include "base/buf_list.h"
#include "plug/plug_contract.h"

class TNativeVeltoPlug;

struct TPathManagerWrapper {
    explicit TPathManagerWrapper(VpWord pointer) : Pointer(pointer) {}
    VpWord Pointer;
};

// One side channel record, 8 bytes.
struct TRegisteredSideIO {
    int32_t Id;
    int32_t Flags;
};

struct TRegisteredSideIOList {
    TRegisteredSideIOList(TNativeVeltoPlug* owner, int32_t kind)
        : Owner(owner), Kind(kind), MessageNumber(kind == 0   ? HM_SIDE_INPUTS
                                                  : kind == 1 ? HM_SIDE_OUTPUTS
                                                              : -1) {}
    TNativeVeltoPlug* Owner;
    int32_t Kind; // 0 inputs, 1 outputs
    int32_t MessageNumber;
    TBufList Records{int32_t(sizeof(TRegisteredSideIO)), true};
};
