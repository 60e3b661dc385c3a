#pragma once
// Writes a record as compact JSON: keys in declaration order, no spaces, non-ASCII text as raw
// UTF-8. The stored member record is hashed into the wallet key, so this text must never vary.
#include <string>

#include "net/records.hpp"

namespace kest::net {

// Instantiated for every record type of records.hpp.
template <class R>
std::string writeRecord(const R& record);

}  // namespace kest::net
