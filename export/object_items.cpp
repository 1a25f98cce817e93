/*
 * Sets collected items to their starting state, hands them over to lists and destroys them. The
 * item class ties these together: initialising sets it, and destruction picks the real type by it,
 * since the items have no virtual destructor. Frames own their child items, so destroying one
 * works down through its lists.
 */
#include "export/object_items.h"

namespace {

template <class T>
void Destroy(OBJECT_ITEM* item) {
  // The cast is valid only if T is the type the item was created with. Destructor and MemFree are
  // separate steps because NewObjectItem builds the item in a MemAlloc block.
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
    case kItemTextFrame:
      DestroyFrameItem(static_cast<FRAME_ITEM*>(item));
      break;
    default:
      Destroy<OBJECT_ITEM>(item);
      break;
  }
}

void AppendObjectItem(ObjectItemList& list, ObjectItemPtr& item) {
  // The list may fail to grow, so ownership is given up only after the item is in it.
  list.push_back(item.get());
  item.release();
}

void InitObjectItem(OBJECT_ITEM& item) {
  item.header = {};
  item.anchored = 0;
  item.page_frame = 0;
  item.section = 0;
  item.slot = -1;
  item.block = 0;
  item.name_id = 0;
  item.rank = 0;
  item.item_class = kItemOther;
}

void InitPictureItem(PICTURE_ITEM& item) {
  InitObjectItem(item);
  item.item_class = kItemPicture;
}

void InitOleItem(OLE_ITEM& item) {
  InitObjectItem(item);
  item.item_class = kItemOle;
}

void InitFrameItem(FRAME_ITEM& item) {
  InitObjectItem(item);
  item.item_class = kItemTextFrame;
}

void FreeFrameItemChildren(FRAME_ITEM& item) {
  DestroyObjectItems(item.anchored_items);
  DestroyObjectItems(item.inline_items);
}

void ResetFrameItem(FRAME_ITEM& item) {
  FreeFrameItemChildren(item);
  InitFrameItem(item);
  item.block = nullptr;
  item.block_size = 0;
  item.block_count = 0;
  item.first_block = nullptr;
  item.doc_info = nullptr;
  item.doc_info_size = 0;
}

void DestroyFrameItem(FRAME_ITEM* item) {
  if (!item) return;
  FreeFrameItemChildren(*item);
  Destroy<FRAME_ITEM>(item);
}
