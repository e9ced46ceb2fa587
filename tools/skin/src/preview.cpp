#include "images.h"
namespace skin {
void DrawPreviews(const QString&, const QString&, const QString&) {}
}
