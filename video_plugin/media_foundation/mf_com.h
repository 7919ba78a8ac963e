#pragma once
// Small ownership helpers for COM objects and property values, so every Media Foundation and imaging
// object is released on every path.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <propidl.h>
#include <unknwn.h>
#include <windows.h>

#include <utility>

namespace zantu_desktop_video::media_foundation {

// Holds one reference to a COM interface and releases it.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For out parameters: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &pointer_;
    }
    void reset() {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }
    template <typename U>
    HRESULT as(ComPtr<U>* other) const {
        if (pointer_ == nullptr) {
            return E_POINTER;
        }
        return pointer_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other->put()));
    }

private:
    T* pointer_ = nullptr;
};

// A PROPVARIANT that is cleared when it goes away.
struct PropVariant {
    PROPVARIANT value;
    PropVariant() { PropVariantInit(&value); }
    ~PropVariant() { PropVariantClear(&value); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
};

}  // namespace zantu_desktop_video::media_foundation
