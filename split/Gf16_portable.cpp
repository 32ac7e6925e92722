// The region kernel where the build has no fast one: the portable byte tables.
#include "split/Gf16.h"

namespace vorel::gf16 {

void RegionMultiplyAdd(const void* source, void* destination, std::size_t bytes, std::uint16_t factor) {
    static const bool checked = (CheckRegionKernel(&RegionMultiplyAddPortable), true);
    (void)checked;
    RegionMultiplyAddPortable(source, destination, bytes, factor);
}

}  // namespace vorel::gf16
