#pragma once

#include <QtGlobal>

namespace zamuro {

// Transfer states reported through the state handler (codes 0 to 12).
enum TransferState : qint16 {
    icNone = 0,
    icHostResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

}  // namespace zamuro
