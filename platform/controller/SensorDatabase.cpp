#include "platform/controller/SensorDatabase.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/ProfileStore.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
float toFloat(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

int16_t toShort(const std::string& text)
{
    return static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10));
}

int32_t toDate(const std::string& text)
{
    std::tm tm{};
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3)
        return 0;
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12; // noon, so the date is the same in every time zone
    return static_cast<int32_t>(timegm(&tm));
}

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(by, start);
        std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        const auto b = part.find_first_not_of(" \t");
        const auto e = part.find_last_not_of(" \t");
        parts.push_back(b == std::string::npos ? std::string() : part.substr(b, e - b + 1));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

void putBytes(unsigned char* record, int offset, const void* value, std::size_t size)
{
    // Little-endian on every host.
    const auto* bytes = static_cast<const unsigned char*>(value);
    uint32_t probe = 1;
    const bool little = *reinterpret_cast<unsigned char*>(&probe) == 1;
    for (std::size_t i = 0; i < size; ++i)
        record[offset + static_cast<int>(i)] = little ? bytes[i] : bytes[size - 1 - i];
}
void putFloat(unsigned char* r, int offset, float v) { putBytes(r, offset, &v, sizeof v); }
void putShort(unsigned char* r, int offset, int16_t v) { putBytes(r, offset, &v, sizeof v); }
void putLong(unsigned char* r, int offset, int32_t v) { putBytes(r, offset, &v, sizeof v); }
void putText(unsigned char* r, SensorDatabase::Field field, std::u16string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.chars - 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(field.chars); ++i) {
        const char16_t c = i < n ? text[i] : u'\0';
        putBytes(r, field.offset + static_cast<int>(2 * i), &c, sizeof c);
    }
}

void fillCommon(const SensorDatabase::Sensor& s, const SensorDatabase::Range& range, unsigned char* r)
{
    putText(r, SensorDatabase::kSensorName, s.name);
    putText(r, SensorDatabase::kRangeName, range.name);
    putText(r, SensorDatabase::kDimension, s.dimension);
    int16_t index = 0;
    for (std::size_t i = 0; i < s.ranges.size(); ++i)
        if (&s.ranges[i] == &range)
            index = static_cast<int16_t>(i + 1);
    putShort(r, SensorDatabase::kCardType, static_cast<int16_t>(s.kind == SensorDatabase::Kind::AC   ? 1
                                                                 : s.kind == SensorDatabase::Kind::DC ? 2
                                                                                                      : 3));
    putShort(r, SensorDatabase::kRangeIndex, index);
    putFloat(r, SensorDatabase::kFullScale, range.fullScale);
    putFloat(r, SensorDatabase::kOffset, range.offset);
    putLong(r, SensorDatabase::kCalDate, range.calDate);
    putLong(r, SensorDatabase::kCalWord, range.calWord);
}
} // namespace

SensorDatabase SensorDatabase::load(const std::filesystem::path& file)
{
    const auto text = ProfileStore::readFile(file);
    return text ? parse(*text) : SensorDatabase();
}

