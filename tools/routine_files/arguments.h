#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// A command line `COMMAND --name=value...`: each value joined to its name, so that a value is
// taken whole whatever it holds, a leading dash among it. A name may be given more than once.
class Arguments {
  public:
    // Throws std::runtime_error on a word that is not `--name=value`, or on a name outside KNOWN.
    Arguments(const std::vector<std::string>& words, const std::vector<std::string_view>& known);

    // The last value given for NAME, empty when none is.
    std::string value(std::string_view name) const;
    // Every value given for NAME, in order.
    std::vector<std::string> values(std::string_view name) const;
    // The value for NAME, which must be given and not empty.
    std::string required(std::string_view name) const;

  private:
    std::vector<std::pair<std::string, std::string>> options_;
};

} // namespace routine_files
