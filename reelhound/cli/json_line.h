#pragma once
// One JSON object on one line, for scripts and job schedulers (--json).

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/json_text.h"

namespace reelhound::cli {

class JsonLine {
public:
    JsonLine& Add(const std::string& key, const std::string& value) {
        Key(key);
        Quote(value);
        return *this;
    }
    JsonLine& Add(const std::string& key, const char* value) { return Add(key, std::string(value)); }
    JsonLine& Add(const std::string& key, int64_t value) {
        Key(key);
        text_ += std::to_string(value);
        return *this;
    }
    // Every other integer type (size_t is uint32_t on 32-bit Windows, so no fixed list of
    // overloads fits every build).
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, int64_t>)
    JsonLine& Add(const std::string& key, Integer value) {
        return Add(key, static_cast<int64_t>(value));
    }
    JsonLine& Add(const std::string& key, bool value) {
        Key(key);
        text_ += value ? "true" : "false";
        return *this;
    }
    JsonLine& Add(const std::string& key, double value) {
        Key(key);
        char number[32];
        std::snprintf(number, sizeof number, "%.3f", value);
        text_ += number;
        return *this;
    }
    JsonLine& Add(const std::string& key, const std::vector<std::string>& values) {
        Key(key);
        text_ += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text_ += ',';
            Quote(values[i]);
        }
        text_ += ']';
        return *this;
    }
    // The object with its closing brace and the line end.
    std::string Text() const { return text_ + "}\n"; }

private:
    void Key(const std::string& key) {
        text_ += text_.size() > 1 ? "," : "";
        Quote(key);
        text_ += ':';
    }
    void Quote(const std::string& value) { text_ += media::JsonQuoted(value); }
    std::string text_ = "{";
};

}  // namespace reelhound::cli
