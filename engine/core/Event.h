#pragma once
// Multicast callback: handlers run in subscription order; raising during a raise is safe.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Add(Handler handler) {
        if (!handler) return 0;
        Token token = nextToken_++;
        slots_.push_back({token, std::make_shared<Handler>(std::move(handler)), false});
        return token;
    }
    void Remove(Token token) {
        for (auto& slot : slots_) {
            if (slot.token == token && !slot.removed) {
                slot.removed = true;
                dirty_ = true;
                break;
            }
        }
        Compact();
    }
    Token operator+=(Handler handler) { return Add(std::move(handler)); }
    void operator-=(Token token) { Remove(token); }

    void Clear() {
        for (auto& slot : slots_) slot.removed = true;
        dirty_ = true;
        Compact();
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& slot : slots_) n += slot.removed ? 0 : 1;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    // Handlers added during a raise wait for the next one; removed ones are skipped at once.
    void Raise(Args... args) {
        ++raising_;
        const std::size_t count = slots_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (slots_[i].removed) continue;
            // Hold the handler: the slot vector may grow while it runs.
            std::shared_ptr<Handler> handler = slots_[i].fn;
            (*handler)(args...);
        }
        --raising_;
        Compact();
    }
    void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

private:
    struct Slot {
        Token token;
        std::shared_ptr<Handler> fn;
        bool removed;
    };
    void Compact() {
        if (raising_ > 0 || !dirty_) return;
        std::erase_if(slots_, [](const Slot& s) { return s.removed; });
        dirty_ = false;
    }

    std::vector<Slot> slots_;
    Token nextToken_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
