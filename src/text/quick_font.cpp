#include "text/quick_font.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/utf.h"
#include "text/font_cache.h"
#include "text/font_files.h"
#include "text/installed_fonts.h"

namespace {

std::vector<std::unique_ptr<TQuickFont>>* g_aliases = nullptr;
int g_liveHandles = 0;

std::vector<std::unique_ptr<TQuickFont>>& Aliases() {
    if (!g_aliases) g_aliases = new std::vector<std::unique_ptr<TQuickFont>>;
    return *g_aliases;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lx = x >= 'A' && x <= 'Z' ? char(x + 32) : x;
               auto ly = y >= 'A' && y <= 'Z' ? char(y + 32) : y;
               return lx == ly;
           });
}

float Clamp1000(double v) { return float(std::clamp(std::fabs(v), 1.0, 1000.0)); }

double RoundEven(double v) { return std::nearbyint(v); }

constexpr double kHuge = 1048576.0; // 2^20

} // namespace

int LiveFontHandles() { return g_liveHandles; }

TQuickFont::TQuickFont() { Reset(); }

std::unique_ptr<TQuickFont> TQuickFont::CreateUnnamed() {
    auto f = std::make_unique<TQuickFont>();
    f->name_.clear();
    return f;
}

TQuickFont::~TQuickFont() { ReleaseHandle(); }

void TQuickFont::ReleaseHandle() {
    TFontObject* h = handle_;
    handle_ = nullptr;
    if (h) {
        h->Ops->Release(h);
        --g_liveHandles;
    }
}

void TQuickFont::Changed(bool NeedsHandle) {
    if (NeedsHandle) dirty_ = true;
    if (OnChange) OnChange(this);
}

void TQuickFont::Reset() {
    name_ = "arial";
    filePending_ = false;
    const auto& folders = FontFolders();
    fileName_ = (folders.empty() ? std::u16string() : folders.front()) + u"arial.ttf";
    SetSize(12);
    SetAspect(1);
    SetWeight(0);
    SetWeightAspect(0);
    SetItalic(0);
    SetSharpness(1);
    SetFilter(QFF_Default);
    SetHinting(QFH_Default);
    XSpacing = 0;
    YSpacing = 1;
    MaxXSpacing = 8;
    YOffset = 0;
    color_ = -1;
}

void TQuickFont::SetHeight(float Value) { SetParam(params_.Height, Clamp1000(Value)); }
void TQuickFont::SetSize(float Value) { SetParam(params_.Height, Clamp1000(double(Value) * 4.0 / 3.0)); }
void TQuickFont::SetAspect(float Value) { SetParam(params_.Aspect, Value); }
void TQuickFont::SetWeight(float Value) { SetParam(params_.Weight, Value); }
void TQuickFont::SetWeightAspect(float Value) { SetParam(params_.WeightAspect, Value <= 0 ? 0.f : Value); }
void TQuickFont::SetItalic(float Value) { SetParam(params_.Italic, Value); }
void TQuickFont::SetSharpness(float Value) { SetParam(params_.Sharpness, Value); }
void TQuickFont::SetFilter(TQFFilter Value) { SetParam(params_.Filter, uint16_t(Value)); }
void TQuickFont::SetHinting(TQFHinting Value) { SetParam(params_.Hinting, uint16_t(Value)); }
void TQuickFont::SetGlyphFlags(uint32_t Value) { SetParam(params_.Flags, Value); }

void TQuickFont::SetColor(int32_t Value) {
    if (color_ == Value) return;
    color_ = Value;
    Changed(false);
}

void TQuickFont::StoreFontFileName(const std::u16string& Value) {
    filePending_ = false;
    if (fileName_ == Value) return;
    fileName_ = Value;
    Changed(true);
}

void TQuickFont::SetName(const std::string& Value) {
    if (int i = FindAlias(Value); i >= 0) {
        CopySettings(*Aliases()[size_t(i)]);
        return;
    }
    if (Value == name_ && !Value.empty()) {
        filePending_ = true; // looked up anew; the same file is no change
        return;
    }
    name_ = Value;
    filePending_ = true;
    Changed(true);
}

void TQuickFont::ResolvePendingFile() const {
    if (!filePending_) return;
    filePending_ = false;
    std::u16string file = os::ToUtf16(name_);
    std::u16string installed;
    uint8_t style = 0;
    if (FindFontFile(file, 0, installed, style) != 0) file = installed;
    file = ResolveFontFile(file);
    if (file == fileName_) return;
    fileName_ = std::move(file);
    dirty_ = true;
}

const std::u16string& TQuickFont::FontFileName() const {
    ResolvePendingFile();
    return fileName_;
}

void TQuickFont::StoreName(const std::string& Value) {
    ResolvePendingFile(); // the file of the name it had
    name_ = Value;
}

void TQuickFont::CopySettings(const TQuickFont& Source) {
    if (&Source != this) {
        name_ = Source.name_;
        fileName_ = Source.fileName_;
        filePending_ = Source.filePending_; // looked up from the same name
        params_ = Source.params_;
        XSpacing = Source.XSpacing;
        YSpacing = Source.YSpacing;
        MaxXSpacing = Source.MaxXSpacing;
        YOffset = Source.YOffset;
    }
    Changed(true);
}

