#include "srcset.h"

#include <optional>

namespace zamuro {
namespace {

constexpr bool IsHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// One srcset candidate and what its descriptor says.
struct Candidate {
    QStringView url;
    double width = -1;
    double density = 1;
};

}  // namespace

QString LargestSrcsetCandidate(QStringView srcset) {
    return LargestSrcset(srcset).url;
}

SrcsetCandidate LargestSrcset(QStringView srcset) {
    std::optional<Candidate> best;
    bool bestByWidth = false;
    qsizetype i = 0;
    const qsizetype n = srcset.size();
    while (i < n) {
        while (i < n && (IsHtmlSpace(srcset[i]) || srcset[i] == u',')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        const qsizetype start = i;
        while (i < n && !IsHtmlSpace(srcset[i])) {
            ++i;
        }
        Candidate candidate;
        candidate.url = srcset.sliced(start, i - start);
        bool hasDescriptors = true;
        if (candidate.url.endsWith(u',')) {
            // "a.jpg, b.jpg 2x": the comma ends the candidate; it has none.
            while (candidate.url.endsWith(u',')) {
                candidate.url.chop(1);
            }
            hasDescriptors = false;
        }
        if (hasDescriptors) {
            // The descriptors run to the next comma outside parentheses.
            const qsizetype from = i;
            int depth = 0;
            while (i < n && (depth > 0 || srcset[i] != u',')) {
                if (srcset[i] == u'(') {
                    ++depth;
                } else if (srcset[i] == u')' && depth > 0) {
                    --depth;
                }
                ++i;
            }
            for (QStringView token :
                 srcset.sliced(from, i - from).tokenize(u' ', Qt::SkipEmptyParts)) {
                token = token.trimmed();
                if (token.size() < 2) {
                    continue;
                }
                bool ok = false;
                const double number = token.chopped(1).toDouble(&ok);
                if (!ok || number <= 0) {
                    continue;
                }
                if (token.endsWith(u'w')) {
                    candidate.width = number;
                } else if (token.endsWith(u'x')) {
                    candidate.density = number;
                }
            }
        }
        if (candidate.url.isEmpty()) {
            continue;
        }
        const bool byWidth = candidate.width > 0;
        bool better = !best.has_value();
        if (best) {
            if (byWidth != bestByWidth) {
                better = byWidth;  // widths say more than densities
            } else if (byWidth) {
                better = candidate.width > best->width;
            } else {
                better = candidate.density > best->density;
            }
        }
        if (better) {
            best = candidate;
            bestByWidth = byWidth;
        }
    }
    if (!best) {
        return {};
    }
    return SrcsetCandidate{best->url.toString(), best->width, best->density};
}

}  // namespace zamuro
