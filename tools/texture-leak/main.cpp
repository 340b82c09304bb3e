#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

// Qt 6.4's software scene graph (the one offscreen windows use) keeps the texture it made for an image in
// its render context, keyed by the image's texture factory, until a frame after that factory is gone. The
// context is invalidated when the last window closes and deleted at exit without deleting the textures still
// in it, so each of them (a QSGTexture, its QPixmap and the pixels it shares) is left unreachable and
// LeakSanitizer reports it. Which images leave one:
// - an image whose factory is its own (a coloured image of the Fusion style, e.g. a ComboBox indicator) and
//   that is still there when the window closes, or gone after the window's last frame;
// - an image of a file: Qt's pixmap cache keeps its factory for reuse until exit, so its texture stays too.
// Each image leaves one texture at most; nothing grows while windows draw, since every frame deletes the
// textures of the factories gone before it.
//
//   texture-leak closed   an image file and a ComboBox are in the window when it closes: both textures are
//                         reported
//   texture-leak drawn    both are destroyed and one more frame is drawn before the window closes: only the
//                         texture of the file image, which the pixmap cache still holds, is reported

namespace {

const char* kScene = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    id: root
    property url imageUrl
    width: 200; height: 120; visible: true
    Column {
        objectName: "content"
        Image { source: root.imageUrl }
        ComboBox { model: ["one", "two"] }
    }
})";

// Runs the event loop until the window has drawn a frame.
void untilDrawn(QQuickWindow* window) {
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    const bool drawn = argc > 1 && std::strcmp(argv[1], "drawn") == 0;
    if (argc < 2 || (!drawn && std::strcmp(argv[1], "closed") != 0)) {
        std::fprintf(stderr, "usage: texture-leak closed|drawn\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QTemporaryDir dir;
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("red.png"));
    pixels.save(file);
    {
        QQmlApplicationEngine engine;
        engine.setInitialProperties({{QStringLiteral("imageUrl"), QUrl::fromLocalFile(file)}});
        engine.loadData(kScene);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window)
            return 1;
        untilDrawn(window);
        if (drawn) {
            delete window->findChild<QQuickItem*>(QStringLiteral("content"));
            untilDrawn(window);
        }
    }
    std::printf("window closed %s\n", drawn ? "a frame after its images were destroyed" : "with its images");
    std::fflush(stdout);
    return 0;
}
