#include "framework/exceptions.h"

#include "platform/utf.h"

std::u16string Format(const std::u16string& Pattern, std::initializer_list<std::u16string> Args) {
    std::u16string out;
    auto next = Args.begin();
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == u'%' && i + 1 < Pattern.size()) {
            if (Pattern[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (Pattern[i + 1] == u's' && next != Args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += Pattern[i];
    }
    return out;
}

Exception::Exception(std::u16string Message) : message_(std::move(Message)), utf8_(os::ToUtf8(message_)) {}

void OutOfMemoryError() { throw EOutOfMemory(u"Out of memory"); }
