#include "engine/core/HandleTable.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

namespace {

int g_objects[40];

}  // namespace

TEST(HandleTable, SerialsAndLastInFirstOutReuse) {
    HandleTable table;
    EXPECT_EQ(table.SlotCount(), 0);
    EXPECT_EQ(table.Capacity(), 0);
    EXPECT_EQ(table.NextSerial(), 1u);

    const Handle_IMovie first = table.Add(&g_objects[0], HandleTable::kKindInstance);
    EXPECT_EQ(first.serial, 1u);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.table, &table);
    EXPECT_EQ(table.Get(first.index, first.serial), &g_objects[0]);

    table.Remove(first);
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(first.Get(), nullptr);

    const Handle_IMovie second = table.Add(&g_objects[0], HandleTable::kKindInstance);
    EXPECT_EQ(second.serial, 2u);
    EXPECT_EQ(second.index, 0);
    EXPECT_FALSE(first.IsValid()) << "a reused slot answers only to its new handle";
    EXPECT_TRUE(second.IsValid());
    EXPECT_NE(first, second) << "same object, different issues";

    // Last freed, first reused.
    const Handle_IMovie a = table.Add(&g_objects[1], 1);
    const Handle_IMovie b = table.Add(&g_objects[2], 1);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(b.index, 2);
    table.Remove(a);
    table.Remove(b);
    EXPECT_EQ(table.Add(&g_objects[3], 1).index, 2);
    EXPECT_EQ(table.Add(&g_objects[4], 1).index, 1);
    EXPECT_EQ(table.SlotCount(), 3);
    EXPECT_EQ(table.NextSerial(), 7u) << "the counter is never reset";
}

TEST(HandleTable, DoubleRemoveFreesOnce) {
    HandleTable table;
    const Handle_IMovie h = table.Add(&g_objects[0], 1);
    table.Remove(h);
    table.Remove(h);
    EXPECT_EQ(table.FreeSlotCount(), 1u);
    // Had the slot been pushed twice, both adds would get index 0.
    EXPECT_EQ(table.Add(&g_objects[1], 1).index, 0);
    EXPECT_EQ(table.Add(&g_objects[2], 1).index, 1);
}

TEST(HandleTable, SeventeenthEntryGrowsToThirtyTwoSlots) {
    HandleTable table;
    std::vector<Handle_IMovie> handles;
    for (int i = 0; i < 16; ++i) handles.push_back(table.Add(&g_objects[i], 1));
    EXPECT_EQ(table.Capacity(), 16);
    handles.push_back(table.Add(&g_objects[16], 1));
    EXPECT_EQ(table.Capacity(), 32);
    EXPECT_EQ(table.SlotCount(), 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(table.Get(handles[i].index, handles[i].serial), &g_objects[i]) << i;
        EXPECT_EQ(handles[i].serial, static_cast<uint32_t>(i + 1));
    }
    for (int i = 17; i < 33; ++i) table.Add(&g_objects[i], 1);
    EXPECT_EQ(table.Capacity(), 48);
}

TEST(HandleTable, EmptyStaleAndForeignHandles) {
    const Handle_IMovie empty;
    EXPECT_EQ(empty.Get(), nullptr);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty, Handle_IMovie{});
    EXPECT_FALSE(empty != Handle_IMovie{});

    HandleTable table;
    const Handle_IMovie live = table.Add(&g_objects[0], 1);
    EXPECT_FALSE(table.IsValid(live.index, 0)) << "serial 0 marks a free slot";
    EXPECT_FALSE(table.IsValid(1, live.serial)) << "index beyond the slots in use";
    EXPECT_FALSE(table.IsValid(-1, live.serial)) << "negative index";
    EXPECT_FALSE((Handle_IMovie{live.serial, -1, &table}.IsValid()));
    EXPECT_NE(live, (Handle_IMovie{live.serial, live.index, nullptr}));

    // Every table issues serial 1 at index 0 first: a handle of another table that happens
    // to match must not free this table's slot.
    HandleTable other;
    const Handle_IMovie foreign = other.Add(&g_objects[1], 3);
    ASSERT_EQ(foreign.serial, live.serial);
    ASSERT_EQ(foreign.index, live.index);
    table.Remove(foreign);
    EXPECT_TRUE(live.IsValid());
    EXPECT_EQ(live.Get(), reinterpret_cast<Instance_Base*>(&g_objects[0]));
}

TEST(HandleTable, FindScansLiveSlotsInIndexOrder) {
    HandleTable table;
    const Handle_IMovie a = table.Add(&g_objects[0], 1);
    const Handle_IMovie b = table.Add(&g_objects[1], HandleTable::kKindSoundChannel);
    const Handle_IMovie c = table.Add(&g_objects[1], 1);
    EXPECT_EQ(table.Find(&g_objects[1]), b);
    EXPECT_EQ(table.FindOfKind(&g_objects[1], 1), c);
    EXPECT_EQ(table.FindOfKind(&g_objects[0], HandleTable::kKindSoundChannel), Handle_IMovie{});
    table.Remove(b);
    EXPECT_EQ(table.Find(&g_objects[1]), c);
    table.Remove(a);
    EXPECT_EQ(table.Find(&g_objects[0]), Handle_IMovie{});
    EXPECT_EQ(table.Find(nullptr), Handle_IMovie{}) << "free slots hold null but never match";
}

TEST(HandleTable, TypedViewsOfEmptyHandlesAreEmpty) {
    HandleTable table;
    const Handle_IMovie h = table.Add(&g_objects[0], 1);
    EXPECT_EQ(Handle_IMovie{}.AsMovie(), Handle_IMovie{});
    EXPECT_EQ(Handle_IMovie{}.FindChildByPath(u"a.b"), Handle_IMovie{});
    EXPECT_EQ(h.FindChild(nullptr), Handle_IMovie{});
}
