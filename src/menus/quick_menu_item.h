// TQuickMenuItem: a menu item of the toolkit's popup menus. It keeps the
// platform's item tree (captions, checks, radio groups, OnClick) and adds
// flags that change how the menu window shows and runs it.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>

#include "framework/menu.h"

enum TQuickMenuItemFlag : uint16_t {
    qmfNormalCaption = 1 << 0,    // "-" is a caption; no accelerator; drawn as it stands
    qmfStartEllipsis = 1 << 1,    // a separator title that does not fit loses its start
    qmfEndEllipsis = 1 << 2,      // ... or its end; either adds no width to the column
    qmfClickIfInvisible = 1 << 3, // the shortcut works while the item or a parent is hidden or disabled
    qmfNoAnim = 1 << 4,           // no confirm flash
    qmfHideIfChild = 1 << 5,      // hidden whenever its list is shown as a sub-menu
    qmfDraggable = 1 << 6,        // can be dragged out of the menu
    qmfNoClick = 1 << 7,          // pointing at and clicking it do nothing
    qmfNoClose = 1 << 8,          // chosen by the right button, touch or pen it runs and the menu stays
};
// Stored in 2 bytes.
using TQuickMenuItemFlags = uint16_t;
static_assert(sizeof(TQuickMenuItemFlags) == 2, "item flags are stored in 2 bytes");

// ImageIndex halves: the low half selects the gutter character (or state
// glyph when ImageIndex is negative), the high half an icon character of
// GlyphFont; 0xFFFF in a half means none.
constexpr uint16_t kNoGlyph = 0xFFFF;
inline uint16_t ImageLow(int32_t ImageIndex) { return uint16_t(uint32_t(ImageIndex) & 0xFFFF); }
inline uint16_t ImageHigh(int32_t ImageIndex) { return uint16_t(uint32_t(ImageIndex) >> 16); }

class TQuickMenuItem : public TMenuItem {
public:
    explicit TQuickMenuItem(TComponent* Owner) : TMenuItem(Owner) {}
    TQuickMenuItemFlags Flags = 0;
    // A radio item that is already checked does nothing; otherwise the platform's click.
    void Click() override;
};

// The item's flags (0 for a plain platform item).
inline TQuickMenuItemFlags ItemFlags(const TMenuItem* Item) {
    auto* q = dynamic_cast<const TQuickMenuItem*>(Item);
    return q ? q->Flags : 0;
}
// The accelerator of the item's caption, '\0' for none (or with qmfNormalCaption).
char16_t ItemAccelerator(const TMenuItem* Item);
// A separator line ("-" or "-title") unless qmfNormalCaption: 0 normal, 1 plain, 2 titled.
uint8_t SeparatorKind(const TMenuItem* Item);
