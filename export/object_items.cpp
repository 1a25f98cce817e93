#include "export/object_items.h"

namespace {

template <class T>
void Destroy(OBJECT_ITEM* item) {
  T* typed = static_cast<T*>(item);
  typed->~T();
  MemFree(typed);
}

}  // namespace

void DestroyObjectItems(ObjectItemList& items) {
  for (OBJECT_ITEM* item : items) DestroyObjectItem(item);
  items.clear();
}

void DestroyObjectItem(OBJECT_ITEM* item) {
  if (!item) return;
  switch (item->item_class) {
    case kItemPicture:
      Destroy<PICTURE_ITEM>(item);
      break;
    case kItemOle:
      Destroy<OLE_ITEM>(item);
      break;
    case kItemTextFrame: {
      auto* frame = static_cast<FRAME_ITEM*>(item);
      DestroyObjectItems(frame->anchored_items);
      DestroyObjectItems(frame->inline_items);
      Destroy<FRAME_ITEM>(item);
      break;
    }
    default:
      Destroy<OBJECT_ITEM>(item);
      break;
  }
}
