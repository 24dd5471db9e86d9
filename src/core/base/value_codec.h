// Encodings of stored values: a compact binary form for the embedded
// database (whose reader also takes the earlier, wider form), and compact
// JSON (keys in map order, no blanks, non-ASCII characters as they are) for
// the texts given to the assistant.
#pragma once

#include "base/value.h"

#include <QByteArray>

#include <memory>

namespace codec {

// How deep values may nest: the values of a document are at depth 1, the
// elements of a list or map among them at depth 2, and so on.
inline constexpr int kMaxDepth = 64;

// Raises Failure ("invalid-argument") for a value nested deeper than
// kMaxDepth, which the reader would refuse.
QByteArray encode(const ValueMap &map);
// Raises Failure ("data-loss") when the bytes are not a value written by
// encode.
ValueMap decode(const QByteArray &bytes);

// Decodes one document after another, the texts they have in common
// (keys above all) read once and shared. For one thread at a time.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    // As decode above.
    ValueMap decode(const QByteArray &bytes);

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// Compact JSON. A database timestamp has no JSON form: it raises
// Failure ("invalid-argument"), as do infinite and NaN numbers.
QString toJson(const Value &value);

} // namespace codec
