#pragma once
// Position, rotation and scale in a parent chain; world values are cached until a change.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Component;
class GameObject;

enum class Space { World, Self };

class Transform {
public:
    explicit Transform(GameObject* owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return gameObject_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& v);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& v);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // Inline while clean: the physics sync reads these for every moved body each step.
    Vector3 position() const { return localToWorldMatrix().GetPosition(); }
    void SetPosition(const Vector3& v);
    Quaternion rotation() const {
        if (dirty_) Refresh();
        return worldRotation_;
    }
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    const Matrix4x4& localToWorldMatrix() const {
        if (dirty_) Refresh();
        return localToWorld_;
    }
    // Cached until the next change: a parent's inverse serves all its children's world moves.
    const Matrix4x4& worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const Transform* other) const;
    // A child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;

    // A module that mirrors this transform elsewhere (physics) watches it: while watched, each
    // change puts it once on its scene's list of moved transforms, which the module drains.
    // Watching starts with the transform on the list. Counted: a body and colliders on one
    // object each watch it; the last Unwatch stops it.
    void Watch(Component* by);
    void Unwatch(Component* by);
    bool watched() const { return watchers_ > 0; }
    // The watching components themselves while few enough watch to be kept here (else
    // null): a drain reaches them without walking the object's components.
    Component* const* watchingComponents() const { return watchOverflow_ ? nullptr : watching_; }
    int watchingCount() const { return watchOverflow_ ? 0 : watchers_; }
    // Puts a watched transform on the moved list without a move (its object changed layer).
    void Touch();
    // The world matrix a root with these local values has, to the bit (a drain that read a
    // root's pose without building its matrix rebuilds the last one only when it must compare).
    static Matrix4x4 RootMatrix(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    // A drained root whose matrix nobody read yet: its next change puts it on the moved list
    // again, and the matrix is still built on first read. Does nothing to a child, which the
    // drain must clean instead.
    void MarkDrained() {
        if (!parent_) dirty_ &= static_cast<unsigned char>(~kMarked);
    }

    // A UI node: its object has a UI component or sits below one. Changes to it that a layout
    // reads dirty the outermost canvas above it (its layout stamp), or every canvas (the
    // LayoutVersion) when there is none. Once set it stays (a spare relayout is cheap, a missed
    // one leaves stale rects).
    bool uiNode() const { return uiNode_; }
    void MarkUiNode();
    void TouchLayout();
    // A change that moves only this transform's subtree (a layout field of one of its
    // components, its local scale): the canvas notes this transform, so its next layout may
    // redo just the subtrees noted when nothing else changed.
    void TouchLayoutSubtree();
    // A canvas's transform: counts the changes below it.
    void MarkCanvasRoot();
    std::uint64_t layoutStamp() const { return layoutStamp_; }
    // Of a canvas's transform: the changes other than subtree ones (order, activity,
    // components, parents...), after which only a full walk is sure.
    std::uint64_t structureStamp() const { return structureStamp_; }
    // The outermost canvas's transform above this one (itself included), or null.
    const Transform* canvasRoot() const;
    // Of a canvas's transform: the subtrees noted since the last take, each once, in the order
    // first noted; false when there were more than it keeps (lay everything out).
    static constexpr std::size_t kLayoutNotes = 64;
    using LayoutNoteList = std::array<Transform*, kLayoutNotes>;
    bool TakeLayoutNotes(LayoutNoteList& out, std::size_t& count);

private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    void Refresh() const;
    void Detach();

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_{1, 1, 1};

    static constexpr int kWatchingKept = 3;
    // kStale: the world values wait for a refresh. kMarked: changed since, its subtree marked
    // too and, if watched, on the moved list; a drained root may be stale without the mark.
    static constexpr unsigned char kStale = 1, kMarked = 2;
    mutable unsigned char dirty_ = kStale | kMarked;
    unsigned short watchers_ = 0;
    bool watchOverflow_ = false;  // more watched than kept at some point since none did
    bool queued_ = false;  // on the scene's moved list
    Component* watching_[kWatchingKept] = {};
    mutable bool inverseValid_ = false;  // worldToLocal_ matches localToWorld_
    bool uiNode_ = false;
    bool canvasRoot_ = false;
    std::uint64_t layoutStamp_ = 0;
    std::uint64_t structureStamp_ = 0;
    std::uint64_t layoutNoted_ = 0;  // the notes generation of the list it is on
    struct LayoutNotes {
        LayoutNoteList at{};
        std::size_t count = 0;
        bool overflow = false;
        std::uint64_t generation = 0;
    };
    std::unique_ptr<LayoutNotes> notes_;  // canvas roots only
    // What a refresh writes, side by side; the inverse is only built on demand.
    mutable Matrix4x4 localToWorld_ = Matrix4x4::identity();
    mutable Quaternion worldRotation_ = Quaternion::identity();
    mutable Matrix4x4 worldToLocal_ = Matrix4x4::identity();
};

}  // namespace engine
