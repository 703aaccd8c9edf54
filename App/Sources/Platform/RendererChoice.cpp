/*
 * Settles whether Qt Quick draws with its software scene graph or with Qt's default.
 * applyRendererChoice gathers the evidence from cheap to costly: the environment, the platform
 * name, the device nodes, and only then a throwaway OpenGL context whose renderer string
 * chooseRenderer judges. Apart from that, sendImagesThroughSocket and forgetImageTransfer bracket
 * the making of the application object, the first one's result being handed to the second.
 */
#include "RendererChoice.hpp"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>

namespace tavrix::app {

Renderer chooseRenderer(const QString& quickBackend, const QString& rhiBackend, const QString& glRenderer) {
    if (!quickBackend.trimmed().isEmpty() || !rhiBackend.trimmed().isEmpty()) return Renderer::qtDefault;
    // Whole words in any case, so "llvmpipe (LLVM 15.0.7, 256 bits)" matches. An empty string
    // matches nothing, which leaves Qt's default when no context could be made.
    static const QRegularExpression cpuRasteriser(QStringLiteral("\\b(llvmpipe|softpipe|swrast)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    return cpuRasteriser.match(glRenderer).hasMatch() ? Renderer::software : Renderer::qtDefault;
}

bool sendImagesThroughSocket() {
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return false;
    qputenv("QT_XCB_NO_MITSHM", "1");
    return true;
}

void forgetImageTransfer(bool set) {
    if (set) qunsetenv("QT_XCB_NO_MITSHM");
}

bool hasGpuDevice(const std::filesystem::path& dev) {
    std::error_code ec;
    if (std::filesystem::exists(dev / "nvidiactl", ec)) return true;
    // A missing or unreadable "dri" folder sets `ec` and ends the loop instead of throwing, so it
    // counts as no render node.
    for (std::filesystem::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

namespace {

QString openGLRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    // Copied while the context is still current, because the string belongs to the GL
    // implementation.
    QString renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

Renderer applyRendererChoice() {
    const QString quick = qEnvironmentVariable("QT_QUICK_BACKEND");
    const QString rhi = qEnvironmentVariable("QSG_RHI_BACKEND");
    // Nothing to ask the GPU when the user already chose, or on a platform that draws into memory anyway.
    if (!quick.trimmed().isEmpty() || !rhi.trimmed().isEmpty()) return Renderer::qtDefault;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return Renderer::qtDefault;
    const Renderer choice = hasGpuDevice() ? chooseRenderer(quick, rhi, openGLRenderer()) : Renderer::software;
    if (choice == Renderer::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace tavrix::app
