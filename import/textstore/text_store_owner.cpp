// The picture writer calls of an owner that has none: a store with pictures
// cannot be written.
#include "import/textstore/text_store_owner.h"

#include "foundation/entry/error.h"

std::uint32_t CFTextStoreOwner::SizeHostObjectTable(std::span<PICTURE_RECORD>, bool*, bool) {
  ThrowFilterError(FILTER_INTERNAL);
}

std::uint32_t CFTextStoreOwner::WriteHostObjectTable(CFByteWriter&, std::span<PICTURE_RECORD>, bool) {
  ThrowFilterError(FILTER_INTERNAL);
}

void CFTextStoreOwner::SetHostObjectNameIds(CFByteWriter&, std::span<const PICTURE_RECORD>) {
  ThrowFilterError(FILTER_INTERNAL);
}

void CFTextStoreOwner::PoolPictureNames(std::span<PICTURE_RECORD>, CFStringPool&) {
  ThrowFilterError(FILTER_INTERNAL);
}
