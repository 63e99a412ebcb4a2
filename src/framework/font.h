// The framework's font descriptor: name, height in pixels (negative: the
// character height, as the system does), size in points, colour and style.
// It describes; drawing text is the text layer's (fonts through the font
// cache), so no system font object is made here.
#pragma once

#include <string>

#include "framework/colors.h"
#include "framework/graphics_object.h"

enum TFontStyleFlag : uint32_t { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
using TFontStyles = uint32_t;

class TFont : public TGraphicsObject {
public:
    const std::u16string& Name() const { return name_; }
    void SetName(const std::u16string& Value);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t Value);
    // Points: -Height x 72 / PixelsPerInch, rounded.
    int32_t Size() const;
    void SetSize(int32_t Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles Value);
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t Value);
    // Resolution the size is measured at (96 by default); changing it keeps the height.
    int32_t PixelsPerInch = 96;

    void Assign(const TPersistent* Source) override;
    bool operator==(const TFont& o) const {
        return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
               charset_ == o.charset_;
    }

private:
    std::u16string name_ = u"Tahoma";
    int32_t height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    uint8_t charset_ = 1; // default charset
};