SensorDatabase SensorDatabase::parse(std::string_view text)
{
    SensorDatabase db;
    db.loaded_ = true;
    const IniDocument doc = IniDocument::parse(text);
    for (const std::string& section : doc.sections()) {
        const auto colon = section.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string kind = section.substr(0, colon);
        Sensor s;
        if (utf16::equalsNoCase(kind, "AC"))
            s.kind = Kind::AC;
        else if (utf16::equalsNoCase(kind, "DC"))
            s.kind = Kind::DC;
        else if (utf16::equalsNoCase(kind, "EXT"))
            s.kind = Kind::External;
        else
            continue;
        auto get = [&](const char* key, const char* fallback = "") {
            return doc.value(section, key).value_or(fallback);
        };
        s.name = utf16::fromUtf8(section.substr(colon + 1));
        s.dimension = utf16::fromUtf8(get("Dimension"));
        s.unit = utf16::fromUtf8(get("Unit"));
        s.model = utf16::fromUtf8(get("Model"));
        s.serial = utf16::fromUtf8(get("Serial"));
        s.deltaK = toFloat(get("DeltaK", "0"));
        s.fineGain = toFloat(get("FineGain", "1"));
        s.summingGain = toShort(get("SummingGain", "0"));
        s.coarseGain = toShort(get("CoarseGain", "0"));
        s.excitation = toFloat(get("Excitation", "0"));
        s.xducerPolarity = toShort(get("XducerPolarity", "0"));
        s.filter = toShort(get("Filter", "0"));
        s.acPhase = toFloat(get("ACPhase", "0"));
        s.acCalFactor = toFloat(get("ACCalFactor", "1"));
        s.preampGain = toShort(get("PreampGain", "0"));
        s.shuntPos = toFloat(get("ShuntPos", "0"));
        s.shuntNeg = toFloat(get("ShuntNeg", "0"));
        for (int n = 1;; ++n) {
            const auto line = doc.value(section, "Range" + std::to_string(n));
            if (!line)
                break;
            const auto parts = split(*line, '|');
            if (parts.empty() || parts[0].empty())
                continue;
            Range r;
            r.name = utf16::fromUtf8(parts[0]);
            r.fullScale = parts.size() > 1 ? toFloat(parts[1]) : 0.0f;
            r.offset = parts.size() > 2 ? toFloat(parts[2]) : 0.0f;
            r.calDate = parts.size() > 3 ? toDate(parts[3]) : 0;
            r.coarseGain = parts.size() > 4 && !parts[4].empty() ? toShort(parts[4]) : s.coarseGain;
            r.fineGain = parts.size() > 5 && !parts[5].empty() ? toFloat(parts[5]) : s.fineGain;
            r.calWord = parts.size() > 6 ? static_cast<int32_t>(std::strtol(parts[6].c_str(), nullptr, 10)) : 0;
            s.ranges.push_back(std::move(r));
        }
        db.sensors_.push_back(std::move(s));
    }
    return db;
}

std::vector<std::u16string> SensorDatabase::sensorNames(bool external, int cardKind,
                                                        std::u16string_view dimension) const
{
    std::vector<std::u16string> out;
    for (const auto& s : sensors_) {
        const bool isExternal = s.kind == Kind::External;
        if (isExternal != external)
            continue;
        if (!external && cardKind == 1 && s.kind != Kind::AC)
            continue;
        if (!external && cardKind == 2 && s.kind != Kind::DC)
            continue;
        if (!dimension.empty() && !utf16::equalsNoCase(s.dimension, dimension))
            continue;
        out.push_back(s.name);
    }
    return out;
}

const SensorDatabase::Sensor* SensorDatabase::find(bool external, std::u16string_view name,
                                                   std::u16string_view dimension) const
{
    for (const auto& s : sensors_)
        if ((s.kind == Kind::External) == external && s.name == name &&
            (dimension.empty() || utf16::equalsNoCase(s.dimension, dimension)))
            return &s;
    return nullptr;
}

const SensorDatabase::Range* SensorDatabase::findRange(const Sensor& sensor, std::u16string_view range) const
{
    for (const auto& r : sensor.ranges)
        if (r.name == range)
            return &r;
    return nullptr;
}

void SensorDatabase::fillConditioned(const Sensor& s, const Range& range, unsigned char* r)
{
    std::memset(r, 0, KRM_SENSOR_RECORD_SIZE);
    fillCommon(s, range, r);
    putText(r, kUnit, s.unit);
    putText(r, kModel, s.model);
    putText(r, kSerial, s.serial);
    putFloat(r, kDeltaK, s.deltaK);
    putFloat(r, kFineGain, range.fineGain);
    putShort(r, kSummingGain, s.summingGain);
    putShort(r, kCoarseGain, range.coarseGain);
    putFloat(r, kExcitation, s.excitation);
    putShort(r, kXducerPolarity, s.xducerPolarity);
    putShort(r, kFilter, s.filter);
    if (s.kind == Kind::AC) {
        putFloat(r, kACPhase, s.acPhase);
        putFloat(r, kACCalFactor, s.acCalFactor);
    } else {
        putShort(r, kPreampGain, s.preampGain);
        putFloat(r, kShuntPos, s.shuntPos);
        putFloat(r, kShuntNeg, s.shuntNeg);
    }
}

void SensorDatabase::fillExternal(const Sensor& s, const Range& range, unsigned char* r)
{
    std::memset(r, 0, KRM_EXT_SENSOR_RECORD_SIZE);
    fillCommon(s, range, r);
    putText(r, kExtUnit, s.unit);
    putText(r, kExtModel, s.model);
    putText(r, kExtSerial, s.serial);
}
