#pragma once
// A value a UI layout reads: assigning a different value dirties the canvas its owner (the
// component holding it) sits in, or every canvas when it has no owner, so canvases lay out
// again only after something changed. Reads convert implicitly, so the fields read and write
// as the plain values they hold (`rt->sizeDelta = {1, 2}`, `rt->sizeDelta.x += 3`).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/LayoutVersion.h"
#include "engine/math/Vector.h"

namespace engine {

class Component;

namespace layout_detail {
// Dirties the owner's canvas (nothing while the owner is on no object yet: attaching does).
void Changed(const Component* owner);
}  // namespace layout_detail

template <class T>
class LayoutField {
public:
    LayoutField() = default;
    LayoutField(const T& v) : value_(v) {}  // NOLINT: reads as the plain value
    LayoutField(Component* owner, const T& v) : value_(v), owner_(owner) {}
    LayoutField(const LayoutField& o) : value_(o.value_), owner_(o.owner_) {}
    LayoutField& operator=(const LayoutField& o) {
        Set(o.value_);
        return *this;
    }
    LayoutField& operator=(const T& v) {
        Set(v);
        return *this;
    }
    operator const T&() const { return value_; }  // NOLINT
    const T& get() const { return value_; }

    template <class U>
    LayoutField& operator+=(const U& d) {
        Set(static_cast<T>(value_ + d));
        return *this;
    }
    template <class U>
    LayoutField& operator-=(const U& d) {
        Set(static_cast<T>(value_ - d));
        return *this;
    }
    template <class U>
    LayoutField& operator*=(const U& d) {
        Set(static_cast<T>(value_ * d));
        return *this;
    }
    template <class U>
    LayoutField& operator/=(const U& d) {
        Set(static_cast<T>(value_ / d));
        return *this;
    }

private:
    void Set(const T& v) {
        if (value_ == v) return;
        value_ = v;
        layout_detail::Changed(owner_);
    }
    T value_{};
    Component* owner_ = nullptr;
};

// A vector whose x and y are themselves layout fields, so `v.x = 3` marks the change too.
template <>
class LayoutField<Vector2> {
public:
    LayoutField<float> x;
    LayoutField<float> y;

    LayoutField() = default;
    LayoutField(const Vector2& v) : x(v.x), y(v.y) {}  // NOLINT
    LayoutField(Component* owner, const Vector2& v) : x(owner, v.x), y(owner, v.y) {}
    LayoutField(const LayoutField& o) = default;
    LayoutField& operator=(const LayoutField& o) {
        x = o.x.get();
        y = o.y.get();
        return *this;
    }
    LayoutField& operator=(const Vector2& v) {
        x = v.x;
        y = v.y;
        return *this;
    }
    operator Vector2() const { return {x.get(), y.get()}; }  // NOLINT
    Vector2 get() const { return {x.get(), y.get()}; }
    float operator[](int i) const { return i == 0 ? x.get() : y.get(); }
    LayoutField& operator+=(const Vector2& d) { return *this = get() + d; }
    LayoutField& operator-=(const Vector2& d) { return *this = get() - d; }
    LayoutField& operator*=(float s) { return *this = get() * s; }
    LayoutField& operator/=(float s) { return *this = get() / s; }
    friend bool operator==(const LayoutField& a, const Vector2& b) { return a.x.get() == b.x && a.y.get() == b.y; }
};

// Text: reads as a const std::string; the writes that change it all bump the version (there is
// no mutable access to its characters).
template <>
class LayoutField<std::string> : public std::string {
public:
    LayoutField() = default;
    LayoutField(const std::string& s) : std::string(s) {}  // NOLINT
    LayoutField(std::string&& s) : std::string(std::move(s)) {}  // NOLINT
    LayoutField(const char* s) : std::string(s) {}  // NOLINT
    explicit LayoutField(Component* owner) : owner_(owner) {}
    LayoutField(const LayoutField& o) = default;

    LayoutField& operator=(const LayoutField& o) { return Assign(std::string_view(o)); }
    LayoutField& operator=(const std::string& s) { return Assign(std::string_view(s)); }
    LayoutField& operator=(std::string&& s) {
        if (str() != s) {
            str() = std::move(s);
            Changed();
        }
        return *this;
    }
    LayoutField& operator=(std::string_view s) { return Assign(s); }
    LayoutField& operator=(const char* s) { return Assign(std::string_view(s)); }
    LayoutField& operator=(char c) { return Assign(std::string_view(&c, 1)); }

    template <class U>
    LayoutField& operator+=(const U& s) {
        str() += s;
        Changed();
        return *this;
    }
    template <class... A>
    LayoutField& append(A&&... a) {
        str().append(std::forward<A>(a)...);
        Changed();
        return *this;
    }
    template <class... A>
    LayoutField& assign(A&&... a) {
        return *this = std::string(std::forward<A>(a)...);
    }
    void push_back(char c) {
        str().push_back(c);
        Changed();
    }
    void pop_back() {
        str().pop_back();
        Changed();
    }
    void clear() {
        if (empty()) return;
        str().clear();
        Changed();
    }
    template <class... A>
    LayoutField& erase(A&&... a) {
        str().erase(std::forward<A>(a)...);
        Changed();
        return *this;
    }
    template <class... A>
    LayoutField& insert(A&&... a) {
        str().insert(std::forward<A>(a)...);
        Changed();
        return *this;
    }
    template <class... A>
    LayoutField& replace(A&&... a) {
        str().replace(std::forward<A>(a)...);
        Changed();
        return *this;
    }
    void resize(std::size_t n, char c = '\0') {
        if (n == size()) return;
        str().resize(n, c);
        Changed();
    }

    // Read-only access to the characters.
    const char& operator[](std::size_t i) const { return std::string::operator[](i); }
    const char& at(std::size_t i) const { return std::string::at(i); }
    const char& front() const { return std::string::front(); }
    const char& back() const { return std::string::back(); }
    const char* data() const { return std::string::data(); }
    const_iterator begin() const { return std::string::begin(); }
    const_iterator end() const { return std::string::end(); }
    const std::string& get() const { return *this; }

private:
    void Changed() const { layout_detail::Changed(owner_); }
    std::string& str() { return *this; }
    LayoutField& Assign(std::string_view s) {
        if (std::string_view(*this) == s) return *this;
        str().assign(s);
        Changed();
        return *this;
    }
    Component* owner_ = nullptr;
};

}  // namespace engine
