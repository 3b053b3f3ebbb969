#pragma once
// Every registered class of the program that runs it: found by name, parent ahead of it, and
// created by name when its factory is meant to create.

#include "engine/core/RClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ZelvTest {

inline void CheckEveryRegisteredClass() {
    using namespace ZelvEngine;
    auto indexOf = [](const RClass* record) {
        const auto& classes = RClassRegistry::GetClasses();
        const auto it = std::find(classes.begin(), classes.end(), record);
        return it == classes.end() ? ptrdiff_t(-1) : it - classes.begin();
    };

    const auto& classes = RClassRegistry::GetClasses();
    ASSERT_FALSE(classes.empty());
    for (size_t i = 0; i < classes.size(); ++i) {
        const RClass* record = classes[i];
        ASSERT_NE(record->GetName(), nullptr) << i;
        const std::string name = record->GetName();
        SCOPED_TRACE(name);

        // Find yields the last record registered under the name.
        const RClass* found = RClassRegistry::Find(name);
        ASSERT_NE(found, nullptr);
        const auto last = std::find_if(classes.rbegin(), classes.rend(), [&](const RClass* c) {
            return std::strcmp(c->GetName(), record->GetName()) == 0;
        });
        EXPECT_EQ(found, *last);

        if (record->GetParent()) {
            const ptrdiff_t parent = indexOf(record->GetParent());
            EXPECT_GE(parent, 0) << "parent not registered";
            EXPECT_LT(parent, static_cast<ptrdiff_t>(i)) << "parent after its child";
        } else {
            EXPECT_EQ(name, "RObject") << "only the root has no parent";
        }
        EXPECT_TRUE(record->IsA(RObject::StaticClass()));

        RObject* object = record->Create();
        if (record->IsCreatable()) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClass(), record);
            EXPECT_TRUE(object->IsA(record));
        } else {
            EXPECT_EQ(object, nullptr);
        }
        RObject::Destroy(object);
    }
}

}  // namespace ZelvTest
