/*
 * Builds an nlohmann::json tree by recursive descent, with a byte pointer that moves through the
 * text and no separate token stage. ReadJsonText makes a Reader for a single call; Read starts
 * Value, which picks a branch by the first byte, and Object and Array call Value again for what
 * they hold, writing straight into the parent's slot. The first problem makes a helper return
 * false, and its callers pass that up without rewinding, leaving the tree half built. Only
 * tooDeep_ is kept beside that false, and from it Read chooses between the two failure results.
 */
#include "game/tools/JsonReader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ToolScripts {
namespace {

using Json = nlohmann::json;

// Holds only pointers into the caller's text, so that text must outlive it. One Reader serves one
// Read: p_ is used up and tooDeep_ is not cleared.
class Reader {
public:
    Reader(std::string_view text, int maxDepth)
        : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()), maxDepth_(maxDepth) {
        // For strtod, which reads the locale's decimal point, as nlohmann's own lexer arranges.
        const std::lconv* conv = std::localeconv();
        decimalPoint_ = conv && conv->decimal_point && *conv->decimal_point ? *conv->decimal_point : '.';
    }

    JsonReadResult Read(Json& out) {
        // A byte order mark is allowed only whole and only first.
        if (p_ != end_ && *p_ == 0xEF) {
            if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return JsonReadResult::Invalid;
            p_ += 3;
        }
        // Reading stops at whichever problem comes first, so a set flag means no syntax error was
        // met before the depth limit.
        if (!Value(out, 0)) return tooDeep_ ? JsonReadResult::TooDeep : JsonReadResult::Invalid;
        SkipSpace();
        // nlohmann's lexer takes a NUL byte outside a string as the end of the text.
        return p_ == end_ || *p_ == '\0' ? JsonReadResult::Ok : JsonReadResult::Invalid;
    }

private:
    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    // Every container start, key and value is checked against the depth once read whole, at the
    // number of containers open around it, so an error before the point still reads as invalid.
    bool Deeper(int depth) {
        // depth counts the containers already open, so the outermost value has depth 0. With
        // maxDepth_ 1, [[]] passes, as its inner array sits at depth 1, while [[1]] fails, as the
        // 1 sits at depth 2.
        if (depth <= maxDepth_) return false;
        tooDeep_ = true;
        return true;
    }

