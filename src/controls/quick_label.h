// TQuickLabel: a caption in the control's QuickFont on an optional plain
// or rounded background; sizes itself to its text and paints only through
// the surface.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>

#include "controls/quick_graphic_control.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TQuickLabelStyle { QL_Square, QL_Rounded, QL_RoundedTop, QL_RoundedBottom, QL_RoundedSubtle };

enum TQuickLabelOption : uint16_t {
    loAutoSize = 0x1,
    loAutoWidth = 0x2,
    loKeepInside = 0x4,
    loVCenter = 0x8,
    loVCenterUpper = 0x10,
    loWordWrap = 0x20,
    loEndEllipsis = 0x40,
    loPathEllipsis = 0x80,
    loTransparent = 0x100,
    loNoFlicker = 0x200,
    loNoClicks = 0x400,
    loShowDisabled = 0x800,
    loNoMoveUp = 0x1000,
    loHCenter = 0x2000,
};
using TQuickLabelOptions = uint16_t;

class TQuickLabel : public TQuickGraphicControl {
public:
    explicit TQuickLabel(TComponent* Owner);

    TQuickLabelStyle Style() const { return style_; }
    void SetStyle(TQuickLabelStyle Value);
    TQuickLabelOptions Options() const { return options_; }
    void SetOptions(TQuickLabelOptions Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout Value);
    // Handed to the text renderer with the caption; 272 at creation.
    int32_t TextLevel = 272;
    // Added to both horizontal edges of the text rectangle.
    float TextOffsetX = 0;

    uint32_t TextFlags() const { return textFlags_; }
    TRect GetRect_Outside() const override { return outside_; }
    // Sizes the control to its caption (with loAutoSize or loAutoWidth).
    void AutoSize();
    void UpdateOutsideRect();

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void WndProc(TMessage& Message) override;
    void Loaded() override;

protected:
    void Paint() override;
    void ChangeScale(int32_t M, int32_t D) override;

private:
    void ApplyOptions();
    void RebuildTextFlags();

    TQuickLabelStyle style_ = TQuickLabelStyle::QL_Square;
    uint32_t textFlags_ = 0x8000;
    TRect outside_;
    TQuickLabelOptions options_ = loAutoSize;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool inAutoSize_ = false;
};
