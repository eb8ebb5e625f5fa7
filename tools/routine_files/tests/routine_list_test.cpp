#include "routine_list.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// The list as the scripts read it: the first field of each line that starts with "ROUTINE(".
TEST(ProjectRoutines, TheRowsOfTheList) {
    std::ifstream list(ROUTINE_LIST_PATH);
    ASSERT_TRUE(list) << ROUTINE_LIST_PATH;
    std::vector<std::string> rows;
    for (std::string line; std::getline(list, line);) {
        if (line.starts_with("ROUTINE(")) {
            const auto name = line.substr(8, line.find(',') - 8);
            rows.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
    }
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(routine_files::project_routines(), rows);
}

} // namespace
