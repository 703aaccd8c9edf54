/*
 * Checks how the program picks its way of drawing from three inputs: the renderer's name with the
 * user's backend settings, the device files present, and an environment variable for image
 * transfer. The first is a plain table. The others change a temporary folder and the process
 * environment step by step, so the order of their lines matters.
 */
#include "Platform/RendererChoice.hpp"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using tavrix::app::chooseRenderer;
using tavrix::app::forgetImageTransfer;
using tavrix::app::hasGpuDevice;
using tavrix::app::Renderer;
using tavrix::app::sendImagesThroughSocket;

TEST(RendererChoice, aCpuRasteriserGetsTheSoftwareSceneGraphUnlessTheUserChoseABackend) {
    struct Case {
        const char* quickBackend;
        const char* rhiBackend;
        const char* glRenderer;
        Renderer expected;
    };
    // The AMD row contains "LLVM" although it is a real GPU, so that word alone must not decide. A
    // backend of only spaces counts as not set.
    const Case cases[] = {
        {"", "", "llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::software},
        {"", "", "softpipe", Renderer::software},
        {"", "", "Software Rasterizer (swrast)", Renderer::software},
        {"", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Renderer::qtDefault},
        {"", "", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Renderer::qtDefault},
        {"", "", "", Renderer::qtDefault},
        // A named backend is the user's choice, whatever draws underneath.
        {"software", "", "Mesa Intel(R) UHD Graphics 620", Renderer::qtDefault},
        {"rhi", "", "llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::qtDefault},
        {"", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::qtDefault},
        {"  ", "", "llvmpipe", Renderer::software},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseRenderer(QString::fromUtf8(c.quickBackend), QString::fromUtf8(c.rhiBackend),
                                 QString::fromUtf8(c.glRenderer)),
                  c.expected)
            << c.quickBackend << " / " << c.rhiBackend << " / " << c.glRenderer;
    }
}

TEST(RendererChoice, aGpuIsARenderNodeOrNvidiasControlDevice) {
    namespace fs = std::filesystem;
    // mkdtemp writes the chosen name over the X characters, so it needs this writable string.
    std::string pattern = (fs::temp_directory_path() / "tavrix-dev-XXXXXX").string();
    const fs::path dev = mkdtemp(pattern.data());
    EXPECT_FALSE(hasGpuDevice(dev)); // no dri folder at all (a container, a bare VM)
    fs::create_directories(dev / "dri");
    std::ofstream(dev / "dri" / "card0").put('\n'); // a display-only driver: scan-out, no rendering
    EXPECT_FALSE(hasGpuDevice(dev));
    std::ofstream(dev / "dri" / "renderD128").put('\n');
    EXPECT_TRUE(hasGpuDevice(dev));
    // With the render node gone, only the control device can make the next answer true.
    fs::remove(dev / "dri" / "renderD128");
    std::ofstream(dev / "nvidiactl").put('\n');
    EXPECT_TRUE(hasGpuDevice(dev));
    EXPECT_FALSE(hasGpuDevice(dev / "missing"));
    fs::remove_all(dev);
}

TEST(RendererChoice, windowPixelsGoThroughTheSocketForTheConnectionOnlyAndAUsersChoiceStands) {
    const QByteArray name = "QT_XCB_NO_MITSHM";
    // Kept apart from the value, because qgetenv gives an empty array both for an unset and for an
    // empty variable.
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray was = qgetenv(name);

    qunsetenv(name);
    const bool set = sendImagesThroughSocket();
    EXPECT_TRUE(set);
    EXPECT_EQ(qgetenv(name), "1");
    forgetImageTransfer(set); // programs started later see no trace of it
    EXPECT_FALSE(qEnvironmentVariableIsSet(name));

    // Even "0" is a choice: the call leaves it and returns false, and that false tells the second
    // call to remove nothing.
    qputenv(name, "0");
    const bool overridden = sendImagesThroughSocket();
    EXPECT_FALSE(overridden);
    forgetImageTransfer(overridden);
    EXPECT_EQ(qgetenv(name), "0");

    // The environment is shared with the other tests in this process, so it is put back as found.
    if (wasSet) {
        qputenv(name, was);
    } else {
        qunsetenv(name);
    }
}
