/*
 * Assigns every field, since the constructor relies on this for the scalars' first values.
 */
#include "TqoltLogCfg.h"

namespace qolt {

void TqoltLogCfg::SetDefaults() {
    DeleteOnRotate = false;
    Outputs = 1;
    MaxFileSize = 10000000;
    LevelMask = 7;
    LogFileName = "qolt.log";
    Subject = "Tavik Platform Running Information";
}

}  // namespace qolt
