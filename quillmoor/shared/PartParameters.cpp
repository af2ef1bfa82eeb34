/*
 * Keeps an ordered list of named items that point into a part's own fields and reads or writes
 * them after the composite's block. load and save walk the same list in the same order, so the
 * list fixes the file layout. The name lookups go through find, so tools and tests reach the
 * fields those items point to.
 */
#include "shared/PartParameters.h"

#include <algorithm>

#include "core/LittleEndian.h"
#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "post/BlitEngine.h"
#include "scene/Envelope.h"

namespace qm {

using ember::Logger;

PartParameters& PartParameters::envelope(const char* name, ember::Ref<ember::Envelope>* slot) {
    Item item;
    item.name = name;
    item.envelope = slot;
    items_.push_back(item);
    return *this;
}

PartParameters& PartParameters::floats(const char* name, float* values, int32_t count) {
    Item item;
    item.name = name;
    item.values = values;
    item.count = count;
    items_.push_back(item);
    return *this;
}

bool PartParameters::load(std::istream& in, ember::BlitEngine& blit) const {
    return ember::guardAllocations("PartParameters::load", false, [&]() -> bool {
        if (!blit.read(in)) return false;
        // Every part blurs its depth of field in two passes, whatever the file says.
        blit.passCounts[ember::BlitEngine::SlotBlur] = 2;
        for (const Item& item : items_) {
            if (item.envelope) {
                *item.envelope = new ember::Envelope();
                if (!(*item.envelope)->read(in)) return false;
                continue;
            }
            // A short tail is not an error: whatever the file still holds replaces
            // the defaults, one whole value at a time.
            for (int32_t i = 0; i < item.count; ++i)
                if (!ember::le::readFloat(in, &item.values[i])) break;
        }
        return true;
    });
}

bool PartParameters::save(std::ostream& out, ember::BlitEngine& blit) const {
    // The items are written only after the block has been written successfully.
    return blit.write(out) && saveItems(out);
}

bool PartParameters::saveItems(std::ostream& out) const {
    for (const Item& item : items_) {
        if (item.envelope) {
            if (!*item.envelope) {
                Logger::instance().writeFormatted("PartParameters::save() envelope missing: %s", item.name);
                return false;
            }
            if (!(*item.envelope)->write(out)) return false;
            continue;
        }
        // The float writes do not decide the result; only an empty envelope slot or a failed
        // envelope write makes this false.
        for (int32_t i = 0; i < item.count; ++i) ember::le::writeFloat(out, item.values[i]);
    }
    return true;
}

const char* PartParameters::itemName(size_t index) const {
    return index < items_.size() ? items_[index].name : nullptr;
}

bool PartParameters::isEnvelope(size_t index) const {
    return index < items_.size() && items_[index].envelope != nullptr;
}

const PartParameters::Item* PartParameters::find(const std::string& name) const {
    // A linear search where the first item with a matching name wins, so a duplicate name hides
    // every later item.
    for (const Item& item : items_)
        if (name == item.name) return &item;
    return nullptr;
}

ember::Envelope* PartParameters::envelope(const std::string& name) const {
    const Item* item = find(name);
    return item && item->envelope ? item->envelope->get() : nullptr;
}

bool PartParameters::setEnvelope(const std::string& name, ember::Ref<ember::Envelope> value) const {
    const Item* item = find(name);
    if (!item || !item->envelope) return false;
    *item->envelope = value;
    return true;
}

float* PartParameters::floats(const std::string& name, int32_t* count) const {
    const Item* item = find(name);
    // Envelope items have no floats, so asking for one by this name gives null.
    if (!item || item->envelope) return nullptr;
    if (count) *count = item->count;
    return item->values;
}

bool PartParameters::setFloats(const std::string& name, std::initializer_list<float> values) const {
    int32_t count = 0;
    float* target = floats(name, &count);
    // The count must match exactly: a 3-float item given {1, 2} returns false and copies nothing.
    if (!target || static_cast<size_t>(count) != values.size()) return false;
    std::copy(values.begin(), values.end(), target);
    return true;
}

}  // namespace qm
