#pragma once
// Which of SDL's renderers draws the window, chosen by what each costs on this machine.
//
// An OpenGL renderer is the fast one on a real graphics card. Where OpenGL itself draws on
// the processor (a virtual machine, a remote or virtual X server: Mesa's llvmpipe, softpipe
// or swrast), it is the slow one: every frame repaints and uploads the whole window on a
// pool of rasteriser threads. There SDL's software renderer, which paints into the window's
// own pixels and puts on screen only the rectangles that changed, costs a small part of it.
#include <optional>
#include <string>

enum class RendererWish { Auto, Software, Accelerated };

// "auto", "software" or "accelerated"; nothing for any other word.
std::optional<RendererWish> ParseRendererWish(const std::string& word);

// Whether an OpenGL renderer's name (GL_RENDERER) is one that rasterises on the processor.
bool IsSoftwareRasteriser(const std::string& glRenderer);

// What is known before any renderer is made: enough to decide without trying OpenGL when
// the answer is plain.
struct RendererFacts {
    RendererWish wish = RendererWish::Auto;
    bool gpuDevice = true;  // a device node of a graphics card (/dev/dri) is there to be opened
};

struct RendererPlan {
    bool tryAccelerated = false;  // make the accelerated renderer and look at what it runs on
    std::string reason;           // why, when the software renderer is taken straight away
};
RendererPlan PlanRenderer(const RendererFacts& facts);

// Having made the accelerated renderer (its SDL name, and OpenGL's GL_RENDERER when it is an
// OpenGL one): keep it, or go over to the software renderer. The reason says why either way.
struct RendererVerdict {
    bool keep = true;
    std::string reason;
};
RendererVerdict JudgeAccelerated(RendererWish wish, const std::string& sdlName, const std::string& glRenderer);

// Whether a device node of a graphics card is in /dev/dri (what Mesa opens for a hardware
// driver); without one, OpenGL can only draw on the processor.
bool HasGpuDevice(const std::string& driFolder = "/dev/dri");
