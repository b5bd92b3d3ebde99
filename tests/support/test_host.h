#pragma once

#include <QString>

#include "cancel_token.h"
#include "connection_pool.h"
#include "harvest_host.h"
#include "harvest_job.h"
#include "transfer_client.h"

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

// One harvest with its own connections, as a program starts one.
inline HarvestOutcome RunHarvest(HarvestHost& host, HarvestObserver& observer,
                                 const HarvestSettings& settings) {
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    HarvestJob job(client, host, observer, settings);
    return job.Run();
}

}  // namespace zamuro::testing
