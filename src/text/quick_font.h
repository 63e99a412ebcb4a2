// TQuickFont: the font descriptor every text-drawing control owns, and the
// process-wide table of named aliases (P_Small, P_Normal, ...).
//
// A descriptor holds a face (alias, face name or font file), a fractional
// pixel height and the rendering parameters the font cache turns into
// glyphs; the cache's font object (Handle) is re-acquired lazily after any
// change that needs new glyphs. Colour changes notify but keep the handle.
//
// Threads: user-interface thread only; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/object.h"
#include "text/font_cache_abi.h"

class TQuickFont;
using TFontChangeEvent = std::function<void(TQuickFont* Sender)>;

// What the descriptor takes from a platform font (the framework's font
// object fills it): face name, point size, height (the sign is ignored),
// bold and italic style, colour (0x00BBGGRR).
struct TPlatformFontInfo {
    std::string Name;
    float Size = 8;
    float Height = 11;
    bool Bold = false;
    bool Italic = false;
    int32_t Color = 0;
};

class TQuickFont : public TPersistent {
public:
    TQuickFont(); // Reset: dirty, no handle yet
    // Empty Name: the owner's platform font is adopted on the first sync.
    static std::unique_ptr<TQuickFont> CreateUnnamed();
    ~TQuickFont() override; // releases the handle
    TQuickFont(const TQuickFont&) = delete;
    TQuickFont& operator=(const TQuickFont&) = delete;

    void Reset();

    const std::string& Name() const { return name_; }
    // Alias: copies its settings. Otherwise an installed face's file, or the
    // name as a file, resolved in the font folders. The file is looked up
    // on first use (FontFileName, Handle), not here: looking up an installed
    // face reads the system's font list, which a process that never draws
    // text (offline processing) must not pay for. A new name notifies at
    // once; the same name again looks the face up anew on first use.
    void SetName(const std::string& Value);
    const std::u16string& FontFileName() const;

    float Height() const { return params_.Height; }
    void SetHeight(float Value);
    float Size() const { return float(params_.Height / (4.0 / 3.0)); }
    void SetSize(float Value);
    float Aspect() const { return params_.Aspect; }
    void SetAspect(float Value);
    float Weight() const { return params_.Weight; }
    void SetWeight(float Value);
    float WeightAspect() const { return params_.WeightAspect; }
    void SetWeightAspect(float Value);
    float Italic() const { return params_.Italic; }
    void SetItalic(float Value);
    float Sharpness() const { return params_.Sharpness; }
    void SetSharpness(float Value);
    TQFFilter Filter() const { return TQFFilter(params_.Filter); }
    void SetFilter(TQFFilter Value);
    TQFHinting Hinting() const { return TQFHinting(params_.Hinting); }
    void SetHinting(TQFHinting Value);
    // The glyph aliases' flags word (not published).
    uint32_t GlyphFlags() const { return params_.Flags; }
    void SetGlyphFlags(uint32_t Value);

    // Plain fields: no notification, no new handle.
    double XSpacing = 0, YSpacing = 1, MaxXSpacing = 8, YOffset = 0;

    int32_t Color() const { return color_; }
    void SetColor(int32_t Value); // notifies, stays clean

    TFontChangeEvent OnChange;

    // Name, file, parameter block and the four spacing values; then dirty
    // and OnChange. Assign copies Color first.
    void CopySettings(const TQuickFont& Source);
    void Assign(const TQuickFont& Source);
    // Another descriptor: as above; anything else: the framework's rule.
    void Assign(const TPersistent* Source) override;
    void AssignPlatformFont(const TPlatformFontInfo& Font);
    void SyncFromPlatformFont(const TPlatformFontInfo* Font);

    // Height belongs in form resources only when Name is not an alias.
    bool StoresHeight() const;

    bool Dirty() const {
        ResolvePendingFile();
        return dirty_;
    }
    const TFontCacheParams& CacheParams() const { return params_; }
    // The font object for the current settings (re-acquired when dirty);
    // null when the font cache is not bound.
    TFontObject* Handle();

    // Measuring without a surface. A failed measurement gives 0 x 0.
    // RightEdge reports the right edge instead of the width.
    void TextExtent(const std::u16string& Text, uint32_t Flags, double& Width, double& Height, bool RightEdge = false);
    void TextExtentInt(const std::u16string& Text, uint32_t Flags, int32_t& Width, int32_t& Height);
    float LineHeight(); // the font's fourth metric, 0 without a handle
    int32_t LineStep(double Factor);

    // --- Aliases ------------------------------------------------------------
    // The table takes Font, replacing (and freeing) an alias of the same
    // name. Registering the object the table already holds does nothing.
    static TQuickFont* RegisterAsAlias(std::unique_ptr<TQuickFont> Font);
    static int FindAlias(const std::string& Name); // case-insensitive, -1 when absent
    static TQuickFont* Alias(int Index);
    static int AliasCount();
    static void FreeAliases(); // unit shutdown, before the font cache is unbound

    // Derived aliases keep the file copied from their base: the name is
    // stored as given, never resolved.
    void StoreName(const std::string& Value);
    void StoreFontFileName(const std::u16string& Value);

private:
    void Changed(bool NeedsHandle);
    template <typename T> void SetParam(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Changed(true);
    }
    void ReleaseHandle();
    // The file of a name set since the last lookup; a different file than
    // before makes the descriptor dirty.
    void ResolvePendingFile() const;

    TFontObject* handle_ = nullptr;
    mutable bool dirty_ = false;
    // Set by SetName until the file is looked up; fileName_ holds the
    // previous file meanwhile.
    mutable bool filePending_ = false;
    std::string name_;
    mutable std::u16string fileName_;
    TFontCacheParams params_{};
    int32_t color_ = -1;
};

// Font objects acquired through descriptors and not yet released.
int LiveFontHandles();
