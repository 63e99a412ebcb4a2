// TBaseGlassForm: a vector form with a whole-window opacity. Painting
// scales the finished surface, alpha included, by the opacity, so under
// glass the compositor blends the window by its per-pixel alpha. The menu
// window is built on it.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>

#include "forms/vector_form.h"

class TBaseGlassForm : public TVectorForm {
public:
    explicit TBaseGlassForm(TComponent* Owner);

    uint8_t Opacity() const { return opacity_; }
    // Stores the opacity and its factor (opacity / 255) and invalidates.
    void SetOpacity(int32_t Value);
    double OpacityFactor() const { return factor_; }

protected:
    bool IsGlassForm() const override { return true; }
    void Paint() override;

private:
    uint8_t opacity_ = 255;
    double factor_ = 1.0;
};
