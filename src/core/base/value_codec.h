// Encodings of stored values: a compact binary form for the embedded
// database, and compact JSON (keys in map order, no blanks, non-ASCII
// characters as they are) for the texts given to the assistant.
#pragma once

#include "base/value.h"

#include <QByteArray>

namespace codec {

QByteArray encode(const ValueMap &map);
// Raises Failure ("data-loss") when the bytes are not a value written by
// encode.
ValueMap decode(const QByteArray &bytes);

// Compact JSON. A database timestamp has no JSON form: it raises
// Failure ("invalid-argument"), as do infinite and NaN numbers.
QString toJson(const Value &value);

} // namespace codec
