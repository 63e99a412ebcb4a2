#include "base/quick_list.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "dsp/signal_table.h"

TCustomQuickList::~TCustomQuickList() {
    // Derived destructors have freed what their slots own; only the array
    // is left, and no virtual call is made from here.
    std::free(Items);
    Items = nullptr;
}

void TCustomQuickList::Grow() {
    const int32_t before = Capacity;
    SetCapacity(Capacity <= 64 ? Capacity + 16 : Capacity + int32_t(uint32_t(Capacity) / 4));
    // A refused size leaves no free slot: the caller would write past the
    // array, so it fails as an allocation does.
    if (Capacity <= before) throw std::bad_alloc();
}

bool TCustomQuickList::SizeAllowed(int32_t n) { return n >= 0 && size_t(n) <= size_t(INT_MAX) / sizeof(void*); }

void TCustomQuickList::ResizeArray(int32_t n) {
    if (n == 0) {
        std::free(Items);
        Items = nullptr;
    } else {
        void* grown = std::realloc(Items, size_t(n) * sizeof(void*));
        if (!grown) throw std::bad_alloc();
        Items = static_cast<void**>(grown);
        if (n > Capacity)
            Signal.ippsZero_8u(reinterpret_cast<Ipp8u*>(Items + Capacity), int(size_t(n - Capacity) * sizeof(void*)));
    }
    Capacity = n;
    if (Count > n) Count = n;
}

void TCustomQuickList::MoveSlots(int32_t from, int32_t to, int32_t count) {
    if (count <= 0) return;
    Signal.ippsMove_8u(reinterpret_cast<const Ipp8u*>(Items + from), reinterpret_cast<Ipp8u*>(Items + to),
                       int(size_t(count) * sizeof(void*)));
}

TQuickList::~TQuickList() = default;

bool TQuickList::SetCapacity(int32_t n) {
    if (!SizeAllowed(n)) return false;
    if (n != Capacity) ResizeArray(n);
    return true;
}

bool TQuickList::SetCount(int32_t n) {
    if (!SizeAllowed(n)) return false;
    if (n > Capacity) SetCapacity(n);
    // Slots between the old and new Count may hold stale pointers from
    // earlier deletes; a grown count exposes only nulls.
    for (int32_t i = Count; i < n; ++i) Items[i] = nullptr;
    Count = n;
    return true;
}

void TQuickList::Add(void* p) {
    if (Count >= Capacity) Grow();
    Items[Count++] = p;
}

int32_t TQuickList::IndexOf(const void* p) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i] == p) return i;
    return -1;
}

void TQuickList::Delete(int32_t index) {
    if (index < 0 || index >= Count) return;
    --Count;
    if (index >= Count) return;
    if (KeepOrder)
        MoveSlots(index + 1, index, Count - index);
    else
        Items[index] = Items[Count];
}

bool TQuickList::Remove(const void* p) {
    int32_t i = IndexOf(p);
    if (i < 0) return false;
    Delete(i);
    return true;
}

void TQuickList::Clear() {
    SetCount(0);
    SetCapacity(0);
}
