// ============================================================================
//  zResourceList.h - the global lists of shared resources
//
//  Textures, materials and meshes each keep every living object in one
//  doubly linked list (fields `next` and `prev`, newest at the head), where
//  they are counted and found by name. The list owns nothing.
// ============================================================================
#pragma once

template <typename T>
void zListLinkHead(T*& head, T* item)                           // item becomes the head
{
    item->prev = nullptr;
    item->next = head;
    if (head)
        head->prev = item;
    head = item;
}

template <typename T>
void zListUnlink(T*& head, T* item)                             // the head moves on when item was the head
{
    if (item->prev)
        item->prev->next = item->next;
    else if (head == item)
        head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->next = item->prev = nullptr;
}

template <typename T>
int zListCount(const T* head)
{
    int count = 0;
    for (; head; head = head->next)
        ++count;
    return count;
}

template <typename T, typename Pred>
T* zListFind(T* head, Pred matches)                             // first from the head (newest first)
{
    for (; head; head = head->next)
        if (matches(*head))
            return head;
    return nullptr;
}
