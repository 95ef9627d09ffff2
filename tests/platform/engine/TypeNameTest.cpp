// Type names as the engine reads them from the compiler, the same on every compiler.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/engine/TypeName.h"

namespace vorlix::typenametest {

struct Outer {
    struct Inner {};
};
template <typename T, int N>
struct Box {};

namespace {
struct Local {};
}  // namespace

TEST(TypeNameTest, NamesTypesWithAndWithoutTheirNamespaces) {
    EXPECT_EQ(QualifiedTypeName<Outer>(), "vorlix::typenametest::Outer");
    EXPECT_EQ(TypeName<Outer>(), "Outer");
    EXPECT_EQ(QualifiedTypeName<Outer::Inner>(), "vorlix::typenametest::Outer::Inner");
    EXPECT_EQ(TypeName<Outer::Inner>(), "Inner");
    EXPECT_EQ(QualifiedTypeName<Local>(), "vorlix::typenametest::(anonymous namespace)::Local");
    EXPECT_EQ(TypeName<Local>(), "Local");
}

// Template arguments keep their namespaces, and the brackets and separators inside them do not
// end the name early.
TEST(TypeNameTest, TemplateArgumentsStayWhole) {
    EXPECT_EQ((QualifiedTypeName<Box<Outer::Inner, 3>>()),
              "vorlix::typenametest::Box<vorlix::typenametest::Outer::Inner, 3>");
    EXPECT_EQ((TypeName<Box<Outer::Inner, 3>>()), "Box<vorlix::typenametest::Outer::Inner, 3>");
    // Compilers space an array's bounds differently; the name runs to its end all the same.
    const std::string& array = TypeName<Box<std::array<int, 2>[4], -1>>();
    EXPECT_TRUE(array.starts_with("Box<std::array<int, 2>")) << array;
    EXPECT_TRUE(array.ends_with("[4], -1>")) << array;
}

}  // namespace vorlix::typenametest
