/*
 * Carries components from creation through start and per-frame calls to destruction. A new
 * component passes through Created, queues for StartPending, and takes part in RunFrameHandlers
 * once it is started and its object is active. Destroying an object marks its tree and runs the
 * handlers, but the memory stays until CollectDestroyed, so the raw pointers in the component
 * lists remain usable in between. DestroyAll is the exception and frees at once. Components made
 * between BeginBuild and EndBuild get their OnCreate only in EndBuild.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

Scene::Scene(std::string name, Engine& engine) : name_(std::move(name)), engine_(engine) {}

Scene::~Scene() { DestroyAll(); }

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
    objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(objectName))));
    SceneObject& object = *objects_.back();
    if (parent && parent->IsDestroyed()) {
        Destroy(object);  // made by a destroyed handler under an object that is going: it goes too
    } else if (parent) {
        object.SetParent(parent);
    }
    return object;
}

SceneObject& Scene::CreateTemplate(std::string objectName) {
    SceneObject& object = CreateObject(std::move(objectName));
    // The mark comes before any component is added, since Created tests IsTemplate and then skips
    // both the lists and the handlers.
    object.template_ = true;
    return object;
}

SceneObject& Scene::Clone(const SceneObject& original, SceneObject* parent) {
    // Copy the whole tree first, then create its components, so that a component's OnCreate
    // sees its children already in place.
    std::vector<Component*> copies;
    std::function<SceneObject&(const SceneObject&, SceneObject*)> copyTree = [&](const SceneObject& from,
                                                                                  SceneObject* to) -> SceneObject& {
        SceneObject& object = CreateObject(from.name, to);
        object.localPosition = from.localPosition;
        object.localScale = from.localScale;
        object.activeSelf_ = from.activeSelf_;
        for (auto& c : from.components_) {
            std::unique_ptr<Component> copy = c->Clone();
            if (!copy) {
                Log::Error("A component of \"" + from.name + "\" cannot be cloned");
                continue;
            }
            copy->object_ = &object;
            copies.push_back(copy.get());
            object.components_.push_back(std::move(copy));
        }
        for (SceneObject* child : from.children_) copyTree(*child, &object);
        return object;
    };
    SceneObject& root = copyTree(original, parent);
    // copyTree lists an object's components before those of its children, so OnCreate runs from
    // the top of the tree down.
    for (Component* c : copies) Created(*c);
    return root;
}

void Scene::Created(Component& component) {
    if (component.object_->IsTemplate()) return;
    components_.push_back(&component);
    frameCandidates_.push_back(&component);
    component.inFrameList_ = true;
    startDirty_ = true;
    if (building_) {
        awaitingCreate_.push_back(&component);
        return;
    }
    // Set before OnCreate, so that a component whose OnCreate destroys its own object still gets
    // OnDestroyed, which DestroyTree gives only to created ones.
    component.created_ = true;
    component.OnCreate();
    if (component.IsActive()) component.OnEnabled();
    awaitingStart_.push_back(&component);
}

void Scene::BeginBuild() { building_ = true; }

void Scene::EndBuild() {
    // Cleared first, so that a component made by an OnCreate below is created on the spot instead
    // of landing in awaitingCreate_ after it was emptied. Such a late component is not in made and
    // gets no OnSceneLoaded here.
    building_ = false;
    std::vector<Component*> made;
    made.swap(awaitingCreate_);
    for (Component* c : made) {
        if (c->object_->IsDestroyed()) continue;
        c->created_ = true;
        c->OnCreate();
    }
    // With active A and B built in that order, the passes call A.OnCreate, B.OnCreate,
    // A.OnEnabled, B.OnEnabled, then OnSceneLoaded for both.
    for (Component* c : made)
        if (c->IsActive()) c->OnEnabled();
    for (Component* c : made) awaitingStart_.push_back(c);
    for (Component* c : made)
        if (!c->object_->IsDestroyed()) c->OnSceneLoaded(name_);
}

void Scene::StartPending() {
    // Nothing new to start unless a component was made or an object became active.
    if (!startDirty_) return;
    // Lowered before the loop, so that a component becoming active during an OnStart can raise it
    // again for the next call.
    startDirty_ = false;
    // Components made by another's OnStart start in the same pass.
    while (!awaitingStart_.empty()) {
        std::vector<Component*> pending;
        pending.swap(awaitingStart_);
        bool startedAny = false;
        for (Component* c : pending) {
            if (c->object_->IsDestroyed()) continue;
            if (!c->IsActive()) {
                awaitingStart_.push_back(c);  // starts when its object is first active
                continue;
            }
            c->started_ = true;
            startedAny = true;
            c->OnStart();
        }
        // Inactive components go back on the queue, so a pass that starts none has to end the
        // loop, or it would spin forever. With one active and one inactive component, the first
        // pass starts one and the second finds only the inactive one and stops.
        if (!startedAny) break;
    }
}

void Scene::ForEachActiveComponent(const std::function<void(Component&)>& visit) const {
    std::vector<Component*> snapshot;
    for (Component* c : components_)
        if (c->started_ && c->IsActive()) snapshot.push_back(c);
    // A visit may deactivate components further down the snapshot, so each is tested again just
    // before its turn.
    for (Component* c : snapshot)
        if (c->IsActive()) visit(*c);
}

void Scene::RunFrameHandlers() {
    // Handlers may make or destroy objects: walk a copy. Destroyed objects are freed only at
    // the end of the frame, so the pointers stay good meanwhile.
    framing_.assign(frameCandidates_.begin(), frameCandidates_.end());
    bool dropped = false;
    for (Component* c : framing_) {
        if (!c->started_ || !c->IsActive()) continue;
        c->OnFrame();
        dropped |= c->noFrameWork_;
    }
    // Sweeps only when a component that ran has noFrameWork_ set. Clearing inFrameList_ lets
    // WantsFrames enter it again later.
    if (dropped)
        std::erase_if(frameCandidates_, [](Component* c) {
            if (c->noFrameWork_) c->inFrameList_ = false;
            return c->noFrameWork_;
        });
}

void Scene::WantsFrames(Component& component) {
    // The flag prevents a second entry, which would run OnFrame twice a frame. A component added
    // while RunFrameHandlers walks its copy first runs on the next call.
    if (component.inFrameList_ || component.object_->IsTemplate()) return;
    component.inFrameList_ = true;
    frameCandidates_.push_back(&component);
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    anyDestroyed_ = true;
    // Only the top of the tree is unlinked: a surviving parent must not keep a pointer to an
    // object about to be freed.
    if (object.parent_) std::erase(object.parent_->children_, &object);
    object.parent_ = nullptr;
    DestroyTree(object);
}

void Scene::DestroyTree(SceneObject& object) {
    // Marked before the handlers run, so that one destroying this object again returns early in
    // Destroy, and a child made under it is destroyed by CreateObject.
    object.destroyed_ = true;
    // The destroyed handlers may add components or children, or destroy others: walk copies.
    // Nothing is freed before the end of the frame, so the pointers stay good.
    std::vector<Component*> components;
    for (auto& c : object.components_) components.push_back(c.get());
    for (Component* c : components) {
        // Stopping suspended routines runs their Finally guards, so those steps come before the
        // component's OnDestroyed.
        Engine::Current().Routines().StopAll(c);
        if (c->created_) c->OnDestroyed();
    }
    std::vector<SceneObject*> children = object.children_;
    for (SceneObject* child : children)
        if (!child->destroyed_) DestroyTree(*child);
}

void Scene::CollectDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    // The pointer lists are swept before objects_, because these tests read c->object_, which the
    // last line frees.
    std::erase_if(components_, [](Component* c) { return c->object_->IsDestroyed(); });
    std::erase_if(frameCandidates_, [](Component* c) { return c->object_->IsDestroyed(); });
    std::erase_if(awaitingStart_, [](Component* c) { return c->object_->IsDestroyed(); });
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->IsDestroyed(); });
}

// Roots leaves out objects already destroyed, so their handlers do not run twice. The caller must
// not be walking the objects, as they are freed here.
void Scene::DestroyAll() {
    for (SceneObject* root : Roots()) DestroyTree(*root);
    awaitingStart_.clear();
    awaitingCreate_.clear();
    components_.clear();
    frameCandidates_.clear();
    framing_.clear();
    objects_.clear();
}

// Returns the first match in creation order, inactive objects included, or null.
SceneObject* Scene::FindObject(const std::string& objectName) const {
    for (auto& object : objects_)
        if (!object->IsDestroyed() && object->name == objectName) return object.get();
    return nullptr;
}

// The result is a separate list, so DestroyAll can walk it while handlers add to objects_.
std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> roots;
    for (auto& object : objects_)
        if (!object->IsDestroyed() && !object->parent_) roots.push_back(object.get());
    return roots;
}
