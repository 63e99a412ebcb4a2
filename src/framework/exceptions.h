// The framework's exception classes and message formatting.
//
// Messages are UTF-16 inside the library; what() gives UTF-8 for logs.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

// Replaces each "%s" by the next argument and "%%" by "%"; a "%s" without
// an argument left stays as written.
std::u16string Format(const std::u16string& Pattern, std::initializer_list<std::u16string> Args);

class Exception : public std::exception {
public:
    explicit Exception(std::u16string Message);
    static Exception CreateFmt(const std::u16string& Pattern, std::initializer_list<std::u16string> Args) {
        return Exception(Format(Pattern, Args));
    }
    const std::u16string& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

#define VCL_EXCEPTION(Name, Base)                                                                                      \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        explicit Name(std::u16string Message) : Base(std::move(Message)) {}                                            \
    };

VCL_EXCEPTION(EConvertError, Exception)
VCL_EXCEPTION(EOutOfMemory, Exception)
VCL_EXCEPTION(EInOutError, Exception)
VCL_EXCEPTION(EStreamError, Exception)
VCL_EXCEPTION(EReadError, EStreamError)
VCL_EXCEPTION(EWriteError, EStreamError)
VCL_EXCEPTION(EFOpenError, EStreamError)
VCL_EXCEPTION(EFCreateError, EStreamError)
VCL_EXCEPTION(EInvalidGraphic, Exception)
VCL_EXCEPTION(EInvalidGraphicOperation, Exception)
VCL_EXCEPTION(EOutOfResources, Exception)
VCL_EXCEPTION(EClipboardException, Exception)
VCL_EXCEPTION(EStringListError, Exception)
VCL_EXCEPTION(EInvalidOperation, Exception)
VCL_EXCEPTION(EComponentError, Exception)
VCL_EXCEPTION(EMenuError, Exception)
#undef VCL_EXCEPTION

// The platform's out-of-memory error.
[[noreturn]] void OutOfMemoryError();
