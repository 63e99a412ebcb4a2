#include "framework/strings.h"

#include <algorithm>

#include "framework/exceptions.h"

namespace {
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
int CompareText(const std::u16string& a, const std::u16string& b, bool caseSensitive) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = caseSensitive ? a[i] : Upper(a[i]);
        char16_t y = caseSensitive ? b[i] : Upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
std::u16string IntText(int32_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}
} // namespace

void TStrings::IndexError(int32_t Index) {
    throw EStringListError(Format(u"List index out of bounds (%s)", {IntText(Index)}));
}

int32_t TStrings::Add(const std::u16string& S) {
    int32_t i = Count();
    Insert(i, S);
    return i;
}

int32_t TStrings::AddObject(const std::u16string& S, TObject* Object) {
    int32_t i = Add(S);
    PutObject(i, Object);
    return i;
}

void TStrings::AddStrings(const TStrings& Strings) {
    BeginUpdate();
    for (int32_t i = 0; i < Strings.Count(); ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
    EndUpdate();
}

int32_t TStrings::IndexOf(const std::u16string& S) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (CompareText(Get(i), S, false) == 0) return i;
    return -1;
}

int32_t TStrings::IndexOfObject(const TObject* Object) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (GetObject(i) == Object) return i;
    return -1;
}

std::u16string TStrings::Text() const {
    std::u16string out;
    for (int32_t i = 0; i < Count(); ++i) {
        out += Get(i);
        out += u"\r\n";
    }
    return out;
}

void TStrings::SetText(const std::u16string& Value) {
    BeginUpdate();
    Clear();
    size_t start = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i] == u'\r' || Value[i] == u'\n') {
            Add(Value.substr(start, i - start));
            if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < Value.size()) Add(Value.substr(start));
    EndUpdate();
}

std::u16string TStrings::Values(const std::u16string& Name) const {
    for (int32_t i = 0; i < Count(); ++i) {
        std::u16string s = Get(i);
        size_t eq = s.find(u'=');
        if (eq != std::u16string::npos && CompareText(s.substr(0, eq), Name, false) == 0) return s.substr(eq + 1);
    }
    return u"";
}

void TStrings::SetValues(const std::u16string& Name, const std::u16string& Value) {
    for (int32_t i = 0; i < Count(); ++i) {
        std::u16string s = Get(i);
        size_t eq = s.find(u'=');
        if (eq != std::u16string::npos && CompareText(s.substr(0, eq), Name, false) == 0) {
            if (Value.empty())
                Delete(i);
            else
                Put(i, Name + u"=" + Value);
            return;
        }
    }
    if (!Value.empty()) Add(Name + u"=" + Value);
}

void TStrings::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TStrings*>(Source)) {
        if (s == this) return;
        BeginUpdate();
        Clear();
        AddStrings(*s);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

int TStringList::Compare(const std::u16string& a, const std::u16string& b) const {
    return CompareText(a, b, CaseSensitive);
}

void TStringList::CheckIndex(int32_t Index, bool allowEnd) const {
    if (Index < 0 || Index > Count() || (!allowEnd && Index == Count())) IndexError(Index);
}

std::u16string TStringList::Get(int32_t Index) const {
    CheckIndex(Index);
    return items_[size_t(Index)].text;
}

void TStringList::Put(int32_t Index, const std::u16string& S) {
    if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
    CheckIndex(Index);
    if (items_[size_t(Index)].text == S) return;
    Changing();
    items_[size_t(Index)].text = S;
    Changed();
}

TObject* TStringList::GetObject(int32_t Index) const {
    CheckIndex(Index);
    return items_[size_t(Index)].object;
}

void TStringList::PutObject(int32_t Index, TObject* Object) {
    CheckIndex(Index);
    if (items_[size_t(Index)].object == Object) return;
    Changing();
    items_[size_t(Index)].object = Object;
    Changed();
}

bool TStringList::Find(const std::u16string& S, int32_t& Index) const {
    int32_t lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = Compare(items_[size_t(mid)].text, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

int32_t TStringList::Add(const std::u16string& S) {
    if (!sorted_) return TStrings::Add(S);
    int32_t i;
    if (Find(S, i)) {
        if (Duplicates == TDuplicates::dupIgnore) return i;
        if (Duplicates == TDuplicates::dupError) throw EStringListError(u"String list does not allow duplicates");
    }
    Changing();
    items_.insert(items_.begin() + i, Item{S, nullptr});
    Changed();
    return i;
}

void TStringList::Insert(int32_t Index, const std::u16string& S) {
    if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
    CheckIndex(Index, true);
    Changing();
    items_.insert(items_.begin() + Index, Item{S, nullptr});
    Changed();
}

void TStringList::Delete(int32_t Index) {
    CheckIndex(Index);
    Changing();
    items_.erase(items_.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

int32_t TStringList::IndexOf(const std::u16string& S) const {
    if (!sorted_) {
        for (int32_t i = 0; i < Count(); ++i)
            if (Compare(items_[size_t(i)].text, S) == 0) return i;
        return -1;
    }
    int32_t i;
    return Find(S, i) ? i : -1;
}

void TStringList::Sort() {
    Changing();
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    if (Value) Sort();
    sorted_ = Value;
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
