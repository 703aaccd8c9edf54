#include "Platform/RendererChoice.hpp"

#include <gtest/gtest.h>

using tavrix::app::chooseRenderer;
using tavrix::app::Renderer;

TEST(RendererChoice, aCpuRasteriserGetsTheSoftwareSceneGraphUnlessTheUserChoseABackend) {
    struct Case {
        const char* quickBackend;
        const char* rhiBackend;
        const char* glRenderer;
        Renderer expected;
    };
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
