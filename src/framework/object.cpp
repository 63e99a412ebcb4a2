#include "framework/object.h"

#include "framework/exceptions.h"

void TPersistent::Assign(const TPersistent* Source) {
    if (!Source) throw EConvertError(u"Cannot assign a nil object");
    Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent*) const { throw EConvertError(u"Cannot assign"); }
