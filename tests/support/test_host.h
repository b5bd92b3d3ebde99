#pragma once

#include <QString>

#include "harvest_host.h"

namespace zamuro::testing {

// A run's host with fixed answers that lets everything it is told pass;
// a test that looks at more overrides the observer's calls it needs.
class TestHost : public HarvestHost, public HarvestObserver {
public:
    QString address;
    QString keyword = QStringLiteral("EMBED");
    QString folder;

    QString AddressText() override { return address; }
    QString KeywordText() override { return keyword; }
    QString DownloadFolder() override { return folder; }
    void SetStatusText(const QString&) override {}
    void RefreshFileList() override {}
};

}  // namespace zamuro::testing
