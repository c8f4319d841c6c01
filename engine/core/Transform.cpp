/*
 * Holds an object's local pose and derives its world matrix, rotation and inverse from the parent
 * chain on demand. A setter writes local values and calls MarkDirty, which marks the subtree and
 * queues watched nodes on the scene's moved list; the next world read goes through Refresh, which
 * brings the parents up to date first. SetParent and SetSiblingIndex edit the scene's root list or
 * a parent's child list. UI nodes also count their changes on the outermost canvas above them,
 * which lets a layout tell small changes from structural ones.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/LayoutVersion.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::MarkDirty() {
    // A clean node has clean ancestors, so a marked node's subtree is marked already. A watched
    // node that is marked is still on the moved list: the drain reads its matrix, cleaning it,
    // or for a root only takes the mark off (MarkDrained).
    if (dirty_ & kMarked) return;
    // Once set, further changes return at the test above until Refresh or MarkDrained takes the
    // mark off, so ten moves between two reads walk the subtree once.
    dirty_ = kStale | kMarked;
    if (watchers_ > 0) Touch();
    for (Transform* child : children_) child->MarkDirty();
}

void Transform::Watch(Component* by) {
    if (watchers_ < kWatchingKept && !watchOverflow_)
        watching_[watchers_] = by;
    else
        watchOverflow_ = true;
    ++watchers_;
    Touch();
}

void Transform::Unwatch(Component* by) {
    if (watchers_ == 0) return;
    --watchers_;
    // Only a count of zero ends the overflow: a fourth watcher is never stored, so after dropping
    // back to two the array could not be trusted to name them.
    if (watchers_ == 0) {
        watchOverflow_ = false;
        watching_[0] = nullptr;
        return;
    }
    if (watchOverflow_) return;
    // Kept in watch order, as short as the count.
    int at = 0;
    while (at <= watchers_ && watching_[at] != by) ++at;
    if (at > watchers_) {  // not a watcher: the count is all that is known now
        watchOverflow_ = true;
        return;
    }
    // Closes the gap: with A, B, C kept and A leaving, watchers_ is 2, B and C move to slots 0 and
    // 1, and slot 2 becomes null.
    for (; at < watchers_; ++at) watching_[at] = watching_[at + 1];
    watching_[watchers_] = nullptr;
}

// queued_ keeps the transform on the list once, however many watchers or changes it has.
void Transform::Touch() {
    if (watchers_ == 0 || queued_) return;
    queued_ = true;
    gameObject_->scene().moved_.push_back(this);
}

namespace {

// Matrix4x4::TRS written in place, the same arithmetic in the same order (so the same bits):
// a transform the physics follows refreshes every step, and a root's matrix then needs no
// temporary and no copy.
void ComposeTRS(float* r, const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    // Normalized first because the terms below give a pure rotation only for a unit quaternion.
    // Columns are stored one after another: a quarter turn about y has y = w = 0.7071, so yy and
    // wy are 0.5 and the first column becomes (0, 0, -1).
    const Quaternion q = rotation.normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0] = 1.0f - 2.0f * (yy + zz);
    r[1] = 2.0f * (xy + wz);
    r[2] = 2.0f * (xz - wy);
    r[3] = 0.0f;
    r[4] = 2.0f * (xy - wz);
    r[5] = 1.0f - 2.0f * (xx + zz);
    r[6] = 2.0f * (yz + wx);
    r[7] = 0.0f;
    r[8] = 2.0f * (xz + wy);
    r[9] = 2.0f * (yz - wx);
    r[10] = 1.0f - 2.0f * (xx + yy);
    r[11] = 0.0f;
    if (scale.x != 1.0f)
        for (int i = 0; i < 3; ++i) r[i] *= scale.x;
    if (scale.y != 1.0f)
        for (int i = 0; i < 3; ++i) r[4 + i] *= scale.y;
    if (scale.z != 1.0f)
        for (int i = 0; i < 3; ++i) r[8 + i] *= scale.z;
    r[12] = position.x;
    r[13] = position.y;
    r[14] = position.z;
    r[15] = 1.0f;
}

// Matrix4x4's product (a x b) a column at a time: each element is summed in the same order,
// so the bits are the same, in a quarter of the instructions. A child of a moved object
// refreshes through this every step.
void MultiplyInto(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
    typedef float Column __attribute__((vector_size(16)));
    Column col[4];
    std::memcpy(col, a.m, sizeof col);
    for (int c = 0; c < 4; ++c) {
        const float* k = b.m + c * 4;
        const Column r = col[0] * k[0] + col[1] * k[1] + col[2] * k[2] + col[3] * k[3];
        std::memcpy(out.m + c * 4, &r, sizeof r);
    }
}

}  // namespace

Matrix4x4 Transform::RootMatrix(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 m;
    ComposeTRS(m.m, position, rotation, scale);
    return m;
}

// Const because it writes only mutable members. Parents refresh first through localToWorldMatrix,
// recursing up to the nearest clean one; children are left untouched and refresh when they are
// read.
void Transform::Refresh() const {
    if (!dirty_) return;
    if (parent_) {
        Matrix4x4 local;
        ComposeTRS(local.m, localPosition_, localRotation_, localScale_);
        MultiplyInto(localToWorld_, parent_->localToWorldMatrix(), local);
        // The parent is clean now: its rotation without a second check up the chain.
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
    } else {
        ComposeTRS(localToWorld_.m, localPosition_, localRotation_, localScale_);
        worldRotation_ = localRotation_;
    }
    inverseValid_ = false;
    // Clearing kMarked as well lets the next change walk the children and reach the moved list
    // again.
    dirty_ = 0;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    // Must come before the test: a refresh is what sets inverseValid_ to false.
    Refresh();
    if (!inverseValid_) {
        worldToLocal_ = localToWorld_.inverse();
        inverseValid_ = true;
    }
    return worldToLocal_;
}

void Transform::SetLocalPosition(const Vector3& v) {
    localPosition_ = v;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& v) {
    if (v.x != localScale_.x || v.y != localScale_.y || v.z != localScale_.z) TouchLayoutSubtree();
    localScale_ = v;
    MarkDirty();
}

void Transform::SetPosition(const Vector3& v) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(v) : v;
    MarkDirty();
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // SetPosition then SetRotation, marked dirty once: neither reads this transform's own pose.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkDirty();
}

// Local scales multiplied along the chain, component by component; rotations between the levels
// are not taken into account. Scales 2 and 0.5 on parent and child give 1.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
    return s;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return worldToLocalMatrix().MultiplyPoint3x4(p);
}

// Self turns the delta by this rotation but does not scale it, so moving by 1 forward is one world
// unit even on an object scaled by 3.
void Transform::Translate(const Vector3& delta, Space space) {
    if (space == Space::Self)
        SetPosition(position() + TransformDirection(delta));
    else
        SetPosition(position() + delta);
}

void Transform::Rotate(const Vector3& eulers, Space space) {
    const Quaternion q = Quaternion::Euler(eulers);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 dir = target - position();
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

// Takes the transform out of the list that holds it and leaves it in none: the caller has to put
// it into a new one, as SetParent does.
void Transform::Detach() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    } else {
        gameObject_->scene().RemoveRoot(gameObject_);
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->IsChildOf(this))) return;  // no cycles
    if (newParent && newParent->uiNode_) MarkUiNode();
    if (parent_) parent_->TouchLayout();
    TouchLayout();
    // World values are read under the old parent, before Detach cuts the chain they are computed
    // from.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    Detach();
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(this);
    else
        gameObject_->scene().roots_.push_back(gameObject_);
    if (worldPositionStays) {
        localPosition_ = newParent ? newParent->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = (newParent ? Quaternion::Inverse(newParent->rotation()) * worldRot : worldRot).normalized();
        const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // A zero parent scale cannot be undone, so the world scale is kept as it is; otherwise
        // world scale 2 under a parent of 4 gives 0.5.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = Vector3(div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z));
    }
    dirty_ = 0;  // let MarkDirty reach the subtree
    MarkDirty();
    TouchLayout();  // the canvas it joined
    gameObject_->RefreshActive(newParent ? newParent->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    const auto& roots = gameObject_->scene().roots_;
    return static_cast<int>(std::find(roots.begin(), roots.end(), gameObject_) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    TouchLayout();
    auto move = [index](auto& list, auto item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        // Taken out first, so the index counts positions without the item: moving A to 1 in A, B,
        // C gives B, A, C. Negative values mean the front, too large ones the end.
        list.erase(it);
        const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    if (parent_)
        move(parent_->children_, this);
    else
        move(gameObject_->scene().roots_, gameObject_);
}

void Transform::MarkUiNode() {
    if (uiNode_) return;
    uiNode_ = true;
    LayoutVersion::Bump();
    for (Transform* child : children_) child->MarkUiNode();
}

namespace {
// Generations of note lists, unique across canvases: a transform's mark names one list only.
std::uint64_t nextNotesGeneration = 1;
}  // namespace

void Transform::MarkCanvasRoot() {
    canvasRoot_ = true;
    if (!notes_) {
        notes_ = std::make_unique<LayoutNotes>();
        notes_->generation = nextNotesGeneration++;
    }
}

void Transform::TouchLayout() {
    if (!uiNode_) return;
    // A canvas's own object changing may change the list of canvases (activity, nesting).
    if (canvasRoot_) LayoutVersion::Bump();
    // The walk does not stop at the first canvas: the last one found is the outermost, whose
    // stamps count for nested ones.
    Transform* root = nullptr;
    for (Transform* t = this; t; t = t->parent_)
        if (t->canvasRoot_) root = t;
    if (root) {
        // Both stamps rise here, while TouchLayoutSubtree raises only layoutStamp_ when it notes a
        // transform, so an unchanged structureStamp_ means only subtree changes happened.
        ++root->layoutStamp_;
        ++root->structureStamp_;
    } else {
        LayoutVersion::Bump();
    }
}

const Transform* Transform::canvasRoot() const {
    const Transform* root = nullptr;
    for (const Transform* t = this; t; t = t->parent_)
        if (t->canvasRoot_) root = t;
    return root;
}

void Transform::TouchLayoutSubtree() {
    if (!uiNode_) return;
    if (canvasRoot_) {
        TouchLayout();
        return;
    }
    Transform* root = nullptr;
    for (Transform* t = this; t; t = t->parent_)
        if (t->canvasRoot_) root = t;
    if (!root || !root->notes_) {
        TouchLayout();
        return;
    }
    ++root->layoutStamp_;
    LayoutNotes& notes = *root->notes_;
    // Already noted for the current list. With 64 places, the 65th different transform sets
    // overflow instead, and TakeLayoutNotes then returns false.
    if (layoutNoted_ == notes.generation) return;
    layoutNoted_ = notes.generation;
    if (notes.count < notes.at.size())
        notes.at[notes.count++] = this;
    else
        notes.overflow = true;
}

bool Transform::TakeLayoutNotes(LayoutNoteList& out, std::size_t& count) {
    count = 0;
    if (!notes_) return false;
    LayoutNotes& notes = *notes_;
    const bool whole = !notes.overflow;
    count = notes.count;
    std::copy(notes.at.begin(), notes.at.begin() + static_cast<std::ptrdiff_t>(count), out.begin());
    notes.count = 0;
    notes.overflow = false;
    // A new number puts the marks on the transforms just taken out of date at once, without
    // visiting them, so each can be noted again.
    notes.generation = nextNotesGeneration++;
    return whole;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Takes the first child with the wanted name at each level and does not go back: with two children
// named A, "A/B" is null when only the second has a B. An empty path gives the transform itself,
// and a slash at the end changes nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : node->children_) {
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(node);
}

}  // namespace engine
