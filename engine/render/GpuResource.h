#pragma once
// A backend's copy of a mesh or texture on the GPU. Assets own one slot each; the backend fills
// it on first use and refreshes it when the asset's version moves on.
#include <cstdint>
#include <memory>

namespace engine {

struct GpuResource {
    virtual ~GpuResource() = default;
    std::uint64_t version = 0;  // the asset version it was made from
};

class GpuSlot {
  public:
    GpuSlot() = default;
    // A copied asset gets its own upload; never share GPU objects between two assets.
    GpuSlot(const GpuSlot&) {}
    GpuSlot& operator=(const GpuSlot&) {
        resource_.reset();
        return *this;
    }
    GpuResource* get() const { return resource_.get(); }
    void reset(std::unique_ptr<GpuResource> r = nullptr) const { resource_ = std::move(r); }

  private:
    mutable std::unique_ptr<GpuResource> resource_;
};

}  // namespace engine
