/*
 * Chooses a renderer in two steps. PlanRenderer works from the wish and the device node before
 * anything is created; if it allows the accelerated renderer, JudgeAccelerated then looks at the
 * names of the one that was made. An explicit wish for the accelerated renderer passes both steps
 * whatever the hardware.
 */
#include "backends/sdl/RendererChoice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

std::optional<RendererWish> ParseRendererWish(const std::string& word) {
    if (word == "auto") return RendererWish::Auto;
    if (word == "software") return RendererWish::Software;
    if (word == "accelerated") return RendererWish::Accelerated;
    return std::nullopt;
}

// Matches anywhere in the lower-cased name, so "Mesa llvmpipe" counts. An empty name, as for a
// renderer that is not OpenGL, gives false.
bool IsSoftwareRasteriser(const std::string& glRenderer) {
    std::string name = glRenderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(rasteriser) != std::string::npos) return true;
    return false;
}

RendererPlan PlanRenderer(const RendererFacts& facts) {
    switch (facts.wish) {
        case RendererWish::Software: return {false, "asked for with --renderer software"};
        case RendererWish::Accelerated: return {true, ""};
        case RendererWish::Auto: break;
    }
    if (!facts.gpuDevice) return {false, "no graphics card in /dev/dri, so OpenGL would draw on the processor"};
    return {true, ""};
}

RendererVerdict JudgeAccelerated(RendererWish wish, const std::string& sdlName, const std::string& glRenderer) {
    std::string on = glRenderer.empty() ? sdlName : sdlName + " on " + glRenderer;
    if (wish == RendererWish::Accelerated) return {true, "asked for with --renderer accelerated (" + on + ")"};
    // Tested before the OpenGL name: rejecting it would only exchange one software renderer for
    // another.
    if (sdlName == "software") return {true, "SDL has no accelerated renderer here"};
    if (IsSoftwareRasteriser(glRenderer)) return {false, "OpenGL draws on the processor here (" + glRenderer + ")"};
    return {true, "drawn by the graphics card (" + on + ")"};
}

bool HasGpuDevice(const std::string& driFolder) {
    std::error_code error;
    // With the error code, a missing folder yields an empty range, hence false, where the plain
    // constructor would throw.
    for (const auto& entry : std::filesystem::directory_iterator(driFolder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
}