void TQuickFont::Assign(const TQuickFont& Source) {
    color_ = Source.color_;
    CopySettings(Source);
}

void TQuickFont::Assign(const TPersistent* Source) {
    if (auto* font = dynamic_cast<const TQuickFont*>(Source))
        Assign(*font);
    else
        TPersistent::Assign(Source);
}

void TQuickFont::AssignPlatformFont(const TPlatformFontInfo& Font) {
    Reset();
    SetName(Font.Name);
    SetSize(Font.Size);
    SetHeight(Font.Height);
    const bool bold = Font.Bold;
    if (bold)
        SetWeight(0.33333334f);
    else
        SetAspect(0.96f);
    if (Font.Italic) SetItalic(0.5f);
    const float h = Height();
    if (Font.Name == "Tahoma" && h == 9 && bold)
        SetName("P_SmallBold");
    else if (Font.Name == "Tahoma" && h <= 10)
        SetName("P_Small");
    else if (Font.Name == "Tahoma" && h <= 12)
        SetName("P_Normal");
    else if (Font.Name != "MS Sans Serif") {
        if (Font.Name == "Arial" && h <= 12 && bold)
            SetName("P_NormalBold");
        else {
            if (Font.Name == "Segoe UI") SetName("segoeui");
            if (h == 10)
                SetHeight(9);
            else if (h == 12)
                SetHeight(13);
        }
    } else
        SetName("P_Normal");
    SetColor(Font.Color);
}

void TQuickFont::SyncFromPlatformFont(const TPlatformFontInfo* Font) {
    if (!Font) return;
    if (name_.empty())
        AssignPlatformFont(*Font);
    else if (color_ == -1)
        SetColor(Font->Color);
}

bool TQuickFont::StoresHeight() const { return FindAlias(name_) < 0; }

TFontObject* TQuickFont::Handle() {
    ResolvePendingFile();
    if (dirty_) {
        ReleaseHandle();
        handle_ = AcquireFont(fileName_, params_);
        if (handle_) ++g_liveHandles;
        dirty_ = false;
    }
    return handle_;
}

void TQuickFont::TextExtent(const std::u16string& Text, uint32_t Flags, double& Width, double& Height, bool RightEdge) {
    Width = Height = 0;
    TFontObject* h = Handle();
    if (!h) return;
    TTextRecord r{};
    r.Right = r.Bottom = kHuge;
    r.Text = Text.c_str();
    uint32_t flags = (Flags & TF_MEASURE_MASK) ? Flags : (Flags | TF_MEASURE);
    r.Flags = (flags & ~uint32_t(0x2DFB)) | TF_MEASURING;
    r.XSpacing = XSpacing;
    r.YSpacing = YSpacing;
    r.MaxXSpacing = MaxXSpacing;
    if (h->Ops->TextOp(h, &r) != 1) return; // failed: empty, not the 2^20 start
    Width = RightEdge ? r.Right : r.Right - r.Left;
    Height = r.Bottom - r.Top;
}

void TQuickFont::TextExtentInt(const std::u16string& Text, uint32_t Flags, int32_t& Width, int32_t& Height) {
    double w = 0, h = 0;
    TextExtent(Text, Flags, w, h, true);
    Width = int32_t(RoundEven(w + 0.49999999999999994));
    Height = int32_t(RoundEven(h));
}

float TQuickFont::LineHeight() {
    TFontObject* h = Handle();
    if (!h) return 0;
    float m[FM_COUNT] = {};
    if (h->Ops->GetMetrics(h, m) != 1) return 0;
    return m[FM_LINEHEIGHT];
}

int32_t TQuickFont::LineStep(double Factor) {
    double m = LineHeight();
    int32_t a = int32_t(RoundEven(m)), b = int32_t(RoundEven(m * 2.5 * Factor));
    return a + ((b - a) | 1);
}

TQuickFont* TQuickFont::RegisterAsAlias(std::unique_ptr<TQuickFont> Font) {
    if (!Font) return nullptr;
    auto& table = Aliases();
    int i = FindAlias(Font->name_);
    if (i >= 0) {
        if (table[size_t(i)].get() == Font.get()) return Font.release(); // already held: keep it
        table[size_t(i)] = std::move(Font);
        return table[size_t(i)].get();
    }
    table.push_back(std::move(Font));
    return table.back().get();
}

int TQuickFont::FindAlias(const std::string& Name) {
    if (!g_aliases) return -1;
    for (size_t i = 0; i < g_aliases->size(); ++i)
        if (SameText((*g_aliases)[i]->name_, Name)) return int(i);
    return -1;
}

TQuickFont* TQuickFont::Alias(int Index) {
    if (!g_aliases || Index < 0 || size_t(Index) >= g_aliases->size()) return nullptr;
    return (*g_aliases)[size_t(Index)].get();
}

int TQuickFont::AliasCount() { return g_aliases ? int(g_aliases->size()) : 0; }

void TQuickFont::FreeAliases() {
    auto* table = g_aliases;
    g_aliases = nullptr;
    delete table; // alias by alias, each releasing its handle
}
