#include "ui/cursors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "gfx/dib.h"
#include "platform/cursor_table.h"
#include "text/font_files.h"
#include "text/quick_font.h"
#include "text/text_draw.h"
#include "ui/disp_metrics.h"

namespace {

struct TCursorState {
    bool HaveBox = false;
    int32_t BoxWidth = 32, BoxHeight = 32;
    std::unique_ptr<TQuickFont> Font;
    std::map<int32_t, OsHCURSOR> Installed; // what SetupCursors put in the table
};

// Destroyed with the module. FreeToolkitCursors has released the font by
// then; if it has not, the font cache is still loaded (the text unit keeps
// it while font objects live), so the release is safe.
TCursorState& State() {
    static TCursorState s;
    return s;
}

// Nearest integer, ties to even.
int32_t Nearest(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The cursor font, made once; null while the font system cannot give it
// (the font cache unbound or the file missing), so a later call retries.
TQuickFont* CursorFont() {
    TCursorState& s = State();
    if (!s.Font) {
        auto f = std::make_unique<TQuickFont>();
        f->SetName("CVCursors.cvfont");
        f->SetHeight(16);
        f->SetWeightAspect(1);
        f->SetHinting(QFH_Internal);
        f->SetGlyphFlags(f->GlyphFlags() | 0x20);
        // A missing file is not handed to the cache (which would say so on
        // every retry): the system's cursors simply stay.
        if (!FontFileExists(f->FontFileName())) return nullptr;
        TFontObject* h = f->Handle();
        if (!h || h->Ops->IsValid(h) != 1) return nullptr;
        s.Font = std::move(f);
    }
    return s.Font.get();
}

void SetOutlinePass(TQuickFont& f) {
    f.SetWeight(1.25f);
    f.SetFilter(QFF_None);
}
void SetFacePass(TQuickFont& f) {
    f.SetWeight(0);
    f.SetFilter(QFF_Sharper);
}

void EnsureBox() {
    TCursorState& s = State();
    if (s.HaveBox) return;
    CursorBoxFor(CursorsPPISetting, s.BoxWidth, s.BoxHeight);
    s.HaveBox = true;
}

} // namespace

const std::vector<TToolkitCursor>& ToolkitCursors() {
    static const std::vector<TToolkitCursor> table = {
        {-22, u'M'}, {-21, u'U'}, {-20, u'R'}, {-18, u'l'}, {-16, u's'}, {-15, u'J'}, {-14, u'I'}, {-13, u'q'},
        {-12, u'n'}, {-10, u'P'}, {-9, u'G'},  {-8, u'O'},  {-7, u'H'},  {-6, u'N'},  {-3, u'A'},  {-2, u'Z'},
        {0, u'Z'},   {200, u'C'}, {201, u'D'}, {202, u'E'}, {203, u'F'}, {205, u'V'}, {206, u'm'}, {207, u'W'},
        {208, u'Q'}, {209, u'R'}, {210, u'P'}, {211, u't'}, {212, u'u'}, {213, u'v'},
    };
    return table;
}

char16_t CursorCharacter(int32_t number, int32_t inputDeviceType) {
    if (number == 0) return inputDeviceType == 0 ? u'Z' : u'u';
    for (const TToolkitCursor& c : ToolkitCursors())
        if (c.Number == number) return c.Character;
    return 0;
}

void CursorBoxFor(int32_t setting, int32_t& width, int32_t& height) {
    if (setting >= 96) {
        // The registry value is untrusted: 32 x setting must not overflow.
        const int64_t side = std::min<int64_t>(int64_t{32} * setting / 96, 256);
        width = height = static_cast<int32_t>(side);
        return;
    }
    OsGetSystemCursorSize(&width, &height);
}

float CursorFontHeight(int32_t boxWidth, int32_t boxHeight) {
    const float h = static_cast<float>(std::min(boxWidth, boxHeight)) * 16.0f / 32.0f;
    return std::clamp(h, 16.0f, 64.0f);
}

bool DrawToolkitCursor(char16_t character, bool shadow, TCursorImage& image) {
    TQuickFont* font = CursorFont();
    if (!font) return false;
    EnsureBox();
    const TCursorState& st = State();
    font->SetHeight(CursorFontHeight(st.BoxWidth, st.BoxHeight));
    const std::u16string text(1, character);
    // The box is the outline pass's ink, the largest drawn: the outline
    // grows with the font height and would be cut at the top and left by
    // the face's box.
    SetOutlinePass(*font);
    TDIB probe(1, 1, 32);
    TDoubleRect box{0, 0, 1048576.0, 1048576.0};
    DrawText(probe, *font, text, 256, 0, TF_MEASURE_INK | TF_MEASURING, box);
    if (!(box.Right > box.Left) || !(box.Bottom > box.Top)) return false;

    const int32_t s = shadow ? 1 : 0;
    const int32_t x0 = s + Nearest(0.5 - box.Left);
    const int32_t y0 = s + Nearest(0.5 - box.Top);
    const int32_t w = Nearest(box.Right + 0.5) + x0 + 4 * s;
    const int32_t h = Nearest(box.Bottom + 0.5) + y0 + 4 * s;
    const int32_t size = (std::max(w, h) + 15) / 16 * 16;
    if (size < 1 || size > 256) return false;

    TDIB dib(size, size, 32);
    for (int32_t y = 0; y < size; ++y) std::memset(dib.ScanLine(y), 0, size_t(size) * 4);
    constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    if (s) {
        SetFacePass(*font); // the shadow falls from the face
        DrawTextAt(dib, *font, text, x0, y0, 0, kBlack, 64);
        DrawTextAt(dib, *font, text, x0 + 2, y0 + 1, 0, kBlack, 64);
        const TRect all{0, 0, size, size};
        dib.BoxBlur(all, TPoint{3, 3}, TPoint{1, 1});
        dib.BoxBlur(all, TPoint{3, 3}, TPoint{1, 1});
    }
    SetOutlinePass(*font);
    DrawTextAt(dib, *font, text, x0, y0, 0, kBlack, 256);
    SetFacePass(*font);
    DrawTextAt(dib, *font, text, x0, y0, 0, kWhite, 256);

    image.Size = size;
    image.HotX = x0;
    image.HotY = y0 + 1;
    image.Pixels.resize(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&image.Pixels[size_t(y) * size_t(size)], dib.ScanLine(y), size_t(size) * 4);
    return true;
}

int32_t SetupCursors() {
    if (!CursorFont()) return 0;
    const bool shadow = OsGetCursorShadow();
    int32_t installed = 0;
    TCursorImage image;
    for (const TToolkitCursor& c : ToolkitCursors()) {
        const char16_t ch = CursorCharacter(c.Number, InputDeviceType());
        if (!DrawToolkitCursor(ch, shadow, image)) continue;
        // The pixels carry the shape: the cursor has no mask of its own.
        OsHCURSOR cursor = OsCreateCursor(image.Pixels.data(), image.Size, image.Size, image.HotX, image.HotY);
        if (!cursor) continue;
        if (OsSetScreenCursor(c.Number, cursor)) {
            State().Installed[c.Number] = cursor;
            ++installed;
        } else {
            OsDestroyCursor(cursor);
        }
    }
    return installed;
}

void FreeToolkitCursors() {
    TCursorState& s = State();
    // Numbers still holding our cursors go back to the system's; the table
    // destroys the cursors.
    for (const auto& [number, cursor] : s.Installed)
        if (OsGetScreenCursor(number) == cursor) OsSetScreenCursor(number, nullptr);
    s.Installed.clear();
    s.Font.reset();
    s.HaveBox = false;
}
