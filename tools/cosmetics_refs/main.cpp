// cosmetics_refs <folder> [<kind>/<id> ...]: paints every reference case (see reference_cases.h), or
// only those named, at both clock times into <folder>/<kind>/<id>@<t × 100>.png and prints each file
// written. Run it on the painters whose pictures are to be kept; reference_images_test compares
// today's painters with its output, and runs it with ZT_PLAIN_LANES=1 for the plain twins' pictures.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "tools/cosmetics_refs/reference_cases.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cosmetics_refs <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QStringList only;
    for (int i = 2; i < argc; ++i) {
        only.append(QString::fromLocal8Bit(argv[i]));
    }
    zt::cosmetics::reference::loadReferenceAssets();
    int written = 0;
    for (const auto& item : zt::cosmetics::reference::referenceCases()) {
        if (!only.isEmpty() && !only.contains(item.kind + QLatin1Char('/') + item.id)) {
            continue;
        }
        for (const double t : zt::cosmetics::reference::kReferenceTimes) {
            const QString path = folder.filePath(item.fileName(t));
            QDir().mkpath(QFileInfo(path).path());
            // Quality 0: the smallest PNG, the pixels being the same at any level.
            if (!item.paint(t).save(path, "PNG", 0)) {
                std::fprintf(stderr, "cosmetics_refs: cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    std::printf("%d images\n", written);
    return 0;
}
