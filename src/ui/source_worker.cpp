#include "source_worker.h"

#include <exception>

namespace zamuro::ui {

SourceWorker::SourceWorker(TransferSettings settings) : Inet1(pool_, cancel_, settings) {}

SourceWorker::~SourceWorker() = default;

void SourceWorker::Cancel() {
    cancel_.Cancel();
}

void SourceWorker::setTransferSettings(const TransferSettings& settings) {
    Inet1.setSettings(settings);
}

void SourceWorker::Fetch(const QString& address) {
    try {
        // An error page is shown too: its source is what the user asked for.
        const QString text = Inet1.FetchPage(address).text;
        emit Fetched(address, text);
    } catch (const RetrievalError& e) {
        emit Failed(address, e);
    } catch (const std::exception& e) {
        emit Failed(address, RetrievalError(RetrievalError::Kind::Network, address,
                                            QString::fromLocal8Bit(e.what())));
    }
}

}  // namespace zamuro::ui
