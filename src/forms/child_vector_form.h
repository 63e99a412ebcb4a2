// TChildVectorForm: a vector form that lives inside another form as a
// child window. Taking the focus makes it the one active toolkit form among
// its siblings, as activation does for top-level windows.
//
// Threads: UI thread only.
#pragma once

#include "forms/vector_form.h"

class TChildVectorForm : public TVectorForm {
public:
    explicit TChildVectorForm(TComponent* Owner);

    // True while it is the active form among its siblings.
    bool ChildActive() const { return childActive_; }
    void WndProc(TMessage& Message) override;

private:
    void BecomeActiveChild();
    void LoseActiveChild();
    bool childActive_ = false;
};
