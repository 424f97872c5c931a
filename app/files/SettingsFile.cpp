#include "app/files/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "platform/Messages.h"
#include "platform/Printable.h"

namespace zentrove {

using json = nlohmann::ordered_json;

json deadZonesJson(const DeadZones& dz) {
    json j = json::object();
    for (const DeadZone z : kStoredDeadZones) j[kPedalNames[pedalOf(z)]][endName(endOf(z))] = dz[z];
    return j;
}

std::string formatSettingsFile(const SettingsFile& f) {
    json j;
    j["format"] = "zentrove-settings";
    j["version"] = 1;
    j["serial"] = f.serial;
    j["deadZones"] = deadZonesJson(f.settings.deadZones);
    j["brakeForce"] = f.settings.brakeForce;
    return j.dump(2) + "\n";
}

namespace {

std::optional<SettingsFile> parseSettingsJson(const json& j, std::string& error, std::vector<std::string>* warnings) {
    if (!j.is_object()) {
        error = tr("not a settings file (JSON, but not an object)");
        return std::nullopt;
    }
    const auto format = j.find("format");
    const auto version = j.find("version");
    if (format == j.end() || !format->is_string() || *format != "zentrove-settings") {
        // TRANSLATORS: the names of the settings file's fields and their values stay as they are.
        error = tr("field 'format' must be \"zentrove-settings\"");
        return std::nullopt;
    }
    if (version == j.end() || !version->is_number_integer() || *version != 1) {
        error = tr("field 'version' must be 1");
        return std::nullopt;
    }
    // What this program does not know is named, not silently taken.
    auto unknown = [&](const json& object, const std::vector<std::string>& known, const std::string& where) {
        if (warnings == nullptr || !object.is_object()) return;
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::find(known.begin(), known.end(), key) == known.end())
                // TRANSLATORS: %1 is the name of a field of a settings file (deadZones.clutch.x).
                warnings->push_back(tr("unknown field '%1' ignored", printable(where + key)));
        }
    };
    unknown(j, {"format", "version", "serial", "deadZones", "brakeForce"}, "");
    SettingsFile f;
    // A field that is missing, of another type, or out of its range is named.
    auto number = [&](const json& parent, const std::string& name, const std::string& field, std::int32_t hi,
                      std::int32_t& into) {
        const auto v = parent.is_object() ? parent.find(name) : parent.end();
        if (!parent.is_object() || v == parent.end()) {
            // TRANSLATORS: %1 is the name of a field of a settings file (deadZones.clutch.beginning).
            error = tr("field '%1' is missing", field);
            return false;
        }
        if (!v->is_number_integer()) {
            // TRANSLATORS: %1 is the name of a field of a settings file (deadZones.clutch.beginning).
            error = tr("field '%1' must be a whole number", field);
            return false;
        }
        const bool negative = v->is_number_unsigned() ? false : v->get<std::int64_t>() < 0;
        const std::uint64_t n = negative ? 0 : v->get<std::uint64_t>();
        if (negative || n > static_cast<std::uint64_t>(hi)) {
            // TRANSLATORS: %1 is the name of a field of a settings file (deadZones.clutch.beginning),
            // %2 the largest value it takes.
            error = tr("field '%1' must be within 0..%2", field, hi);
            return false;
        }
        into = static_cast<std::int32_t>(n);
        return true;
    };
    if (const auto serial = j.find("serial"); serial != j.end()) {
        if (!serial->is_string()) {
            error = tr("field 'serial' must be a string");
            return std::nullopt;
        }
        f.serial = serial->get<std::string>();
    }
    const auto dzField = j.find("deadZones");
    const json dz = dzField != j.end() ? *dzField : json();
    if (dzField != j.end() && !dz.is_object()) {
        error = tr("field 'deadZones' must be an object");
        return std::nullopt;
    }
    unknown(dz, {std::begin(kPedalNames), std::end(kPedalNames)}, "deadZones.");
    auto axis = [&](int pedal) {
        const auto a = dz.is_object() ? dz.find(kPedalNames[pedal]) : dz.end();
        return dz.is_object() && a != dz.end() ? *a : json();
    };
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        std::vector<std::string> ends;
        for (const DeadZone z : kStoredDeadZones)
            if (pedalOf(z) == pedal) ends.emplace_back(endName(endOf(z)));
        unknown(axis(pedal), ends, std::string("deadZones.") + kPedalNames[pedal] + ".");
    }
    for (const DeadZone z : kStoredDeadZones)
        if (!number(axis(pedalOf(z)), endName(endOf(z)), settingsField(z), 65535, f.settings.deadZones[z]))
            return std::nullopt;
    if (!number(j, "brakeForce", "brakeForce", 100, f.settings.brakeForce)) return std::nullopt;
    return f;
}

}  // namespace

std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error,
                                              std::vector<std::string>* warnings) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        // TRANSLATORS: %1 is where in the file the NUL byte is, counted in bytes from 0.
        error = tr("not a settings file (a NUL byte at offset %1)", nul);
        return std::nullopt;
    }
    // The parser's words without its "[json.exception...] " tag; they quote the file.
    const auto said = [](const std::exception& e) {
        const std::string what = e.what();
        return printable(what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2));
    };
    try {
        return parseSettingsJson(json::parse(text), error, warnings);
    } catch (const json::parse_error& e) {
        // TRANSLATORS: %1 is what the JSON parser says, in English.
        error = tr("not JSON (%1)", said(e));
        return std::nullopt;
    } catch (const json::out_of_range& e) {
        // TRANSLATORS: %1 is what the JSON parser says, in English.
        error = tr("a number beyond what JSON numbers hold (%1)", said(e));
        return std::nullopt;
    } catch (const std::exception& e) {
        // TRANSLATORS: %1 is what the JSON parser says, in English.
        error = tr("not a settings file (%1)", e.what());
        return std::nullopt;
    }
}

std::string settingsField(DeadZone z) {
    return std::string("deadZones.") + kPedalNames[pedalOf(z)] + "." + endName(endOf(z));
}

std::string percentText(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<std::uint16_t>(v) * 100.0 / 65535.0);
    return text;
}

std::string describeDeadZones(const DeadZones& d) {
    // TRANSLATORS: the dead zones in a line of a listing (zentrove profiles, backups, the
    // window's history and profiles), in percent of each pedal's travel: the clutch's at the
    // beginning and the end of its travel (%1 / %2), the brake's at the beginning (%3), the gas
    // pedal's at the beginning and the end (%4 / %5).
    return tr("clutch %1 / %2 %  brake %3 %  gas %4 / %5 %", percentText(d[DeadZone::ClutchBeginning]),
              percentText(d[DeadZone::ClutchEnd]), percentText(d[DeadZone::BrakeBeginning]),
              percentText(d[DeadZone::GasBeginning]), percentText(d[DeadZone::GasEnd]));
}

std::string brakeForceText(std::int32_t force) {
    // TRANSLATORS: the brake force (0 to 100) in a line of a listing, after the dead zones.
    return tr("force %1", force);
}

std::string describeSettings(const PedalSettings& s) { return describeDeadZones(s.deadZones) + "  " + brakeForceText(s.brakeForce); }

}  // namespace zentrove