    // Reads one value at p_ into out and leaves p_ just past it. Empty text, or a stray ']' or ','
    // where a value should be, ends in false.
    bool Value(Json& out, int depth) {
        SkipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return Object(out, depth);
            case '[': return Array(out, depth);
            case '"': {
                ++p_;
                std::string s;
                if (!String(s) || Deeper(depth)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                if (!Literal("true", 4, depth)) return false;
                out = true;
                return true;
            case 'f':
                if (!Literal("false", 5, depth)) return false;
                out = false;
                return true;
            case 'n':
                if (!Literal("null", 4, depth)) return false;
                out = nullptr;
                return true;
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return Number(out, depth);
                return false;
        }
    }

    bool Literal(const char* word, std::size_t length, int depth) {
        if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
        p_ += length;
        return !Deeper(depth);
    }

    bool Object(Json& out, int depth) {
        // Tested before anything inside is read, which also bounds the recursion: a container
        // beyond the limit is never entered.
        if (Deeper(depth)) return false;
        ++p_;
        out = Json(Json::value_t::object);
        Json::object_t& object = *out.get_ptr<Json::object_t*>();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            ++p_;
            std::string key;
            if (!String(key) || Deeper(depth + 1)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            // A repeated key keeps its last value.
            Json& slot = object[std::move(key)];
            // slot refers to the entry inside the parent's object, so a nested value is built
            // where it will stay and needs no move afterwards.
            if (!Value(slot, depth + 1)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    bool Array(Json& out, int depth) {
        if (Deeper(depth)) return false;
        ++p_;
        out = Json(Json::value_t::array);
        Json::array_t& array = *out.get_ptr<Json::array_t*>();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is appended as null and filled in place; the reference from back() holds
            // because this array does not grow during the nested call. After a trailing comma, as
            // in [1,], Value meets the ']' and fails.
            array.emplace_back();
            if (!Value(array.back(), depth + 1)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    // Bytes in [lo, hi] after a lead byte; false at the end of the text or outside the range.
    bool Next(unsigned lo, unsigned hi) {
        if (p_ == end_ || *p_ < lo || *p_ > hi) return false;
        ++p_;
        return true;
    }

    int Hex4() {
        if (end_ - p_ < 4) return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned c = *p_++;
            int d;
            if (c >= '0' && c <= '9')
                d = static_cast<int>(c - '0');
            else if (c >= 'A' && c <= 'F')
                d = static_cast<int>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                d = static_cast<int>(c - 'a' + 10);
            else
                return -1;
            v = v * 16 + d;
        }
        return v;
    }

    // Picks one to four bytes by the size of cp. 0xE9 takes two: 0xC0 | 3 is 0xC3 and 0x80 | 0x29
    // is 0xA9. String has already refused lone surrogates, and a pair gives at most 0x10FFFF, so
    // no range check is needed here.
    static void AppendUtf8(std::string& s, std::uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // After the opening quote, up to and past the closing one: escapes decoded, UTF-8 checked.
    bool String(std::string& s) {
        for (;;) {
            // Plain ASCII is gathered as one run and appended at once; the byte that ends the run,
            // be it a quote, a backslash or something else, is dealt with below.
            const unsigned char* run = p_;
            while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
            s.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const unsigned c = *p_;
            const unsigned char* start = p_++;
            if (c == '"') return true;
            if (c == '\\') {
                if (p_ == end_) return false;
                switch (*p_++) {
                    case '"': s.push_back('"'); break;
                    case '\\': s.push_back('\\'); break;
                    case '/': s.push_back('/'); break;
                    case 'b': s.push_back('\b'); break;
                    case 'f': s.push_back('\f'); break;
                    case 'n': s.push_back('\n'); break;
                    case 'r': s.push_back('\r'); break;
                    case 't': s.push_back('\t'); break;
                    case 'u': {
                        const int first = Hex4();
                        if (first < 0) return false;
                        std::uint32_t cp = static_cast<std::uint32_t>(first);
                        if (first >= 0xD800 && first <= 0xDBFF) {
                            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                            p_ += 2;
                            const int second = Hex4();
                            // This range test also catches the -1 of a failed Hex4.
                            if (second < 0xDC00 || second > 0xDFFF) return false;
                            // Each half carries ten bits, counted from 0x10000. For D83D DE00 that
                            // is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                            cp = 0x10000u + ((static_cast<std::uint32_t>(first) - 0xD800u) << 10) +
                                 (static_cast<std::uint32_t>(second) - 0xDC00u);
                        } else if (first >= 0xDC00 && first <= 0xDFFF) {
                            return false;
                        }
                        AppendUtf8(s, cp);
                        break;
                    }
                    default: return false;
                }
                continue;
            }
            // Control characters, and UTF-8 that is overlong, a surrogate or past U+10FFFF.
            bool ok;
            // The lead byte sets how many bytes follow and the range of the second. C0 and C1 have
            // no branch, since they could only spell characters that fit in one byte; ED stops at
            // 9F, just below the surrogates.
            if (c >= 0xC2 && c <= 0xDF)
                ok = Next(0x80, 0xBF);
            else if (c == 0xE0)
                ok = Next(0xA0, 0xBF) && Next(0x80, 0xBF);
            else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
                ok = Next(0x80, 0xBF) && Next(0x80, 0xBF);
            else if (c == 0xED)
                ok = Next(0x80, 0x9F) && Next(0x80, 0xBF);
            else if (c == 0xF0)
                ok = Next(0x90, 0xBF) && Next(0x80, 0xBF) && Next(0x80, 0xBF);
            else if (c >= 0xF1 && c <= 0xF3)
                ok = Next(0x80, 0xBF) && Next(0x80, 0xBF) && Next(0x80, 0xBF);
            else if (c == 0xF4)
                ok = Next(0x80, 0x8F) && Next(0x80, 0xBF) && Next(0x80, 0xBF);
            else
                ok = false;
            if (!ok) return false;
            s.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
        }
    }

    bool Digits() {
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return true;
    }

    bool Number(Json& out, int depth) {
        const unsigned char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        // A leading zero stands alone: in 012 only the 0 is taken, and the caller then fails on
        // the 1.
        if (*p_ == '0')
            ++p_;
        else if (!Digits())
            return false;
        const unsigned char* intEnd = p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!Digits()) return false;
            integer = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!Digits()) return false;
            integer = false;
        }
        if (integer) {
            // Whole numbers keep their kind while they fit: unsigned without a sign, signed with
            // one; past that they are read as doubles.
            std::uint64_t v = 0;
            bool fits = true;
            for (const unsigned char* d = start + (negative ? 1 : 0); d != intEnd; ++d) {
                const std::uint64_t digit = *d - '0';
                // Tested before multiplying, so v never wraps. With v at 1844674407370955161 a
                // next digit of 5 still fits and gives UINT64_MAX, while 6 does not.
                if (v > (UINT64_MAX - digit) / 10) {
                    fits = false;
                    break;
                }
                v = v * 10 + digit;
            }
            if (fits && !negative) {
                if (Deeper(depth)) return false;
                out = static_cast<Json::number_unsigned_t>(v);
                return true;
            }
            // The negative range reaches one further than the positive, so 2^63 is a valid
            // magnitude. It maps to INT64_MIN directly, because 2^63 cannot be held as a positive
            // int64 and then negated. A plain -0 becomes the signed integer 0.
            constexpr std::uint64_t kMinMagnitude = static_cast<std::uint64_t>(INT64_MAX) + 1;
            if (fits && v <= kMinMagnitude) {
                if (Deeper(depth)) return false;
                out = v == kMinMagnitude ? INT64_MIN : -static_cast<Json::number_integer_t>(v);
                return true;
            }
        }
        // Correctly rounded, as strtod is; strtod still settles what falls out of range.
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        double value = 0;
        const std::from_chars_result read = std::from_chars(first, last, value);
        // An exponent such as 1e400 ends up here: strtod gives infinity, refused below, while
        // 1e-400 becomes zero and is kept.
        if (read.ec != std::errc() || read.ptr != last) value = OutOfRange(first, last);
        // The finite test comes before the depth test, so a number too large counts as invalid
        // even beyond the depth limit.
        if (!std::isfinite(value) || Deeper(depth)) return false;
        out = value;
        return true;
    }

    // strtod's answer (infinity, zero or a subnormal) for a number from_chars could not hold.
    double OutOfRange(const char* first, const char* last) const {
        // The copy supplies the terminating NUL that strtod needs, and a place to change the
        // decimal point without touching the caller's text.
        std::string text(first, last);
        // strtod reads the locale's decimal point; nlohmann's lexer writes that point in.
        if (decimalPoint_ != '.')
            for (char& c : text)
                if (c == '.') c = decimalPoint_;
        return std::strtod(text.c_str(), nullptr);
    }

    const unsigned char* p_;
    const unsigned char* end_;
    int maxDepth_;
    char decimalPoint_ = '.';
    bool tooDeep_ = false;
};

}  // namespace

JsonReadResult ReadJsonText(std::string_view text, int maxDepth, nlohmann::json& out) {
    Reader reader(text, maxDepth);
    return reader.Read(out);
}

}  // namespace ToolScripts
