/*
 * Lets code hold a pointer to an object without owning it. Each Object shares a small LifeToken
 * with the Refs made from it, and its destructor clears the flag there. The token stays allocated
 * while a Ref holds it, so get() can test the flag without touching the dead object.
 */
#pragma once
// Base of everything that lives in a scene, and the weak handle that outlives it.
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()), instanceId_(nextId_++) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Runs after the derived destructors, so a Ref still reads as non-null while those execute.
    virtual ~Object() { life_->alive = false; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
    std::int64_t GetInstanceID() const { return instanceId_; }

private:
    std::shared_ptr<LifeToken> life_;
    std::int64_t instanceId_;
    static inline std::int64_t nextId_ = 1;
};

// A weak handle: reads as null once its target has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = static_cast<const Object*>(target)->lifeToken();
    }
    // Goes through get(), so converting from a dead Ref gives an empty one.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // Two Refs to different destroyed objects compare equal, as both read as null.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace engine
