#include "host_report.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <variant>

namespace {

// A JSON value of the kinds the report holds; anything else stops the reading.
struct value {
    std::variant<std::monostate, std::string, double, bool, std::vector<value>,
                 std::map<std::string, value>>
        held;
};

class json_reader {
  public:
    explicit json_reader(std::string_view text) : text_(text) {}

    std::optional<value> document() {
        auto read = next_value(0);
        skip_blanks();
        if (!read || at_ < text_.size()) {
            return std::nullopt;
        }
        return read;
    }

  private:
    static constexpr int deepest = 8;

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    bool take(char expected) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    bool take_word(std::string_view word) {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    std::optional<value> next_value(int depth) {
        if (depth > deepest) {
            return std::nullopt;
        }
        skip_blanks();
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const char first = text_[at_];
        if (first == '"') {
            auto read = string();
            return read ? std::optional<value>(value{*read}) : std::nullopt;
        }
        if (first == '{') {
            return object(depth);
        }
        if (first == '[') {
            return array(depth);
        }
        if (take_word("null")) {
            return value{};
        }
        if (take_word("true")) {
            return value{true};
        }
        if (take_word("false")) {
            return value{false};
        }
        double number = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + text_.size(), number);
        if (error != std::errc() || end == text_.data() + at_) {
            return std::nullopt;
        }
        at_ = static_cast<std::size_t>(end - text_.data());
        return value{number};
    }

    std::optional<std::string> string() {
        std::string read;
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            char byte = text_[at_++];
            if (byte == '\\') {
                if (at_ >= text_.size()) {
                    return std::nullopt;
                }
                const char escaped = text_[at_++];
                if (escaped == 'u') {
                    unsigned code = 0;
                    if (at_ + 4 > text_.size() ||
                        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16).ptr !=
                            text_.data() + at_ + 4) {
                        return std::nullopt;
                    }
                    at_ += 4;
                    byte = code < 0x80 ? static_cast<char>(code) : '?';
                } else {
                    byte = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
            }
            read += byte;
        }
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        ++at_;
        return read;
    }

    std::optional<value> array(int depth) {
        ++at_;
        std::vector<value> items;
        if (take(']')) {
            return value{items};
        }
        do {
            auto item = next_value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        } while (take(','));
        return take(']') ? std::optional<value>(value{items}) : std::nullopt;
    }

    std::optional<value> object(int depth) {
        ++at_;
        std::map<std::string, value> members;
        if (take('}')) {
            return value{members};
        }
        do {
            skip_blanks();
            if (at_ >= text_.size() || text_[at_] != '"') {
                return std::nullopt;
            }
            auto key = string();
            auto item = key && take(':') ? next_value(depth + 1) : std::nullopt;
            if (!item) {
                return std::nullopt;
            }
            members[*key] = std::move(*item);
        } while (take(','));
        return take('}') ? std::optional<value>(value{members}) : std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

using object = std::map<std::string, value>;

const value* member(const object& of, const std::string& name) {
    const auto found = of.find(name);
    return found == of.end() ? nullptr : &found->second;
}

std::optional<std::string> string_member(const object& of, const std::string& name) {
    const value* found = member(of, name);
    const auto* text = found != nullptr ? std::get_if<std::string>(&found->held) : nullptr;
    return text != nullptr ? std::optional<std::string>(sanitised(*text)) : std::nullopt;
}

} // namespace

std::string sanitised(std::string_view text, std::size_t most) {
    std::string clean(text.substr(0, most));
    std::replace_if(
        clean.begin(), clean.end(),
        [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f; }, ' ');
    return clean;
}

std::vector<host_record> read_host_report(std::string_view json) {
    std::vector<host_record> records;
    const auto document = json_reader(json).document();
    const auto* top = document ? std::get_if<object>(&document->held) : nullptr;
    const value* routines = top != nullptr ? member(*top, "routines") : nullptr;
    const auto* list =
        routines != nullptr ? std::get_if<std::vector<value>>(&routines->held) : nullptr;
    if (list == nullptr) {
        return records;
    }
    for (const value& item : *list) {
        const auto* entry = std::get_if<object>(&item.held);
        if (entry == nullptr) {
            continue;
        }
        auto name = string_member(*entry, "name");
        auto status = string_member(*entry, "status");
        auto message = string_member(*entry, "message");
        if (!name || !status || !message) {
            continue;
        }
        host_record record{*name,
                           *status,
                           *message,
                           std::nullopt,
                           string_member(*entry, "again"),
                           string_member(*entry, "file")};
        const value* input = member(*entry, "input");
        if (const auto* fields = input != nullptr ? std::get_if<object>(&input->held) : nullptr) {
            const value* length = member(*fields, "length");
            const auto* count = length != nullptr ? std::get_if<double>(&length->held) : nullptr;
            auto text = string_member(*fields, "text");
            auto bytes = string_member(*fields, "bytes");
            if (text && bytes && count != nullptr && *count >= 0 && *count < 1e6) {
                record.input = host_input{*text, *bytes, static_cast<long long>(*count)};
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}
