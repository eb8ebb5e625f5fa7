// Everything that names the routines apart from routines/routine_list.def names the same ones,
// in its order where it has one: the header, each target's assembly, the C++ versions and the
// README's table. SOURCE_DIR is the project's folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> listed{
#define ROUTINE(name, ...) #name,
#include "routine_list.def"
#undef ROUTINE
};

const std::filesystem::path source_dir = SOURCE_DIR;

std::string contents_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

// The first group of each match of `pattern` in `text`, in order.
std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern);
         match != std::sregex_iterator(); ++match) {
        found.push_back((*match)[1]);
    }
    return found;
}

TEST(RoutineList, NamesRoutinesAtAll) {
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(std::set(listed.begin(), listed.end()).size(), listed.size());
}

TEST(RoutineList, HeaderDeclaresTheListedRoutinesInOrder) {
    // A declaration is a line of its own: a result type, the name, its parameters, a semicolon.
    const std::regex declaration(R"(\n[A-Za-z_][A-Za-z0-9_:]*\**\s+\**([a-z_][a-z0-9_]*)\(.*\);)");
    EXPECT_EQ(matches(contents_of(source_dir / "routines/text_routines.h"), declaration), listed);
}

TEST(RoutineList, EachTargetsAssemblyDefinesTheListedRoutinesInOrder) {
    const std::regex global(R"(\.glob(?:a)?l\s+(?:SYMBOL\()?([A-Za-z_][A-Za-z0-9_]*))");
    std::size_t targets = 0;
    for (const auto& folder : std::filesystem::directory_iterator(source_dir / "targets")) {
        const auto assembly = folder.path() / "routines.S";
        if (std::filesystem::exists(assembly)) {
            ++targets;
            EXPECT_EQ(matches(contents_of(assembly), global), listed) << assembly;
        }
    }
    EXPECT_GT(targets, 0U);
}

TEST(RoutineList, EachRoutineHasOneCppFile) {
    std::set<std::string> stems;
    for (const auto& file : std::filesystem::directory_iterator(source_dir / "routines")) {
        if (file.path().extension() == ".cpp") {
            stems.insert(file.path().stem().string());
        }
    }
    EXPECT_EQ(stems, std::set(listed.begin(), listed.end()));
}

TEST(RoutineList, ReadmesTableNamesTheListedRoutinesInOrder) {
    const std::string readme = contents_of(source_dir / "README.md");
    const auto table = readme.find("| routine | C declaration |");
    ASSERT_NE(table, std::string::npos);
    const auto end = readme.find("\n\n", table);
    EXPECT_EQ(matches(readme.substr(table, end - table), std::regex(R"(\n\| `([a-z_0-9]+)` \|)")),
              listed);
}

} // namespace
