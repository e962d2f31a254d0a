// Binary records of the host files, read and written field by field, little-endian, packed: never by
// casting a struct. Every record format walks its fields in disk order through one function template
// that takes either a FieldReader or a FieldWriter, so the two directions cannot disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

// Walks a record's bytes in order, taking each field out of them.
class FieldReader {
 public:
  explicit FieldReader(const unsigned char* bytes) : at_(bytes) {}

  template <class Int>
  void number(Int& value) {
    std::make_unsigned_t<Int> bits = 0;
    for (size_t i = 0; i < sizeof(Int); ++i) bits |= static_cast<std::make_unsigned_t<Int>>(at_[i]) << (8 * i);
    value = static_cast<Int>(bits);
    at_ += sizeof(Int);
  }

  // A length byte, then `size` character bytes; what lies past the length is padding, kept as read.
  // field holds size + 1 bytes.
  void counted_text(char* field, size_t size) {
    size_t length = std::min<size_t>(*at_++, size);
    std::memcpy(field, at_, size);
    field[length] = '\0';
    at_ += size;
  }

  // `stored` raw bytes of a NUL-terminated field whose last stored byte always ends the text.
  void raw_text(char* field, size_t field_size, size_t stored) {
    std::memset(field, 0, field_size);
    std::memcpy(field, at_, stored);
    field[stored - 1] = '\0';
    at_ += stored;
  }

  void skip(size_t bytes) { at_ += bytes; }

 private:
  const unsigned char* at_;
};

// Walks a record's bytes in order, putting each field into them.
class FieldWriter {
 public:
  explicit FieldWriter(unsigned char* bytes) : at_(bytes) {}

  template <class Int>
  void number(const Int& value) {
    auto bits = static_cast<std::make_unsigned_t<Int>>(value);
    for (size_t i = 0; i < sizeof(Int); ++i) *at_++ = static_cast<unsigned char>(bits >> (8 * i));
  }

  void counted_text(const char* field, size_t size) {
    *at_++ = static_cast<unsigned char>(strnlen(field, size));
    std::memcpy(at_, field, size);
    at_ += size;
  }

  void raw_text(const char* field, size_t /*field_size*/, size_t stored) {
    std::memcpy(at_, field, stored - 1);
    at_[stored - 1] = '\0';
    at_ += stored;
  }

  void skip(size_t bytes) {
    std::memset(at_, 0, bytes);
    at_ += bytes;
  }

 private:
  unsigned char* at_;
};

// Record `index` of a file of `size`-byte records, when the file holds it whole.
inline bool read_record_at(FILE* file, long index, unsigned char* bytes, size_t size) {
  return index >= 0 && std::fseek(file, index * static_cast<long>(size), SEEK_SET) == 0 &&
         std::fread(bytes, 1, size, file) == size;
}

// Writes record `index`; false when it did not reach the stream whole. A record that cannot be placed
// (a negative index) is not written anywhere else instead.
inline bool write_record_at(FILE* file, long index, const unsigned char* bytes, size_t size) {
  return index >= 0 && std::fseek(file, index * static_cast<long>(size), SEEK_SET) == 0 &&
         std::fwrite(bytes, 1, size, file) == size;
}
