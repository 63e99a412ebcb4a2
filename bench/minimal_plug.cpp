// The smallest library a host can load as a plug-in: the entry point and
// nothing behind it. Loading it is the floor every plug-in's load pays (the
// dynamic loader, the platform library already mapped).
#include "plug/plug_contract.h"

extern "C" __attribute__((visibility("default"))) TVeltoPlugObject* VELTO_CALL CreatePlugInstance(THostLink*, VpWord) {
    return nullptr;
}
