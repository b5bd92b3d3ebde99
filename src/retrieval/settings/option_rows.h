/*
 * Declares the groups of option rows and a builder that fills one Option through chained calls. A
 * row starts from its kind, key, command-line name and command set, then gains help, window,
 * limits and choices. It is bound to a HarvestSettings field either by Field, which converts
 * through ToValue and FromValue, or by Access with a hand-written getter and setter. Done hands
 * the finished Option out and must come last, because it moves the built option away.
 */
#pragma once

#include <chrono>
#include <functional>
#include <type_traits>
#include <vector>

#include "option_table.h"
#include "settings_schema.h"

// The table's rows, by concern, and what writes them.
namespace zamuro::rows {

// Each group returns its rows already in order, and Table() in option_table.cpp joins the groups
// in this sequence.
std::vector<Option> CommandOptions();
std::vector<Option> FetchOptions();
std::vector<Option> StreamAndCheckOptions();
std::vector<Option> ConnectionOptions();
std::vector<Option> ReadingOptions();
std::vector<Option> StoringOptions();

// A field of the settings reached by a lambda returning a reference to it,
// held as an option's value. Enums are held as their number.
template <typename T>
OptionValue ToValue(const T& field) {
    if constexpr (std::is_same_v<T, bool>) {
        return field;
    } else if constexpr (std::is_same_v<T, std::chrono::milliseconds>) {
        // A duration is held as its count of milliseconds, so 1500 ms becomes 1500.
        return qint64(field.count());
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        return qint64(field);
    } else {
        return field;
    }
}

// Reverses ToValue by reading the variant alternative that ToValue would produce for T; std::get
// throws std::bad_variant_access if the value holds a different alternative.
template <typename T>
void FromValue(T& field, const OptionValue& value) {
    if constexpr (std::is_same_v<T, bool>) {
        field = std::get<bool>(value);
    } else if constexpr (std::is_same_v<T, std::chrono::milliseconds>) {
        field = std::chrono::milliseconds(std::get<qint64>(value));
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        field = T(std::get<qint64>(value));
    } else {
        field = std::get<T>(value);
    }
}

// Builds one row of the table; the chained calls read like a declaration.
class Row {
public:
    // The starting default matches the kind's alternative: false for Flag, an empty list for
    // Lines, an empty string for Text and Types, and 0 for every other kind. This lets getters,
    // setters and ToText find the expected type even when Default is never called.
    Row(OptionKind kind, const char* key, const char* name, unsigned commands) {
        option_.kind = kind;
        option_.key = QLatin1StringView(key);
        option_.name = QLatin1StringView(name);
        option_.commands = commands;
        option_.defaultValue =
            kind == OptionKind::Flag ? OptionValue(false)
            : kind == OptionKind::Lines
                ? OptionValue(QStringList())
                : (kind == OptionKind::Text || kind == OptionKind::Types ? OptionValue(QString())
                                                                         : OptionValue(qint64(0)));
    }
    Row& Short(char letter) {
        option_.shortName = QLatin1Char(letter);
        return *this;
    }
    Row& Value(const char* name) {
        option_.valueName = QLatin1StringView(name);
        return *this;
    }
    Row& Help(const char* text) {
        option_.help = QString::fromUtf8(text);
        return *this;
    }
    Row& Window(SettingsTab tab, const char* objectName, const char* label) {
        option_.tab = tab;
        option_.objectName = QLatin1StringView(objectName);
        option_.label = QString::fromUtf8(label);
        return *this;
    }
    Row& Hint(const char* placeholder, const char* toolTip = "") {
        option_.placeholder = QString::fromUtf8(placeholder);
        option_.toolTip = QString::fromUtf8(toolTip);
        return *this;
    }
    Row& Limits(qint64 minimum, qint64 maximum) {
        option_.minimum = minimum;
        option_.maximum = maximum;
        return *this;
    }
    Row& Number(const IntSetting& setting) {
        // Takes the limits and the default from the schema's setting instead of repeating them
        // here.
        return Limits(setting.minimum, setting.maximum).Default(qint64(setting.defaultValue));
    }
    Row& Text(TextRule rule, qsizetype maxLength) {
        option_.rule = rule;
        option_.maxLength = maxLength;
        return *this;
    }
    Row& Count(int maxCount) {
        option_.maxCount = maxCount;
        return *this;
    }
    template <typename Enum>
    Row& Choices(const EnumSetting<Enum>& setting) {
        // Names and values are appended side by side, so the i-th name maps to the i-th value;
        // several names may share one value, and ToText writes the first of them.
        for (const EnumName<Enum>& each : setting.names) {
            option_.choices.append(QLatin1StringView(each.name));
            choiceValues_.push_back(qint64(each.value));
        }
        return Default(qint64(setting.defaultValue));
    }
    Row& Default(OptionValue value) {
        option_.defaultValue = std::move(value);
        return *this;
    }
    template <typename Ref>
    Row& Field(Ref ref) {
        // Both lambdas keep a copy of ref and call it on whatever settings they are given, so the
        // row holds no pointer into any particular HarvestSettings.
        option_.get = [ref](const HarvestSettings& s) { return ToValue(ref(s)); };
        option_.set = [ref](HarvestSettings& s, const OptionValue& v) { FromValue(ref(s), v); };
        return *this;
    }
    Row& Access(std::function<OptionValue(const HarvestSettings&)> get,
                std::function<void(HarvestSettings&, const OptionValue&)> set) {
        option_.get = std::move(get);
        option_.set = std::move(set);
        return *this;
    }

    // Call this once and last: option_ and choiceValues_ are moved out and leave the Row empty.
    Option Done() {
        // Choice values are kept as numbers; the names carry them in order.
        option_.choiceValues = std::move(choiceValues_);
        return std::move(option_);
    }

private:
    Option option_;
    std::vector<qint64> choiceValues_;
};

// Whole seconds of a time-out held in milliseconds.
template <typename Ref>
Row& SecondsField(Row& row, Ref ref) {
    return row.Access(
        [ref](const HarvestSettings& s) {
            // Rounds to the nearest second: 1499 ms gives (1499 + 500) / 1000 = 1, and 1500 ms
            // gives 2.
            return OptionValue(qint64(ref(s).count() + 500) / 1000);
        },
        [ref](HarvestSettings& s, const OptionValue& v) {
            // Whole seconds convert exactly to the millisecond field, so 2 is stored as 2000 ms.
            ref(s) = std::chrono::seconds(std::get<qint64>(v));
        });
}

}  // namespace zamuro::rows
