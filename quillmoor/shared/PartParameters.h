#pragma once
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/Object.h"

namespace ember {
class BlitEngine;
class Envelope;
}  // namespace ember

namespace qm {

// The layout of a part's parameter file: the composite's "BLIT" block, then
// the part's items in the order it lists them. An envelope item is one "ENVL"
// block; a raw item is a run of floats stored as they are (IEEE single, least
// significant byte first). The file has no header, count or checksum, so the
// list is the only thing that tells the blocks apart, and every part declares
// its file once, in its constructor, for reading and writing alike. Each item
// has a name, by which the content tool fills a part's values before saving
// and tests reach them.
//
// The list holds borrowed pointers into the part's fields; it must not
// outlive them.
class PartParameters {
public:
    // Appends an envelope item. load puts a fresh envelope into *slot
    // (releasing the one there) before reading it.
    PartParameters& envelope(const char* name, ember::Ref<ember::Envelope>* slot);
    // Appends count raw floats stored at values.
    PartParameters& floats(const char* name, float* values, int32_t count);

    // Reads the file: the "BLIT" block into blit (false when its read fails),
    // then the depth-of-field blur's pass count is forced to 2 whatever the
    // block held, then the items in order. An envelope that fails to read
    // makes load return false at once; envelopes replaced before it keep
    // their new contents. Raw floats are read without checks: values past the
    // end of the file keep their previous contents and load still succeeds.
    bool load(std::istream& in, ember::BlitEngine& blit) const;
    // Writes the same layout. False as soon as the composite's or an
    // envelope's write fails (or an envelope slot is empty, logged).
    bool save(std::ostream& out, ember::BlitEngine& blit) const;
    // The items alone, in order, as save writes them after the block.
    bool saveItems(std::ostream& out) const;

    size_t itemCount() const { return items_.size(); }
    const char* itemName(size_t index) const;
    bool isEnvelope(size_t index) const;

    // The envelope of the item named name; null when there is none.
    ember::Envelope* envelope(const std::string& name) const;
    // Puts value into the slot of the envelope item named name; false when
    // there is no such item.
    bool setEnvelope(const std::string& name, ember::Ref<ember::Envelope> value) const;
    // The values of the raw item named name (count set when not null); null
    // when there is none.
    float* floats(const std::string& name, int32_t* count = nullptr) const;
    // Copies values into the raw item named name; false when there is no such
    // item or the count differs.
    bool setFloats(const std::string& name, std::initializer_list<float> values) const;

private:
    struct Item {
        const char* name = "";
        ember::Ref<ember::Envelope>* envelope = nullptr;
        float* values = nullptr;
        int32_t count = 0;
    };
    const Item* find(const std::string& name) const;

    std::vector<Item> items_;
};

}  // namespace qm
