#pragma once

#include <QStringList>

namespace zamuro::cli {

// Each command takes the arguments after its name and returns the exit status.
int RunScan(const QStringList& args);
int RunHarvest(const QStringList& args);

}  // namespace zamuro::cli
