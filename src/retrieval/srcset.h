#pragma once

#include <QString>
#include <QStringView>

namespace zamuro {

// The address of the largest candidate of a srcset value: the widest when
// the candidates give widths ("640w"), else the densest ("2x"; none means
// 1x). The first one wins a tie; empty when the value names none.
QString LargestSrcsetCandidate(QStringView srcset);

}  // namespace zamuro
