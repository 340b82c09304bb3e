#pragma once

#include <QString>

// Shows the file at `path` selected in a file-manager window. The desktop's file manager is asked over the
// session bus (org.freedesktop.FileManager1.ShowItems); when no bus is reachable or no file manager
// answers, the file's folder is opened instead. Returns at once: the answer is awaited in the event loop.
void revealInFileManager(const QString& path);
