// Root of the framework's class tree: virtual destruction and assignment
// between persistent objects.
//
// Threads: objects are used by the thread that made them (the UI thread).
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};

// An object whose state can be copied from another one. Assign asks the
// source to AssignTo this object when it does not know the source's class;
// AssignTo raises EConvertError when neither side knows the other.
class TPersistent : public TObject {
public:
    virtual void Assign(const TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};
