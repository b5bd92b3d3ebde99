#pragma once

#include <QString>

namespace zamuro::testing {

// The built zamuro-render, or empty where it was not built (no Qt
// WebEngine); the tests that need it skip then.
inline QString RenderProgram() {
#ifdef ZAMURO_RENDER_PROGRAM
    return QStringLiteral(ZAMURO_RENDER_PROGRAM);
#else
    return {};
#endif
}

}  // namespace zamuro::testing
