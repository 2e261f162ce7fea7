#pragma once
// Base of every manager: Instance() gives the live T of the loaded scene. It keeps the last
// one found; once that object is destroyed (as every object is when its scene unloads) it
// looks up the active T of the scene again, and when the scene has none it makes a new
// object named after the class with a new T on it. Duplicates are not removed: each scene
// brings its own managers.
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace detail {
// The bare class name of T, from the compiler's own spelling of this function's name.
template <class T>
std::string_view ClassName() {
    std::string_view pretty = __PRETTY_FUNCTION__;
    auto start = pretty.find("T = ") + 4;
    auto end = pretty.find_first_of(";]", start);
    std::string_view name = pretty.substr(start, end - start);
    // Game classes have no namespace; drop any qualifier a test class may carry.
    if (auto colons = name.rfind("::"); colons != std::string_view::npos) name.remove_prefix(colons + 2);
    return name;
}
}  // namespace detail

template <class T>
class qvfSingleton : public Component {
public:
    static T* Instance() {
        if (!_instance) _instance = Engine::Current().Scenes().FindActive<T>();
        if (!_instance) {
            Scene& scene = *Engine::Current().Scenes().Active();
            _instance = &scene.CreateObject(std::string(detail::ClassName<T>())).template Add<T>();
        }
        return _instance.Get();
    }

private:
    static inline Ref<T> _instance;
};
