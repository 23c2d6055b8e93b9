#pragma once
// The elements of one long JSON array, written as they come and joined once in another order:
// each element is written once into pieces of bounded size, and each byte is then copied once
// into an answer of exactly its final size, so a list of a hundred thousand records never grows
// a buffer by doubling or holds the records themselves beside their text.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "json/encoded.h"
#include "json/record.h"

namespace tsl::json {

class ArrayParts {
 public:
  ArrayParts() = default;
  ArrayParts(const ArrayParts&) = delete;
  ArrayParts& operator=(const ArrayParts&) = delete;
  // The pieces may hold note texts: wiped when the parts go.
  ~ArrayParts();

  // Writes the next element; elements count from 0 in the order they are added.
  template <class T>
  void add(const T& value) {
    std::string& piece = piece_for_next();
    const std::size_t begin = piece.size();
    append(value, piece);
    elements_.push_back(Element{pieces_.size() - 1, begin, piece.size()});
  }

  std::size_t size() const { return elements_.size(); }

  // The array of every element in `order`, a permutation of 0 … size() - 1; the pieces are
  // wiped and freed once copied.
  Encoded join(std::span<const std::size_t> order);

 private:
  struct Element {
    std::size_t piece;
    std::size_t begin;
    std::size_t end;
  };

  std::string& piece_for_next();

  std::vector<std::string> pieces_;
  std::vector<Element> elements_;
};

}  // namespace tsl::json
