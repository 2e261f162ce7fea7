// Which renderer draws the window: the software one where OpenGL would draw on the processor,
// the accelerated one on a graphics card, and what --renderer asks for either way.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/desktop/Desktop.h"
#include "backends/sdl/RendererChoice.h"

TEST(RendererChoice, KnowsTheRasterisersThatRunOnTheProcessor) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa swrast"})
        EXPECT_TRUE(IsSoftwareRasteriser(name)) << name;
    // The Radeon name carries "LLVM 15.0.6" just as the llvmpipe one does, so a match on "LLVM"
    // alone would take a real card for a rasteriser. An empty name, as when none could be read,
    // does not count as software either.
    for (const char* name : {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.54)", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
                             "NVIDIA GeForce GTX 1060/PCIe/SSE2", ""})
        EXPECT_FALSE(IsSoftwareRasteriser(name)) << name;
}

TEST(RendererChoice, SoftwareOpenGlFallsBackToTheSoftwareRendererUnlessAcceleratedIsAsked) {
    struct Case {
        RendererWish wish;
        bool gpuDevice;
        bool tried;          // the accelerated renderer is made and looked at
        std::string sdlName, glRenderer;
        bool kept;           // ... and kept
        std::string reasonHas;
    };
    // Where tried is false, the two names and kept are never looked at. In the fourth row SDL
    // itself came back with its software renderer, and that one is kept. The last row keeps
    // llvmpipe, with no card present, because the wish outranks both findings.
    const Case cases[] = {
        {RendererWish::Auto, false, false, "", "", false, "no graphics card"},
        {RendererWish::Auto, true, true, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", false, "llvmpipe"},
        {RendererWish::Auto, true, true, "opengl", "AMD Radeon RX 6600", true, "graphics card"},
        {RendererWish::Auto, true, true, "software", "", true, "no accelerated renderer"},
        {RendererWish::Software, true, false, "", "", false, "--renderer software"},
        {RendererWish::Accelerated, false, true, "opengl", "llvmpipe", true, "--renderer accelerated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasonHas);
        // The choice has two steps: the plan needs only the wish and the presence of a card, while
        // the verdict needs the names of a renderer already made. With Auto, a card and llvmpipe,
        // the plan says try and the verdict says drop.
        RendererPlan plan = PlanRenderer({c.wish, c.gpuDevice});
        EXPECT_EQ(plan.tryAccelerated, c.tried);
        std::string reason = plan.reason;
        if (plan.tryAccelerated) {
            RendererVerdict verdict = JudgeAccelerated(c.wish, c.sdlName, c.glRenderer);
            EXPECT_EQ(verdict.keep, c.kept);
            // Once a renderer has been tried, the verdict's reason replaces the plan's.
            reason = verdict.reason;
        }
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
    }
}

TEST(RendererChoice, AGraphicsCardIsADeviceNodeInDri) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dri = fs::temp_directory_path() / ("match3-dri-" + std::to_string(::getpid()));
    fs::create_directories(dri / "by-path");
    // The folder exists but holds only a subfolder, which must not pass for a card.
    EXPECT_FALSE(HasGpuDevice(dri.string()));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // next check. It is an ordinary file, so the answer cannot depend on a real device node.
    std::ofstream(dri / "renderD128").put('x');
    EXPECT_TRUE(HasGpuDevice(dri.string()));
    EXPECT_FALSE(HasGpuDevice((dri / "missing").string()));
    fs::remove_all(dri);
}

TEST(RendererChoice, TheRendererFlagIsReadAndAWrongOneIsRefused) {
    auto parse = [](std::vector<std::string> words) {
        GameOptions game;
        game.desktopArgs = std::move(words);
        return ParseDesktopCommand(game);
    };
    EXPECT_EQ(parse({}).desktop->renderer, RendererWish::Auto);
    EXPECT_EQ(parse({"--renderer", "software"}).desktop->renderer, RendererWish::Software);
    EXPECT_EQ(parse({"--renderer", "accelerated"}).desktop->renderer, RendererWish::Accelerated);
    EXPECT_EQ(parse({"--renderer", "auto"}).desktop->renderer, RendererWish::Auto);
    EXPECT_EQ(parse({"--renderer", "opengl"}).error, "--renderer takes auto, software or accelerated, not \"opengl\"");
    // The value is valid here; the pairing is what gets refused.
    EXPECT_EQ(parse({"--screenshot", "a.png", "--renderer", "software"}).error, "--renderer makes no sense with --screenshot");

    // From the command line: the message, and status 2 before any window is opened.
    std::string command = std::string(MATCH3_BINARY) + " --renderer fast 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The output is read to its end first, so the child cannot block on a full pipe. pclose gives
    // a wait status, whose exit code means something only after a normal exit.
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(output.find("--renderer takes auto, software or accelerated, not \"fast\""), std::string::npos) << output;
}
