/*
 * Converts through localtime_r, which fills the caller's own struct, not shared storage.
 */
#include "LocalTime.h"

namespace qolt {

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) local = std::tm{};
    return local;
}

}  // namespace qolt
