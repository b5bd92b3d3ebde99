#pragma once

#include <QString>
#include <QStringView>

namespace zamuro {

// The address of the largest candidate of a srcset value: the widest when
// the candidates give widths ("640w"), else the densest ("2x"; none means
// 1x). The first one wins a tie; empty when the value names none.
QString LargestSrcsetCandidate(QStringView srcset);

// The same candidate with what its descriptor says: a width ("640w"), else
// a density (1 when none is written).
struct SrcsetCandidate {
    QString url;
    double width = -1;  // -1: given by density
    double density = 1;
};
SrcsetCandidate LargestSrcset(QStringView srcset);

}  // namespace zamuro
