/*
 * Keeps a scene's tree of objects and tells components when their activity really changes.
 * Activity is not stored for the whole tree but worked out by walking the parents, so a change to
 * one ancestor shows at once in its descendants. SetActive and SetParent therefore compare
 * IsActive before and after the change, and notify the branch only when the answer flipped.
 * Component's routine calls go through its object and scene to the engine's routines.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"

SceneObject::SceneObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {
    handle_ = scene.GetEngine().State().objects.Register(this);
}

SceneObject::~SceneObject() {
    if (ObjectTable* table = ObjectTable::Current()) table->Release(handle_);
}

bool SceneObject::IsActive() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_ || o->template_) return false;
    return true;
}

bool SceneObject::IsTemplate() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o->template_) return true;
    return false;
}

void SceneObject::SetActive(bool active) {
    if (active == activeSelf_ || destroyed_) return;
    bool wasActive = IsActive();
    activeSelf_ = active;
    // Under an inactive parent both answers are false: the flag is stored, and no handler runs
    // until that parent becomes active.
    bool isActive = IsActive();
    if (isActive) scene_->ActivationChanged();
    if (wasActive != isActive) NotifyActivation(isActive);
}

void SceneObject::NotifyActivation(bool becameActive) {
    // Handlers may add components or children, or move and destroy objects: walk copies, and
    // tell only those still here whose activity did change.
    std::vector<Component*> components;
    for (auto& c : components_) components.push_back(c.get());
    for (Component* c : components) {
        // destroyed_ is read again for each component, because the handler before it may have
        // destroyed this object.
        if (!c->created_ || destroyed_) continue;
        if (becameActive) {
            c->OnEnabled();
        } else {
            scene_->GetEngine().Routines().StopAll(c);
            c->OnDisabled();
        }
    }
    // A child whose own flag is off was inactive before and still is, so its whole branch is
    // skipped.
    std::vector<Ref<SceneObject>> children(children_.begin(), children_.end());
    for (const Ref<SceneObject>& child : children)
        if (SceneObject* c = child.Get(); c && c->parent_ == this && c->activeSelf_) c->NotifyActivation(becameActive);
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || destroyed_) return;
    // The walk starts at the new parent itself, so it also catches parent == this. A loop in the
    // tree would keep IsActive from ever ending.
    for (const SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("\"" + name + "\" cannot be placed under itself or its own descendant \"" + parent->name + "\"");
            return;
        }
    }
    if (parent && parent->destroyed_) return;
    bool wasActive = IsActive();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    bool isActive = IsActive();
    if (isActive) scene_->ActivationChanged();  // a new parent can make components startable
    // Under an inactive parent the object is inactive too: its handlers hear of it.
    if (wasActive != isActive) NotifyActivation(isActive);
}

Vec3 SceneObject::WorldPosition() const {
    if (!parent_) return localPosition;
    Vec3 origin = parent_->WorldPosition();
    Vec3 scale = parent_->WorldScale();
    // Recomputing may round differently from the position that was set, so the pinned one is
    // returned while all its inputs still match.
    if (pinned_ && pinned_->local == localPosition && pinned_->parentOrigin == origin && pinned_->parentScale == scale)
        return pinned_->world;
    return origin + localPosition.Scaled(scale);
}

Vec3 SceneObject::WorldScale() const {
    if (!parent_) return localScale;
    return localScale.Scaled(parent_->WorldScale());
}

void SceneObject::SetWorldPosition(Vec3 position) {
    if (!parent_) {
        localPosition = position;
        return;
    }
    Vec3 origin = parent_->WorldPosition();
    Vec3 scale = parent_->WorldScale();
    // With parent origin 10 and scale 2, position 16 is stored as local 3. A zero scale has no
    // inverse, so that axis is stored as 0.
    auto divide = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
    localPosition = {divide(position.x - origin.x, scale.x), divide(position.y - origin.y, scale.y),
                     divide(position.z - origin.z, scale.z)};
    pinned_ = Pinned{position, localPosition, origin, scale};
}

SceneObject* SceneObject::FindChild(const std::string& childName) const {
    for (SceneObject* child : children_) {
        // Each child's branch is searched before its next sibling, so a match under the first
        // child wins over the second child itself.
        if (child->name == childName) return child;
        if (SceneObject* found = child->FindChild(childName)) return found;
    }
    return nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    // The owner is set and the component stored before the scene hears of it, since its OnCreate
    // may run inside that call and use the object.
    component->object_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->Created(ref);
}

bool Component::IsActive() const { return object_ && !object_->IsDestroyed() && object_->IsActive(); }

void Component::SetFrameWork(bool wanted) {
    noFrameWork_ = !wanted;
    if (wanted && object_) object_->GetScene().WantsFrames(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!IsActive()) {
        Log::Warning("A routine cannot start on the inactive object \"" + object_->name + "\"");
        return {};
    }
    // Passing this as the owner lets StopAll end the routine when the object goes inactive.
    return object_->GetScene().GetEngine().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle routine) {
    if (object_) object_->GetScene().GetEngine().Routines().Stop(routine);
}

void Component::StopAllRoutines() {
    if (object_) object_->GetScene().GetEngine().Routines().StopAll(this);
}
