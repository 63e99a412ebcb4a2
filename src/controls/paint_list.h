// TQuickPaintList: the per-window record of which control is visible where,
// built front to back with occlusion resolved once per build. Each record
// carries its already clipped region (nil when it is exactly its bounds).
//
// Threads: UI thread only. Building allocates regions.
#pragma once

#include <cstddef>

#include "base/buf_list.h"
#include "framework/types.h"
#include "platform/region.h"

class TControl;
class TWinControl;

struct TPaintEntry {
    TControl* Control;
    int32_t OffsetX, OffsetY; // the control's origin in root coordinates
    TRect Bounds;             // bounding box of the visible region, root coordinates
    OsHRGN Region;            // nil when the visible part is exactly Bounds
    uint32_t Kind;            // pk* bits
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TPaintEntry) == 36, "a paint entry is 36 bytes");
static_assert(offsetof(TPaintEntry, OffsetX) == 4 && offsetof(TPaintEntry, Bounds) == 12 &&
                  offsetof(TPaintEntry, Region) == 28 && offsetof(TPaintEntry, Kind) == 32,
              "paint entry layout");
#endif

class TQuickPaintList : public TBufList {
public:
    TQuickPaintList();
    ~TQuickPaintList() override;

    TPaintEntry& Entry(int32_t Index) const { return *static_cast<TPaintEntry*>((*this)[Index]); }
    // Deletes every record's region and the base clip region; the list stays valid as it was.
    void ClearEntries();
    // Appends a record (regions are owned by the list from now on).
    TPaintEntry& Add(TControl* Control, int32_t OffsetX, int32_t OffsetY, const TRect& Bounds, OsHRGN Region,
                     uint32_t Kind);
    // Index of the control's first record, -1 when it has none.
    int32_t IndexOf(const TControl* Control) const;

    uint16_t Valid = 0;        // 1 once built, 0 when it must be rebuilt
    uint16_t LockCount = 0;    // while non-zero neither used nor rebuilt for invalidation
    OsHRGN BaseClip = nullptr; // the part of the root other windows leave; nil when it is the full rectangle
};

// Builds Root's list (and recursively those of its non-root Quick windowed
// children): Region is the still uncovered part in Root's coordinates (it
// loses what the entries cover), BaseClip the optional base clip (null: the
// root's own when it is a paint root), Area the rectangle to cover.
void BuildPaintList(TWinControl* Root, OsHRGN BaseClip, OsHRGN Region, const TRect& Area);
// Rebuilds Root's list from its outside rectangle.
void RebuildPaintList(TWinControl* Root);
