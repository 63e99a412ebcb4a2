#include "base/buf_list.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

TBufList::TBufList(int32_t itemSize, bool keepOrder) : TCustomQuickList(keepOrder), ItemSize(itemSize) {
    if (itemSize < 0) throw std::invalid_argument("TBufList: negative item size");
}

TBufList::~TBufList() {
    // This class owns the blocks, so it frees them itself rather than
    // relying on a virtual call from the base destructor.
    FreeBlocks(0, Capacity);
}

void TBufList::FreeBlocks(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        std::free(Items[i]);
        Items[i] = nullptr;
    }
}

void* TBufList::EnsureBlock(int32_t index) {
    if (!Items[index]) {
        // malloc(0) may return null; a zero-size list still hands out
        // distinct, valid pointers.
        void* block = std::malloc(ItemSize > 0 ? size_t(ItemSize) : 1);
        if (!block) throw std::bad_alloc();
        Items[index] = block;
    }
    return Items[index];
}

bool TBufList::SetCapacity(int32_t n) {
    if (!SizeAllowed(n)) return false;
    if (n == Capacity) return true;
    if (n < Capacity) FreeBlocks(n, Capacity);
    ResizeArray(n);
    return true;
}

bool TBufList::SetCount(int32_t n) {
    if (!SizeAllowed(n)) return false;
    if (n > Capacity) SetCapacity(n);
    for (int32_t i = Count; i < n; ++i) EnsureBlock(i);
    Count = n;
    return true;
}

void* TBufList::Append() {
    if (Count >= Capacity) Grow();
    void* block = EnsureBlock(Count);
    ++Count;
    return block;
}

void* TBufList::Insert(int32_t index) {
    if (index < 0 || index > Count) return nullptr;
    if (Count >= Capacity) Grow();
    // The block of slot Count is made first, so a failed allocation leaves
    // the list as it was; then it rotates down into slot index.
    void* block = EnsureBlock(Count);
    if (index < Count) {
        MoveSlots(index, index + 1, Count - index);
        Items[index] = block;
    }
    ++Count;
    return block;
}

void TBufList::Delete(int32_t index) {
    if (index < 0 || index >= Count) return;
    --Count;
    if (index >= Count) return;
    void* removed = Items[index];
    if (KeepOrder) {
        MoveSlots(index + 1, index, Count - index);
    } else {
        Items[index] = Items[Count];
    }
    Items[Count] = removed;
}

void TBufList::Clear() {
    SetCount(0);
    SetCapacity(0);
}
